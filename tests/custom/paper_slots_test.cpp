// The 44 paper slots, paper and record numbers, and the limits of the pieces of a text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "definition_fixtures.h"

using namespace store_test;

namespace {

// Slots hold the 360 dpi papers first and then the 720 dpi ones, each run `kPaperCount` long and
// numbered from 1, so paper 21 at 720 is `slots[kPaperCount + 20]`; any dpi other than 720 falls
// in the 360 half.
char* SlotOfPaper(int dpi, int paper_number)
{
    return g_definition_store.slots[(dpi == 720 ? kPaperCount : 0) + paper_number - 1];
}

// With colour output, positions 0 to 5 give papers 1 to 6, and photo black adds 6. Without it the
// numbers start at 13, and photo black has only positions 0 to 3, giving 19 to 22. Any non-zero
// `photo_black` or `color_output` counts as 1, so (1, 1, 7) gives 8 like (1, 1, 1). Positions past
// the list, or negative ones, give 0.
TEST(StorePaperNumbers, FollowListCartridgeAndOutput)
{
    struct Case {
        int photo_black;
        int position;
        int color_output;
        int number;
    };
    const Case cases[] = {
        {0, 0, 1, 1},  {0, 5, 1, 6}, {1, 0, 1, 7}, {1, 5, 1, 12}, {0, 0, 0, 13}, {0, 5, 0, 18}, {1, 0, 0, 19},
        {1, 3, 0, 22}, {1, 4, 0, 0}, {0, 6, 1, 0}, {0, -1, 1, 0}, {2, 1, 1, 8},  {1, 1, 7, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPaperNumber(c.photo_black, c.position, c.color_output), c.number)
            << c.photo_black << "," << c.position << "," << c.color_output;
    }
    // Every valid number survives the round trip, and numbers outside 1 to `kPaperCount` come back
    // with position -1.
    for (int n = 1; n <= kPaperCount; ++n) {
        const PaperIdentity p = GetPaperOfNumber(n);
        EXPECT_EQ(GetPaperNumber(p.photo_black, p.position, p.color_output), n);
    }
    EXPECT_EQ(GetPaperOfNumber(0).position, -1);
    EXPECT_EQ(GetPaperOfNumber(23).position, -1);
}

TEST(StorePaperRecords, Numbers)
{
    struct Case {
        int position;
        float x_resolution;
        int photo_black;
        int color_output;
        int record;
    };
    // For position 0, 360 and 600 dpi give the same record. Position 9 gives record 9 even though
    // paper numbers refuse positions past 5, so record indexes are not limited by the paper list.
    const Case cases[] = {
        {2, 720.0f, 1, 0, 68}, {0, 360.0f, 0, 1, 0},  {0, 600.0f, 0, 1, 0},  {5, 720.0f, 1, 1, 31},
        {3, 360.0f, 0, 0, 43}, {3, 600.0f, 1, 0, 49}, {1, 720.0f, 0, 1, 21}, {9, 360.0f, 0, 1, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPaperRecordIndex(c.position, c.x_resolution, c.photo_black, c.color_output), c.record);
    }
}

TEST(StorePaperSlots, ExistOnlyForListedPapersAt360And720)
{
    struct Case {
        float x_resolution;
        int photo_black;
        int position;
        int color_output;
        int paper;  // 0: no slot
    };
    // Only exactly 360 or 720 dpi has slots; 359.5, 600 and 0 get null, and so does any
    // combination with no paper number.
    const Case cases[] = {
        {720.0f, 1, 4, 0, 0}, {360.0f, 1, 5, 1, 12}, {720.0f, 1, 3, 0, 22}, {360.0f, 0, 0, 0, 13}, {600.0f, 0, 0, 1, 0},
        {359.5f, 0, 0, 1, 0}, {360.0f, 0, 6, 1, 0},  {360.0f, 0, -1, 1, 0}, {720.0f, 0, 5, 0, 18}, {0.0f, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const char* expected = c.paper ? SlotOfPaper(c.x_resolution == 720.0f ? 720 : 360, c.paper) : nullptr;
        EXPECT_EQ(GetPaperSlot(c.x_resolution, c.photo_black, c.position, c.color_output), expected)
            << c.x_resolution << "," << c.photo_black << "," << c.position << "," << c.color_output;
    }
}

TEST(StorePaperSlots, SplitFillsEverySlotFromItsOwnBlock)
{
    // `DistinctText` gives every paper at each resolution its own values, so equal values prove
    // each slot was filled from its own block and not a neighbour's.
    SplitDefinitionText(DistinctText().c_str());
    for (int dpi : {360, 720}) {
        for (int n = 1; n <= kPaperCount; ++n) {
            EXPECT_EQ(SlotValues(dpi, n), DistinctValues(dpi, n)) << "paper " << n << " at " << dpi;
        }
    }
    // A slot holds the block content exactly as read, line breaks and indentation included.
    EXPECT_EQ(std::string(SlotOfPaper(360, 1)), "\n      " + ValueLine(DistinctValues(360, 1)) + "\n    ");
}

TEST(StorePaperSlots, FirstOfTwoBlocksOfAPaperCounts)
{
    const std::string good = DistinctText();
    const std::string extra = "<paper03>" + ValueLine(DistinctValues(720, 20)) + "</paper03>\n";
    // A copy after the real block is ignored; one before it wins.
    const std::string after = ReplaceAfter(good, "</paper03>", "<paper04>", extra + "<paper04>");
    const std::string before = ReplaceAfter(good, "<dpi360>", "<paper03>", extra + "<paper03>");
    for (const auto& [text, expected] :
         {std::pair{after, DistinctValues(360, 3)}, std::pair{before, DistinctValues(720, 20)}}) {
        ASSERT_EQ(CheckDefinitionText(text.c_str()), 1);
        SplitDefinitionText(text.c_str());
        EXPECT_EQ(SlotValues(360, 3), expected);
        EXPECT_EQ(SlotValues(720, 3), DistinctValues(720, 3));
    }
    // An incomplete first block makes the text invalid even when a later copy is complete.
    const std::string broken = ReplaceAfter(before, "<paper03>", "<mono>", "<m>");
    EXPECT_EQ(CheckDefinitionText(broken.c_str()), 0);
}

TEST(StorePaperSlots, StoreThenLoadRoundTripsAndTouchesOneSlot)
{
    SplitDefinitionText(DistinctText().c_str());
    // Arguments are position, resolution, photo black, the ten values and then colour output; (2,
    // 720, 1, …, 0) is paper 19 + 2 = 21.
    StorePaperValues(2, 720.0f, 1, 0, 1, -50, 50, -70, 4, 3, 15, 4, 2, 0);  // paper 21 at 720

    // After a store the slot holds the bare value line, without the line breaks and indentation a
    // split leaves around it.
    EXPECT_EQ(std::string(SlotOfPaper(720, 21)), ValueLine({0, 1, -50, 50, -70, 4, 3, 15, 4, 2}));
    Values v{};
    LoadPaperValues(2, 720.0f, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], 0);
    EXPECT_EQ(v, (Values{0, 1, -50, 50, -70, 4, 3, 15, 4, 2}));
    for (int dpi : {360, 720}) {
        for (int n = 1; n <= kPaperCount; ++n) {
            if (dpi == 720 && n == 21) {
                continue;
            }
            EXPECT_EQ(SlotValues(dpi, n), DistinctValues(dpi, n)) << "paper " << n << " at " << dpi;
        }
    }
}

TEST(StorePaperSlots, CombinationsWithoutASlotDoNothing)
{
    SplitDefinitionText(DistinctText().c_str());
    // A byte-for-byte snapshot of the whole slot array, so a write to any slot by a refused
    // combination shows up.
    const std::string before(reinterpret_cast<const char*>(g_definition_store.slots), sizeof g_definition_store.slots);

    // Position 4 with photo black and no colour output has no paper number, and 600 dpi has no
    // slots at all.
    StorePaperValues(4, 720.0f, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0);
    StorePaperValues(0, 600.0f, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1);
    Values v{};
    // Prefilled with -777 so it can be seen that a load with no slot leaves its output arguments
    // unwritten.
    v.fill(-777);
    LoadPaperValues(4, 720.0f, 1, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], 0);
    LoadPaperValues(-1, 360.0f, 0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], 1);

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_definition_store.slots), sizeof g_definition_store.slots),
              before);
    Values untouched{};
    untouched.fill(-777);
    EXPECT_EQ(v, untouched);
}

// Pads the content of the first block opened by `open` (closed by `close`) with spaces to
// exactly `length` bytes.
std::string PadContent(std::string text, const std::string& open, const std::string& close, std::size_t length)
{
    // Expects both tags to be present. Content already longer than `length` is left as it is, so
    // this only ever pads.
    const std::size_t begin = text.find(open) + open.size();
    const std::size_t end = text.find(close, begin);
    if (length > end - begin) {
        text.insert(end, length - (end - begin), ' ');
    }
    return text;
}

TEST(StorePieceLimits, PiecesOverTheirBufferAreRefused)
{
    const std::string good = DistinctText();
    struct Case {
        const char* name;
        std::string text;
        int valid;
    };
    // The gap of paper 3 at 360 dpi reads "38"; leading zeros make its text 99 or 100 bytes.
    ASSERT_NE(good.find("<gap>38</gap>"), std::string::npos);
    const std::string zeros(97, '0');
    // Each limit accepts one byte below it and refuses the size itself: 45055 passes and 45056
    // fails, and likewise 8191/8192, 1023/1024 and 99/100. The 200000-byte case checks a text far
    // past the buffer.
    std::vector<Case> cases = {
        {"text of 45055 bytes", good + std::string(45055 - good.size(), ' '), 1},
        {"text of 45056 bytes", good + std::string(45056 - good.size(), ' '), 0},
        {"text of 200000 bytes", good + std::string(200000, ' '), 0},
        {"resolution block of 8191", PadContent(good, "<dpi720>", "</dpi720>", 8191), 1},
        {"resolution block of 8192", PadContent(good, "<dpi720>", "</dpi720>", 8192), 0},
        {"paper block of 1023", PadContent(good, "<paper05>", "</paper05>", 1023), 1},
        {"paper block of 1024", PadContent(good, "<paper05>", "</paper05>", 1024), 0},
        {"value of 99", ReplaceAfter(good, "<paper03>", "<gap>", "<gap>" + zeros), 1},
        {"value of 100", ReplaceAfter(good, "<paper03>", "<gap>", "<gap>0" + zeros), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckDefinitionText(c.text.c_str()), c.valid) << c.name;
    }
}

TEST(StorePieceLimits, SplittingAnUncheckedTextNeverOverrunsASlot)
{
    // Fills every slot first, so the too-long split below is seen to leave paper 4 at 360 dpi with
    // these earlier values.
    SplitDefinitionText(DistinctText().c_str());
    // Paper 4 at 360 dpi: a block content of exactly a slot (8192 bytes) does not fit with its
    // NUL and leaves the slot as it was; 8191 bytes fit.
    const std::string good = DistinctText();
    const std::string too_long = PadContent(good, "<paper04>", "</paper04>", kPaperSlotSize);
    SplitDefinitionText(too_long.c_str());
    EXPECT_EQ(SlotValues(360, 4), DistinctValues(360, 4));
    EXPECT_EQ(std::string(SlotOfPaper(360, 4)), "\n      " + ValueLine(DistinctValues(360, 4)) + "\n    ");

    const std::string fits = PadContent(good, "<paper04>", "</paper04>", kPaperSlotSize - 1);
    SplitDefinitionText(fits.c_str());
    // The full 8191 bytes, padding included, landed in the slot, and the values still read the
    // same.
    EXPECT_EQ(std::strlen(SlotOfPaper(360, 4)), kPaperSlotSize - 1);
    EXPECT_EQ(SlotValues(360, 4), DistinctValues(360, 4));

    // A paper block larger than the slot reached directly.
    char small[8];
    // Filled with '#' so a refused block is seen to write nothing, not even a NUL.
    std::memset(small, '#', sizeof small);
    // Eight content bytes plus the NUL would need nine, so -1 is returned; seven fit and give 0.
    EXPECT_EQ(GetPaperBlock("<dpi360><paper01>12345678</paper01></dpi360>", "paper01", "dpi360", small), -1);
    EXPECT_EQ(std::string(small, sizeof small), "########");
    EXPECT_EQ(GetPaperBlock("<dpi360><paper01>1234567</paper01></dpi360>", "paper01", "dpi360", small), 0);
    EXPECT_STREQ(small, "1234567");
    // Only inside the named resolution block.
    EXPECT_EQ(GetPaperBlock("<paper01>1</paper01><dpi360></dpi360>", "paper01", "dpi360", small), -1);
    EXPECT_EQ(GetPaperBlock(nullptr, "paper01", "dpi360", small), -1);
}

TEST(StorePieceLimits, CheckPaperBlockUsesThePaperNumber)
{
    const std::string good = DistinctText();
    const std::size_t begin = good.find("<dpi720>") + 8;
    const std::string block = good.substr(begin, good.find("</dpi720>") - begin);
    EXPECT_EQ(CheckPaperBlock(block.c_str(), 1, 3, 0), 1);  // paper 22
    EXPECT_EQ(CheckPaperBlock(block.c_str(), 1, 4, 0), 0);  // not a paper
    // Only the opening tag changes, since `</paper22>` does not contain `<paper22>`. Paper 22 (1,
    // 3, 0) then has no block, while paper 21 (1, 2, 0) is still found.
    const std::string without22 = ReplaceAll(block, "<paper22>", "<paper2>");
    EXPECT_EQ(CheckPaperBlock(without22.c_str(), 1, 3, 0), 0);
    EXPECT_EQ(CheckPaperBlock(without22.c_str(), 1, 2, 0), 1);
    // A null block is refused and not read.
    EXPECT_EQ(CheckPaperBlock(nullptr, 0, 0, 1), 0);
}

}  // namespace
