// The index colour table and the colour numbers of the Custom Properties colour lists.
#include <gtest/gtest.h>

#include <set>

#include "custom/color_table.h"

TEST(IndexColorTable, TellingEntries)
{
    struct Case {
        int number;
        ColorRef color;
    };
    const Case cases[] = {
        {0, 0xFFFFFF},   {1, 0x0000FF},   {7, 0x000000},   {8, 0xFEFEFE},   {9, 0xFDFDFD},
        {10, 0x0101FF},  {11, 0x7F7FFF},  {12, 0x0000A5},  {20, 0x003FFF},  {21, 0x7F9FFF},
        {23, 0x5267A5},  {50, 0x01FFFF},  {90, 0x01FF01},  {130, 0xFFFF01}, {170, 0xFF0101},
        {210, 0xFF01FF}, {249, 0x171326}, {250, 0x545454}, {255, 0xFCFCFC},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kIndexColorTable[static_cast<std::size_t>(c.number)], c.color) << "entry " << c.number;
    }
}

TEST(IndexColorTable, AllEntriesAreDistinct)
{
    const std::set<ColorRef> colors(kIndexColorTable.begin(), kIndexColorTable.end());
    EXPECT_EQ(colors.size(), kIndexColorTable.size());
}

TEST(IndexColorTable, EveryEntryOfAHueFollowsItsShadeAndStrength)
{
    // Hue 8 (pure green): full entries shade the green channel only, pale ones all three.
    EXPECT_EQ(kIndexColorTable[10 + 80 + 2], 0x00A500u);  // shade 0.65, full
    EXPECT_EQ(kIndexColorTable[10 + 80 + 3], 0x52A552u);  // shade 0.65, pale
    EXPECT_EQ(kIndexColorTable[10 + 80 + 8], 0x002600u);  // shade 0.15, full
}

TEST(ColorNumbers, ColorToIndexNumber)
{
    struct Case {
        ColorRef color;
        int number;
    };
    const Case cases[] = {
        {0x000000, 0},  // "White" as stored
        {0xFFFFFF, 7},  // "Black" as stored
        {0x0000FF, 1}, {0xFF00FF, 6}, {0x0101FF, 10}, {0x171326, 249}, {0x545454, 250}, {0x123456, 0},  // in no entry
        {0xFEFEFE, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToIndexNumber(c.color), c.number) << std::hex << c.color;
    }
}

TEST(ColorNumbers, OwnColourOnlyForIndexColoursThatAreNotNamed)
{
    EXPECT_EQ(OwnColorOf(0x545454), 0x545454u);
    EXPECT_EQ(OwnColorOf(0x0101FF), 0x0101FFu);
    EXPECT_FALSE(OwnColorOf(0x000000));  // "White" as stored
    EXPECT_FALSE(OwnColorOf(0xFFFFFF));  // "Black" as stored
    EXPECT_FALSE(OwnColorOf(0x0000FF));
    EXPECT_FALSE(OwnColorOf(0x123456));  // in no entry
}

TEST(ColorNumbers, NamedEntriesExchangeWhiteAndBlack)
{
    EXPECT_EQ(kNamedColors[0].item_data, 0x000000u);
    EXPECT_EQ(kNamedColors[0].swatch, 0xFFFFFFu);
    EXPECT_EQ(kNamedColors[7].item_data, 0xFFFFFFu);
    EXPECT_EQ(kNamedColors[7].swatch, 0x000000u);
    for (int i = 0; i < kNamedColorCount; ++i) {
        // The swatch of each named entry is the index colour of its number.
        const ColorRef item = kNamedColors[static_cast<std::size_t>(i)].item_data;
        EXPECT_EQ(kIndexColorTable[static_cast<std::size_t>(ColorToIndexNumber(item))],
                  kNamedColors[static_cast<std::size_t>(i)].swatch);
    }
}
