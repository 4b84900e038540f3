// Code-page conversions and the wide-string functions.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>

namespace {

std::string to_1252(const std::u16string& text, BOOL* used = nullptr)
{
    // Size query first: with an explicit count no terminator is counted, so the string holds only
    // the converted bytes.
    const int n =
        WideCharToMultiByte(1252, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    // Only this second call reports through used, so it tells whether the default character was
    // needed.
    WideCharToMultiByte(1252, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, used);
    return out;
}

std::u16string from_1252(const std::string& bytes)
{
    // Same two-pass pattern: the first call returns the UTF-16 length for the buffer.
    const int n = MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

// One byte and the single UTF-16 unit it must convert to and from.
struct Cp1252Case {
    unsigned char byte;
    char16_t unicode;
};

// Every byte of 0x80-0x9F, the undefined five included, and a few of the rest.
const Cp1252Case kCp1252Cases[] = {
    {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E},
    {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039},
    {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019},
    {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122},
    {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0},
    {0xE9, 0x00E9}, {0xFF, 0x00FF},
};

TEST(Win32Cp1252, EachByteMapsBothWays)
{
    for (const auto& c : kCp1252Cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(from_1252(byte), std::u16string(1, c.unicode));
        // Starts TRUE so the check proves the conversion cleared it.
        BOOL used = TRUE;
        EXPECT_EQ(to_1252(std::u16string(1, c.unicode), &used), byte);
        EXPECT_EQ(used, FALSE);
    }
}

TEST(Win32Cp1252, AllBytesRoundTrip)
{
    std::string all;
    // Every byte value except 0 must survive a trip to UTF-16 and back, the undefined ones
    // included.
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(to_1252(from_1252(all)), all);
}

TEST(Win32Cp1252, UnmappableCharactersBecomeTheDefaultCharacter)
{
    BOOL used = FALSE;
    // Each unmappable character becomes one '?', and used is set.
    EXPECT_EQ(to_1252(u"a\u0100b\u4E2Dc", &used), "a?b?c");
    EXPECT_EQ(used, TRUE);
    // A surrogate pair is one character; a lone surrogate is unmappable too.
    EXPECT_EQ(to_1252(u"x\U0001F600y"), "x?y");
    EXPECT_EQ(to_1252(std::u16string(u"x") + char16_t(0xD800) + u"y"), "x?y");
    char out[8] = {};
    const char star = '*';
    used = FALSE;
    // Count -1 converts the terminator too, so 3 bytes come back: '*' for the unmappable letter,
    // 0xE9 for e-acute in the active code page, and the NUL.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u0100\u00E9", -1, out, 8, &star, &used), 3);
    EXPECT_STREQ(out, "*\xE9");
    EXPECT_EQ(used, TRUE);
}

TEST(Win32Conversions, SizeQueryAndTerminator)
{
    // -1 counts the terminator (4); an explicit count of 3 does not.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    // Prefilled with 'x' so the comparison shows the NUL was written.
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
}

TEST(Win32Conversions, BufferTooSmallFails)
{
    char out[3] = {};
    SetLastError(0);
    // With -1 the terminator needs a fourth byte, so three bytes are too few and the call returns
    // 0.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, out, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char16_t wide[2] = {};
    SetLastError(0);
    // Three bytes give three UTF-16 units, one more than the buffer holds.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Win32Conversions, InvalidArguments)
{
    char out[8] = {};
    struct Case {
        UINT code_page;
        DWORD flags;
        int count;
        const char* default_char;
        DWORD error;
    };
    const char q = '?';
    // Only -1 marks a terminated string, so counts 0 and -2 are rejected; WC_NO_BEST_FIT_CHARS
    // with UTF-8 fails with ERROR_INVALID_FLAGS, the other cases with ERROR_INVALID_PARAMETER.
    const Case cases[] = {
        {CP_ACP, 0, 0, nullptr, ERROR_INVALID_PARAMETER},  // nothing to convert
        {CP_ACP, 0, -2, nullptr, ERROR_INVALID_PARAMETER},
        {12345, 0, -1, nullptr, ERROR_INVALID_PARAMETER},  // unknown code page
        {CP_UTF8, WC_NO_BEST_FIT_CHARS, -1, nullptr, ERROR_INVALID_FLAGS},
        {CP_UTF8, 0, -1, &q, ERROR_INVALID_PARAMETER},  // no default char in UTF-8
    };
    for (const auto& c : cases) {
        // Cleared first so a stale error from an earlier case cannot pass the check.
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(c.code_page, c.flags, u"ab", c.count, out, 8, c.default_char, nullptr), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(Win32Utf8, EncodesAndDecodes)
{
    const std::u16string text = u"Caf\u00E9 \u20AC \U0001F600";
    EXPECT_EQ(kvwin::to_utf8(text), "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(kvwin::from_utf8(kvwin::to_utf8(text)), text);
    char out[32] = {};
    // The -1 count adds the terminator to the returned byte count.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr),
              static_cast<int>(kvwin::to_utf8(text).size() + 1));
}

TEST(Win32Utf8, InvalidInputGivesReplacementOrFailsOnRequest)
{
    // A byte that starts no valid sequence becomes one U+FFFD.
    EXPECT_EQ(kvwin::from_utf8("a\xFF"
                               "b"),
              u"a\uFFFDb");
    EXPECT_EQ(kvwin::from_utf8("a\xE2\x82"), u"a\uFFFD");  // cut short
    char16_t wide[8] = {};
    SetLastError(0);
    // C0 80 is an overlong form; with MB_ERR_INVALID_CHARS the call fails instead of replacing it.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC0\x80", 3, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    const char16_t lone[] = {u'a', 0xDC00, 0};
    char out[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 8, nullptr, nullptr), 0);
    // Without the flag the lone low surrogate becomes the three bytes EF BF BD, so 'a', those
    // three and the NUL make 5.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, 8, nullptr, nullptr), 5);
    EXPECT_STREQ(out, "a\xEF\xBF\xBD");
}

TEST(Win32WideStrings, CompareIgnoringCase)
{
    EXPECT_EQ(_wcsicmp(u"A4", u"a4"), 0);
    EXPECT_LT(_wcsicmp(u"a", u"B"), 0);
    EXPECT_GT(_wcsicmp(u"abc", u"AB"), 0);
    EXPECT_NE(_wcsicmp(u"\u00E9", u"\u00C9"), 0);  // the "C" locale folds A-Z only
    // Only the first six characters, "Paper0" against "PAPER0", are compared.
    EXPECT_EQ(_wcsnicmp(u"Paper01", u"PAPER02", 6), 0);
    EXPECT_EQ(wcscmp(u"abc", u"abc"), 0);
    EXPECT_LT(wcscmp(u"ab", u"abc"), 0);
}

TEST(Win32WideStrings, SecureCopies)
{
    char16_t buffer[5];
    EXPECT_EQ(wcscpy_s(buffer, u"abcd"), 0);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    // Too long for the buffer: ERANGE, and the buffer is emptied.
    EXPECT_EQ(wcscpy_s(buffer, u"abcde"), ERANGE);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(wcsncpy_s(buffer, u"abcdefgh", 3), 0);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // _TRUNCATE copies what fits, four characters here, and reports STRUNCATE rather than an
    // error.
    EXPECT_EQ(wcsncpy_s(buffer, u"abcdefgh", _TRUNCATE), STRUNCATE);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    // Seven characters would not fit and truncation was not asked for.
    EXPECT_EQ(wcsncpy_s(buffer, u"abcdefgh", 7), ERANGE);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(wcsncpy_s(buffer, 5, nullptr, 3), EINVAL);
    EXPECT_EQ(wcscpy_s(nullptr, 5, u"a"), EINVAL);
    wcscpy_s(buffer, u"ab");
    EXPECT_EQ(wcscat_s(buffer, u"cd"), 0);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    // "abcd" plus "e" needs six units; the failure empties the buffer as with the copies.
    EXPECT_EQ(wcscat_s(buffer, u"e"), ERANGE);
    EXPECT_EQ(buffer[0], u'\0');
}

TEST(Win32WideStrings, SearchAndNumbers)
{
    const char16_t* text = u"drv\\Z_PNK204.DLL";
    // The backslash is at index 3 and the Z at 4, so "PNK" starts at 6 and the dot is at 12; 16
    // characters in all.
    EXPECT_EQ(wcsrchr(text, u'\\'), text + 3);
    EXPECT_EQ(wcschr(text, u'.'), text + 12);
    EXPECT_EQ(wcsstr(text, u"PNK"), text + 6);
    EXPECT_EQ(wcschr(text, u'?'), nullptr);
    EXPECT_EQ(wcslen(text), 16u);
    EXPECT_EQ(_wtoi(u"-75"), -75);
    char16_t* end = nullptr;
    // Base 16 accepts the 0x prefix; 1F is 31 and parsing stops at 'z'.
    EXPECT_EQ(wcstol(u"0x1Fz", &end, 16), 31);
    EXPECT_EQ(*end, u'z');
    EXPECT_DOUBLE_EQ(wcstod(u"2.5mm", &end), 2.5);
    EXPECT_EQ(*end, u'm');
}

}  // namespace
