// extract_compound_str_ex: the two parts of a compound text, or a refusal.
#include <gtest/gtest.h>

#include <string>

#include "pm/pm.h"

namespace {

// One expectation: the input (null allowed), whether the split succeeds, and both parts; a refusal
// must leave both buffers empty.
struct CompoundCase {
    const char16_t* text;
    bool ok;
    const char16_t* first;
    const char16_t* second;
};

TEST(PmCompoundText, SplitsOrRefuses)
{
    const CompoundCase cases[] = {
        {u"ZANTO|ZANTO MR36x58x", true, u"ZANTO", u"ZANTO MR36x58x"},
        {u"|model", true, u"", u"model"},
        {u"family|", true, u"family", u""},
        {u"|", true, u"", u""},
        {u"a\\|b|c", true, u"a|b", u"c"},
        {u"a\\\\|b", true, u"a\\", u"b"},
        {u"a|b\\|c", true, u"a", u"b|c"},
        {u"\\x|y", true, u"x", u"y"},
        {u"plain text", false, u"", u""},
        {u"", false, u"", u""},
        {u"a\\|b", false, u"", u""},
        {u"a|b|c", false, u"", u""},
        {u"a|b\\", false, u"", u""},
        {nullptr, false, u"", u""},
    };
    for (const CompoundCase& c : cases) {
        // Filled with leftover text so each expectation proves that a part, even an empty one, was
        // written.
        char16_t first[32] = u"junk";
        char16_t second[32] = u"junk";
        const BOOL ok = extract_compound_str_ex(c.text, first, 32, second, 32);
        const std::u16string shown = c.text ? c.text : u"(null)";
        EXPECT_EQ(ok != FALSE, c.ok) << std::string(shown.begin(), shown.end());
        EXPECT_EQ(std::u16string(first), c.first);
        EXPECT_EQ(std::u16string(second), c.second);
    }
}

TEST(PmCompoundText, PartThatDoesNotFitRefusesAndEmptiesBoth)
{
    char16_t first[6] = u"junk";   // "ZANTO" needs 6 with its zero: fits
    char16_t second[8] = u"junk";  // "ZANTO MR36x58x" does not
    EXPECT_FALSE(extract_compound_str_ex(u"ZANTO|ZANTO MR36x58x", first, 6, second, 8));
    EXPECT_EQ(std::u16string(first), u"");
    EXPECT_EQ(std::u16string(second), u"");

    // Fifteen units hold the fourteen characters of the model part and its zero, so an exact fit
    // is accepted.
    char16_t exact[15];
    EXPECT_TRUE(extract_compound_str_ex(u"ZANTO|ZANTO MR36x58x", first, 6, exact, 15));
    EXPECT_EQ(std::u16string(exact), u"ZANTO MR36x58x");
}

TEST(PmCompoundText, SkippedPartNeedsNoBuffer)
{
    char16_t second[16];
    // A null buffer with size zero skips its part; the other part is still split out.
    EXPECT_TRUE(extract_compound_str_ex(u"a|b", nullptr, 0, second, 16));
    EXPECT_EQ(std::u16string(second), u"b");
    // A null buffer that claims a size is a caller error: refused, nothing written.
    EXPECT_FALSE(extract_compound_str_ex(u"a|b", nullptr, 4, second, 16));
}

}  // namespace
