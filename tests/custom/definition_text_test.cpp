// The tag text of the advanced-definitions file: layout, tag search, validation and values.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "definition_fixtures.h"

using namespace store_test;

namespace {

// Value line of a paper whose defaults record holds these ten values, all on one line of 210
// characters.
const std::string kDefaultLine =
    "<gamma>1</gamma><bothway>1</bothway><inkdensity>0</inkdensity><delaytime>0</delaytime>"
    "<feedoffset>0</feedoffset><vacuum>0</vacuum><rolltension>0</rolltension>"
    "<paperthick>1</paperthick><gap>0</gap><mono>3</mono>";

TEST(StoreDefinitionText, DefaultTextHasTheFileLayoutByteForByte)
{
    const std::string text = DefaultText();
    ASSERT_EQ(text.size(), 10887u);
    ASSERT_EQ(kDefaultLine.size(), 210u);

    // Each nesting level is indented by two more spaces: root, resolution, paper, then the value
    // line at six.
    const std::string head =
        "<zanto>\n  <dpi360>\n    <paper01>\n      " + kDefaultLine + "\n    </paper01>\n    <paper02>\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("  </dpi360>\n  <dpi720>\n    <paper01>\n"), std::string::npos);
    const std::string tail = "    </paper22>\n  </dpi720>\n</zanto>\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // Every value line is six spaces, 210 characters, a line feed.
    std::size_t lines = 0;
    // Each value line starts with six spaces and <gamma>. There are 44 of them, one for each of 22
    // papers at two resolutions.
    for (std::size_t at = text.find("      <gamma>"); at != std::string::npos;
         at = text.find("      <gamma>", at + 1)) {
        const std::size_t end = text.find('\n', at);
        // end points at the line feed, so the distance covers the six spaces and the 210
        // characters only.
        EXPECT_EQ(end - at, 6u + 210u);
        ++lines;
    }
    EXPECT_EQ(lines, 44u);
    EXPECT_EQ(CheckDefinitionText(text.c_str()), 1);
}

TEST(StoreDefinitionText, BuildingNeverOverrunsItsBuffer)
{
    // A source that fills its whole line buffer: the line is cut at its last byte, and the
    // 44 long lines do not fit the text buffer, which then holds an empty text.
    std::vector<char> out(kDefinitionTextSize, '#');
    const std::size_t length = BuildDefinitionText(
        out, [](int, int, std::span<char, kPaperLineSize> line) { std::memset(line.data(), 'x', line.size()); });
    // A text that does not fit yields length 0 and a NUL in the first byte, never a partial text.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(out[0], '\0');

    std::vector<char> small(DefaultText().size(), '#');  // one byte short of the NUL
    EXPECT_EQ(BuildDefaultDefinitionText(small), 0u);
    // The added byte holds the NUL, so 10888 bytes take the 10887 characters and their terminator.
    small.push_back('#');
    EXPECT_EQ(BuildDefaultDefinitionText(small), 10887u);
    EXPECT_EQ(std::string(small.data()), DefaultText());
    // An empty buffer returns 0 without writing.
    EXPECT_EQ(BuildDefaultDefinitionText(std::span<char>()), 0u);
}

TEST(StoreDefinitionText, DefaultLinesComeFromTheDefaultsRecordOfEachPaper)
{
    // Paper 8 (list C position 1) at 720 dpi is record 27; papers 19 and 21 are records 46/66
    // and 48/68. Paper thickness is column 7.
    struct Case {
        int dpi;
        int paper;
        int record;
        int thickness;
    };
    // Each case gives the resolution, paper number, expected record index and expected thickness.
    const Case cases[] = {
        {360, 1, 0, 1},   {360, 8, 7, 2},   {720, 8, 27, 2},  {360, 9, 8, 3},   {720, 12, 31, 2}, {360, 13, 40, 1},
        {360, 19, 46, 3}, {720, 19, 66, 3}, {360, 21, 48, 2}, {720, 21, 68, 2}, {720, 22, 69, 2},
    };
    const std::string text = DefaultText();
    // Splitting loads every slot from the default text, so each slot must equal its record's row.
    SplitDefinitionText(text.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "paper " << c.paper << " at " << c.dpi);
        const PaperIdentity p = GetPaperOfNumber(c.paper);
        EXPECT_EQ(GetPaperRecordIndex(p.position, static_cast<float>(c.dpi), p.photo_black, p.color_output), c.record);
        const Values v = SlotValues(c.dpi, c.paper);
        EXPECT_EQ(v, ValuesOf(PaperDefaultsTable[static_cast<std::size_t>(c.record)]));
        EXPECT_EQ(v[7], c.thickness);
    }
}

TEST(StoreDefinitionText, ValidationCases)
{
    const std::string good = DistinctText();
    const std::string without_root_close = good.substr(0, good.rfind("</zanto>"));
    // Resolution blocks after the root's close tag.
    const std::string blocks = good.substr(good.find("  <dpi360>"), good.rfind("</zanto>") - good.find("  <dpi360>"));
    // The root is opened and closed before the blocks. The case below is valid, so the blocks need
    // not lie inside the root.
    const std::string root_first = "<zanto>\n</zanto>\n" + blocks;
    const std::string no_mono =
        ReplaceAfter(ReplaceAfter(good, "<dpi720>", "<mono>", "<mono_>"), "<dpi720>", "</mono>", "</mono_>");
    // Only the open tag is renamed. Paper 22 at 720 keeps its close tag but can no longer be
    // found.
    const std::string no_paper22_at_720 = ReplaceAfter(good, "<dpi720>", "<paper22>", "<paper23>");
    const std::string no_dpi720 = ReplaceAll(good, "</dpi720>", "</dpi72>");
    // The root's close tag comes before its open tag, which is rejected.
    const std::string reordered_root = "</zanto>" + good.substr(0, good.rfind("</zanto>"));
    const std::string upper_case = ReplaceAll(good, "<gamma>", "<GAMMA>");

    struct Case {
        const char* name;
        std::string text;
        int valid;
    };
    const std::vector<Case> cases = {
        {"canonical", good, 1},
        {"default", DefaultText(), 1},
        {"empty", "", 0},
        {"missing </zanto>", without_root_close, 0},
        {"root closed before it opens", reordered_root, 0},
        {"resolution blocks after the root", root_first, 1},
        {"carriage returns", ReplaceAll(good, "\n", "\r\n"), 1},
        {"other indentation", ReplaceAll(ReplaceAll(good, "  ", "\t"), "\n", ""), 1},
        {"paper at 720 lacks mono", no_mono, 0},
        {"paper 22 missing at 720", no_paper22_at_720, 0},
        {"dpi720 not closed", no_dpi720, 0},
        {"tags are case-sensitive", upper_case, 0},
        {"open root tag at the very end", "<zanto>", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckDefinitionText(c.text.c_str()), c.valid) << c.name;
    }
    // A null text counts as invalid.
    EXPECT_EQ(CheckDefinitionText(nullptr), 0);
}

TEST(StoreDefinitionText, EveryMissingValueTagMakesTheTextInvalid)
{
    const std::string good = DistinctText();
    for (const char* tag : {"gamma", "bothway", "inkdensity", "delaytime", "feedoffset", "vacuum", "rolltension",
                            "paperthick", "gap", "mono"}) {
        const std::string open = std::string("<") + tag + ">";
        // Paper 13 at 360 dpi loses the tag.
        const std::string text = ReplaceAfter(good, "<paper13>", open, "<x>");
        EXPECT_EQ(CheckDefinitionText(text.c_str()), 0) << tag;
    }
}

TEST(StoreDefinitionText, LayoutVariantsReadTheSameValues)
{
    const std::string good = DistinctText();
    // Value tags in reverse order inside every paper.
    const std::string reversed = CanonicalText([](int dpi, int paper) {
        const std::string line = ValueLine(DistinctValues(dpi, paper));
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t close = line.find("</", at);
            // A piece ends just after the '>' of the first close tag from its start.
            const std::size_t end = line.find('>', close) + 1;
            pieces.push_back(line.substr(at, end - at));
            at = end;
        }
        std::string out;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
            out += *it + "\n        ";
        }
        return out;
    });
    const std::vector<std::string> variants = {
        good,
        ReplaceAll(good, "\n", "\r\n"),
        ReplaceAll(good, "      <", " \t<"),
        reversed,
    };
    for (const std::string& text : variants) {
        ASSERT_EQ(CheckDefinitionText(text.c_str()), 1);
        // The defaults are loaded before each variant. A slot the variant failed to fill would
        // then hold the defaults, not the previous variant's values.
        SplitDefinitionText(DefaultText().c_str());
        SplitDefinitionText(text.c_str());
        for (int dpi : {360, 720}) {
            for (int n = 1; n <= kPaperCount; ++n) {
                ASSERT_EQ(SlotValues(dpi, n), DistinctValues(dpi, n)) << "paper " << n << " at " << dpi;
            }
        }
    }
}

TEST(StoreDefinitionText, ValueForms)
{
    struct Case {
        const char* text;
        int value;
    };
    // Leading whitespace and one sign are accepted, and digits are read up to the first non-digit.
    // No digits gives 0, and values beyond int clamp to INT_MAX or INT_MIN.
    const Case cases[] = {
        {"007", 7},
        {"+5", 5},
        {" 12", 12},
        {"\t\r\n-4x", -4},
        {"abc", 0},
        {"", 0},
        {"3a", 3},
        {"-0", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"12 34", 12},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        // gamma is placed last, so tags are found by name, not by position.
        const std::string block = std::string("<bothway>1</bothway><inkdensity>2</inkdensity><delaytime>3</delaytime>"
                                              "<feedoffset>4</feedoffset><vacuum>5</vacuum><rolltension>6</rolltension>"
                                              "<paperthick>7</paperthick><gap>8</gap><mono>9</mono><gamma>")
            + c.text + "</gamma>";
        int result = 0;
        const Values v = ParseValues(block.c_str(), &result);
        // The parse succeeds even when the value has no digits ("abc", ""); only a missing tag
        // fails it.
        EXPECT_EQ(result, 1) << c.text;
        EXPECT_EQ(v, (Values{c.value, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << c.text;
    }
}

TEST(StoreDefinitionText, ParseStopsAtTheFirstMissingTag)
{
    // vacuum is missing: the five outputs before it are written, it and the later ones are not.
    const char* block = "<gamma>1</gamma><bothway>0</bothway><inkdensity>-5</inkdensity><delaytime>9</delaytime>"
                        "<feedoffset>70</feedoffset><rolltension>2</rolltension><paperthick>4</paperthick>"
                        "<gap>1</gap><mono>2</mono>";
    int result = -1;
    const Values v = ParseValues(block, &result);
    EXPECT_EQ(result, 0);
    // gamma through feedoffset are parsed; vacuum and everything after it keep -777.
    EXPECT_EQ(v, (Values{1, 0, -5, 9, 70, -777, -777, -777, -777, -777}));

    // A null block fails without writing any output.
    ParseValues(nullptr, &result);
    EXPECT_EQ(result, 0);
}

TEST(StoreDefinitionText, FormatWritesPlainDecimalAndReadsBack)
{
    // INT_MIN and INT_MAX check that formatting writes every digit and the sign in full.
    const Values v = {INT_MIN, INT_MAX, -50, 0, -70, 4, 3, 15, 4, -1};
    const std::string line = ValueLine(v);
    EXPECT_EQ(line,
              "<gamma>-2147483648</gamma><bothway>2147483647</bothway><inkdensity>-50</inkdensity>"
              "<delaytime>0</delaytime><feedoffset>-70</feedoffset><vacuum>4</vacuum>"
              "<rolltension>3</rolltension><paperthick>15</paperthick><gap>4</gap><mono>-1</mono>");
    EXPECT_EQ(ParseValues(line.c_str()), v);
}

TEST(StoreTagSearch, Spans)
{
    struct Case {
        const char* text;
        const char* open;
        const char* close;
        int start;
        int result;
        int begin;
        int end;
    };
    // begin is the index just after the open tag and end the index of the close tag. With start 1,
    // the search passes the <a> at 0 and finds the one at 8, which gives 11 and 12.
    const Case cases[] = {
        {"<a>xy</a>", "<a>", "</a>", 0, 0, 3, 5},
        {"<a></a>", "<a>", "</a>", 0, 0, 3, 3},             // empty content
        {"..<a>1</a><a>2</a>", "<a>", "</a>", 0, 0, 5, 6},  // first occurrence counts
        {"<a>1</a><a>2</a>", "<a>", "</a>", 1, 0, 11, 12},  // search from start
        {"<a>", "<a>", "</a>", 0, -1, 0, 0},                // open tag ends the text
        {"<a>xy", "<a>", "</a>", 0, -1, 0, 0},              // no close tag
        {"</a><a>x", "<a>", "</a>", 0, -1, 0, 0},           // close tag only before
        {"<a>x</", "<a>", "</a>", 0, -1, 0, 0},             // close tag cut by the end
        {"<A>x</A>", "<a>", "</a>", 0, -1, 0, 0},           // case-sensitive
        {"<a>x</a>", "<a>", "</a>", 9, -1, 0, 0},           // start past the end
        {"<a>x</a>", "<a>", "</a>", -1, -1, 0, 0},          // negative start
    };
    for (const Case& c : cases) {
        // -5 checks that a failed search leaves begin untouched.
        int begin = -5;
        int end = -5;
        EXPECT_EQ(FindTagSpan(c.text, c.open, c.close, c.start, begin, end), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(begin, c.begin) << c.text;
            EXPECT_EQ(end, c.end) << c.text;
        } else {
            EXPECT_EQ(begin, -5) << c.text;
        }
    }
}

TEST(StoreTagSearch, ContentIsCopiedOnlyWhenItFits)
{
    int begin = 0;
    int end = 0;
    // Six bytes hold five characters and their NUL. Six characters would need seven, so that
    // content is refused and out keeps its '#' bytes.
    char out[6];
    std::memset(out, '#', sizeof out);

    EXPECT_EQ(GetTagContent("<v>12345</v>", "<v>", "</v>", 0, begin, end, out), 0);
    EXPECT_STREQ(out, "12345");

    std::memset(out, '#', sizeof out);
    EXPECT_EQ(GetTagContent("<v>123456</v>", "<v>", "</v>", 0, begin, end, out), kTagContentTooLong);
    EXPECT_EQ(std::string(out, sizeof out), "######");
    EXPECT_EQ(GetTagContent("<v>1</v>", "<w>", "</w>", 0, begin, end, out), -1);
    EXPECT_EQ(std::string(out, sizeof out), "######");
    // An empty buffer cannot hold even the terminator of empty content.
    EXPECT_EQ(GetTagContent("<v></v>", "<v>", "</v>", 0, begin, end, std::span<char>()), kTagContentTooLong);
}

}  // namespace
