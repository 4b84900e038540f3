// What the store writes and what Import accepts: every text the store can build passes its own
// validation, an imported text must also hold values a plot can use, and the slots rebuild the
// file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "definition_fixtures.h"

using namespace store_test;

namespace {

// Every text the store writes is built from value lines, one per paper and resolution; each
// line comes from FormatPaperBlock with any ten 32-bit values.
const std::vector<Values> kExtremeLines = {
    Values{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
    Values{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    Values{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    Values{-1, INT_MAX, INT_MIN, 7, -70, 4, 3, 15, 4, 4},
};

}  // namespace

TEST(StoreWrites, EveryTextTheStoreCanBuildPassesItsOwnValidation)
{
    for (const Values& extreme : kExtremeLines) {
        const std::string text = CanonicalText([&](int, int) { return ValueLine(extreme); });
        ASSERT_FALSE(text.empty());
        ASSERT_LT(text.size(), kDefinitionTextSize);
        EXPECT_EQ(CheckDefinitionText(text.c_str()), 1);

        SplitDefinitionText(text.c_str());
        for (int dpi : {360, 720}) {
            for (int n = 1; n <= kPaperCount; ++n) {
                ASSERT_EQ(SlotValues(dpi, n), extreme) << "paper " << n << " at " << dpi;
            }
        }
    }
}

TEST(StoreWrites, SlotLinesRebuildTheFileCanonically)
{
    // Slots as an imported file may leave them: odd spacing and number forms.
    const std::string odd = ReplaceAll(ReplaceAll(DistinctText(), "<gamma>", "<gamma>  +00"), "\n", "\r\n");
    ASSERT_EQ(CheckDefinitionText(odd.c_str()), 1);
    SplitDefinitionText(odd.c_str());

    std::string rebuilt(kDefinitionTextSize, '\0');
    rebuilt.resize(BuildDefinitionText(std::span<char>(rebuilt.data(), rebuilt.size()), SlotPaperLine));
    EXPECT_EQ(rebuilt, DistinctText());
}

TEST(StoreImportCheck, OnlyValuesNoPlotCouldUseAreRefusedAndNamed)
{
    // Bidirectional printing and the list positions take anything (the device prints any
    // non-zero bothway bidirectionally and reads a position outside its list as row 0); the
    // adjustments only what the print-command module takes in its quality record.
    struct Case {
        std::size_t index;
        int value;
        const char* refusal;  // the value named in the text's place, or null when it is accepted
    };
    const Case cases[] = {
        {0, INT_MIN, nullptr},
        {0, INT_MAX, nullptr},
        {1, 2, nullptr},
        {1, INT_MIN, nullptr},
        {2, -50, nullptr},
        {2, -51, "<inkdensity> of <paper22> in <dpi%d>: -51 is outside -50..50"},
        {2, 50, nullptr},
        {2, 51, "<inkdensity> of <paper22> in <dpi%d>: 51 is outside -50..50"},
        {3, 0, nullptr},
        {3, -1, "<delaytime> of <paper22> in <dpi%d>: -1 is outside 0..50"},
        {3, 50, nullptr},
        {3, 51, "<delaytime> of <paper22> in <dpi%d>: 51 is outside 0..50"},
        {4, -70, nullptr},
        {4, -71, "<feedoffset> of <paper22> in <dpi%d>: -71 is outside -70..70"},
        {4, 70, nullptr},
        {4, 71, "<feedoffset> of <paper22> in <dpi%d>: 71 is outside -70..70"},
        {5, 0, nullptr},
        {5, -1, "<vacuum> of <paper22> in <dpi%d>: -1 is outside 0..4"},
        {5, 4, nullptr},
        {5, 5, "<vacuum> of <paper22> in <dpi%d>: 5 is outside 0..4"},
        {6, -1, nullptr},
        {6, INT_MAX, nullptr},
        {7, 1, nullptr},
        {7, 0, "<paperthick> of <paper22> in <dpi%d>: 0 is outside 1..15"},
        {7, 15, nullptr},
        {7, 16, "<paperthick> of <paper22> in <dpi%d>: 16 is outside 1..15"},
        {8, -5, nullptr},
        {8, 99, nullptr},
        {9, 5, nullptr},
        {9, INT_MIN, nullptr},
    };
    const Values base = {1, 1, 0, 0, 0, 0, 0, 1, 0, 3};
    for (const Case& c : cases) {
        for (int dpi : {360, 720}) {
            SCOPED_TRACE(testing::Message() << "value " << c.index << " = " << c.value << " at " << dpi);
            Values line = base;
            line[c.index] = c.value;
            const std::string text =
                CanonicalText([&](int d, int paper) { return ValueLine(d == dpi && paper == 22 ? line : base); });
            UnusableValue unusable{-1, -1, kPaperValueCount, -1};
            EXPECT_EQ(CheckImportedText(text.c_str(), &unusable), c.refusal ? 0 : 1);
            EXPECT_EQ(CheckImportedText(text.c_str()), c.refusal ? 0 : 1);
            if (!c.refusal) {
                EXPECT_EQ(unusable.value_index, kPaperValueCount);  // untouched
                continue;
            }
            EXPECT_EQ(unusable.resolution_dpi, dpi);
            EXPECT_EQ(unusable.paper_number, 22);
            EXPECT_EQ(unusable.value_index, c.index);
            EXPECT_EQ(unusable.value, c.value);
            char expected[128];
            std::snprintf(expected, sizeof expected, c.refusal, dpi);
            EXPECT_EQ(DescribeUnusableValue(unusable), expected);
        }
    }
}

TEST(StoreImportCheck, FollowsValidationAndTheDefaults)
{
    EXPECT_EQ(CheckImportedText(DefaultText().c_str()), 1);
    EXPECT_EQ(CheckImportedText(nullptr), 0);
    EXPECT_EQ(CheckImportedText(""), 0);
    // Valid in form but with a number that reads out of range.
    EXPECT_EQ(CheckImportedText(ReplaceAfter(DefaultText(), "<paper05>", "<vacuum>0", "<vacuum>007").c_str()), 0);
    // Forms that read in range are accepted as the slots would read them.
    EXPECT_EQ(CheckImportedText(ReplaceAfter(DefaultText(), "<paper05>", "<vacuum>0", "<vacuum> +4x").c_str()), 1);
    // The first value that no plot could use is the one named: 360 dpi before 720, papers in order.
    const std::string two = ReplaceAfter(ReplaceAfter(DefaultText(), "<dpi720>", "<vacuum>0", "<vacuum>9"), "<paper03>",
                                         "<delaytime>0", "<delaytime>-2");
    UnusableValue unusable{};
    EXPECT_EQ(CheckImportedText(two.c_str(), &unusable), 0);
    EXPECT_EQ(DescribeUnusableValue(unusable), "<delaytime> of <paper03> in <dpi360>: -2 is outside 0..50");
    // The first of two blocks of a paper counts, as for the slots.
    const std::string doubled =
        ReplaceAfter(DefaultText(), "<dpi360>", "<paper01>",
                     "<paper01>" + ValueLine(Values{1, 1, 0, 0, 0, 0, 0, 1, 0, 3}) + "</paper01><paper01>"
                         + ValueLine(Values{9, 9, 9, 9, 9, 9, 9, 99, 9, 9}));
    EXPECT_EQ(CheckImportedText(doubled.c_str()), 1);
}
