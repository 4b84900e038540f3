// What the store writes and what Import accepts: every text the store can build passes its own
// validation, an imported text must also hold values in range, and the slots rebuild the file.
#include <gtest/gtest.h>

#include <climits>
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

TEST(StoreImportCheck, ValuesOutsideTheirRangesAreRefused)
{
    // Each value at both ends of its range and one past each end, in one paper of the text.
    const char* const kTags[] = {"gamma",  "bothway",     "inkdensity", "delaytime", "feedoffset",
                                 "vacuum", "rolltension", "paperthick", "gap",       "mono"};
    const Values base = {1, 1, 0, 0, 0, 0, 0, 1, 0, 3};
    for (std::size_t i = 0; i < base.size(); ++i) {
        const PaperValueRange range = kPaperValueRanges[i];
        struct Case {
            int value;
            int accepted;
        };
        for (const Case c : {Case{range.min, 1}, Case{range.max, 1}, Case{range.min - 1, 0}, Case{range.max + 1, 0}}) {
            for (int dpi : {360, 720}) {
                Values line = base;
                line[i] = c.value;
                const std::string text =
                    CanonicalText([&](int d, int paper) { return ValueLine(d == dpi && paper == 22 ? line : base); });
                EXPECT_EQ(CheckImportedText(text.c_str()), c.accepted) << kTags[i] << " = " << c.value << " at " << dpi;
            }
        }
    }
}

TEST(StoreImportCheck, FollowsValidationAndTheDefaults)
{
    EXPECT_EQ(CheckImportedText(DefaultText().c_str()), 1);
    EXPECT_EQ(CheckImportedText(nullptr), 0);
    EXPECT_EQ(CheckImportedText(""), 0);
    // Valid in form but with a number that reads out of range.
    EXPECT_EQ(CheckImportedText(ReplaceAfter(DefaultText(), "<paper05>", "<gap>0", "<gap>007").c_str()), 0);
    // Forms that read in range are accepted as the slots would read them.
    EXPECT_EQ(CheckImportedText(ReplaceAfter(DefaultText(), "<paper05>", "<gap>0", "<gap> +4x").c_str()), 1);
    // The first of two blocks of a paper counts, as for the slots.
    const std::string doubled =
        ReplaceAfter(DefaultText(), "<dpi360>", "<paper01>",
                     "<paper01>" + ValueLine(Values{1, 1, 0, 0, 0, 0, 0, 1, 0, 3}) + "</paper01><paper01>"
                         + ValueLine(Values{9, 9, 9, 9, 9, 9, 9, 99, 9, 9}));
    EXPECT_EQ(CheckImportedText(doubled.c_str()), 1);
}
