// CString behaviour, as tables of calls and answers.
#include <gtest/gtest.h>

#include <afxwin.h>

namespace {

TEST(CString, NullTextIsEmpty)
{
    // The cast selects the wide text constructor; null gives an empty string that still has a
    // readable terminator.
    CString s(static_cast<LPCWSTR>(nullptr));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(static_cast<LPCWSTR>(s)[0], u'\0');
}

struct PieceCase {
    const char* name;
    CString (*take)(const CString&);
    const char16_t* expected;

    friend void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }
};

// All cases cut "abcdef", 6 long: a negative count gives empty, a count past the end stops at the
// end, Mid(-2, 3) starts at 0 and gives "abc", and Mid(5, 9) keeps the one character left, "f".
const PieceCase kPieces[] = {
    {"LeftInside", [](const CString& s) { return s.Left(3); }, u"abc"},
    {"LeftBeyond", [](const CString& s) { return s.Left(99); }, u"abcdef"},
    {"LeftNegative", [](const CString& s) { return s.Left(-1); }, u""},
    {"RightInside", [](const CString& s) { return s.Right(2); }, u"ef"},
    {"RightBeyond", [](const CString& s) { return s.Right(10); }, u"abcdef"},
    {"MidFrom", [](const CString& s) { return s.Mid(4); }, u"ef"},
    {"MidCount", [](const CString& s) { return s.Mid(1, 2); }, u"bc"},
    {"MidNegativeStart", [](const CString& s) { return s.Mid(-2, 3); }, u"abc"},
    {"MidPastEnd", [](const CString& s) { return s.Mid(9); }, u""},
    {"MidCountBeyond", [](const CString& s) { return s.Mid(5, 9); }, u"f"},
};

class CStringPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(CStringPieces, ClampsToTheString)
{
    CString s(u"abcdef");
    EXPECT_EQ(GetParam().take(s), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CStringPieces, ::testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CString, FindAndReverseFind)
{
    CString s(u"a.b.c");
    EXPECT_EQ(s.Find(u'.'), 1);
    EXPECT_EQ(s.Find(u'.', 2), 3);
    // A start past the end gives -1 rather than reading beyond the text.
    EXPECT_EQ(s.Find(u'.', 9), -1);
    EXPECT_EQ(s.Find(u'x'), -1);
    EXPECT_EQ(s.Find(u"b.c"), 2);
    // An empty substring is found at the start.
    EXPECT_EQ(s.Find(u""), 0);
    EXPECT_EQ(s.ReverseFind(u'.'), 3);
    EXPECT_EQ(CString(u"abc").ReverseFind(u'.'), -1);
}

TEST(CString, CompareAndCase)
{
    EXPECT_EQ(CString(u"A4").Compare(u"A4"), 0);
    EXPECT_LT(CString(u"A3").Compare(u"A4"), 0);
    EXPECT_GT(CString(u"A4x").Compare(u"A4"), 0);
    EXPECT_EQ(CString(u"a4").CompareNoCase(u"A4"), 0);
    EXPECT_NE(CString(u"a4").Compare(u"A4"), 0);
    // Case folding covers é and É as well as ASCII, for both comparing and converting.
    EXPECT_EQ(CString(u"\u00e9t\u00e9").CompareNoCase(u"\u00c9T\u00c9"), 0);
    CString up(u"Mixed \u00e9");
    up.MakeUpper();
    EXPECT_EQ(up, u"MIXED \u00c9");
    up.MakeLower();
    EXPECT_EQ(up, u"mixed \u00e9");
}

TEST(CString, TrimAndConcatenate)
{
    CString s(u" \t text \r\n");
    s.Trim();
    EXPECT_EQ(s, u"text");
    CString joined = CString(u"a") + u"b" + CString(u"c") + u'd';
    EXPECT_EQ(joined, u"abcd");
    // Appending null changes nothing, so the length stays 4.
    joined += static_cast<LPCWSTR>(nullptr);
    EXPECT_EQ(joined.GetLength(), 4);
    // Reading past the end gives a terminator instead of failing.
    EXPECT_EQ(joined.GetAt(9), u'\0');
    joined.SetAt(9, u'x');  // out of range: ignored
    EXPECT_EQ(joined, u"abcd");
}

TEST(CString, BufferWriteAndRelease)
{
    CString s(u"old");
    // The buffer holds at least 10 characters; the copy writes 8 characters plus the terminator,
    // and ReleaseBuffer() with no length measures up to that terminator, giving 8.
    LPWSTR p = s.GetBuffer(10);
    const char16_t text[] = u"new text";
    std::copy(std::begin(text), std::end(text), p);
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"new text");
    EXPECT_EQ(s.GetLength(), 8);

    p = s.GetBuffer(4);
    p[0] = u'N';
    // An explicit length cuts the text at 3 whatever follows, so "New text" becomes "New".
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, u"New");

    // Setting the length truncates and places a terminator at index 2.
    p = s.GetBufferSetLength(2);
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(p[2], u'\0');
}

TEST(CString, FormatUsesWideArguments)
{
    CString s;
    // %s takes a wide string, and %04X pads 0x4B0 to four digits, 04B0.
    s.Format(u"%s-%d-%04X", u"ZANTO", 12, 0x4B0u);
    EXPECT_EQ(s, u"ZANTO-12-04B0");
    // Format replaces the whole previous content instead of appending to it.
    s.Format(u" - by %s", u"ZANTO");
    EXPECT_EQ(s, u" - by ZANTO");
}

TEST(CString, LoadStringOfAMissingIdKeepsTheText)
{
    CString s(u"kept");
    // A missing id answers FALSE and leaves the string untouched.
    EXPECT_FALSE(s.LoadString(static_cast<HINSTANCE>(nullptr), 0x7FF0));
    EXPECT_EQ(s, u"kept");
}

}  // namespace
