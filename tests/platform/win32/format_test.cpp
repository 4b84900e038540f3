// printf-style formatting into UTF-16, as Microsoft's wide functions format.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// One row: the text that format produced and the text expected.
struct Expect {
    std::u16string got;
    std::u16string want;
};

TEST(Win32Format, Table)
{
    // In the %hd row, 70000 is cut to a short: 70000 - 65536 = 4464. Plain %s and %c take wide
    // arguments, while %hs, %S, %hc and %C take narrow ones. %I64d reads a 64-bit value, a null %s
    // prints "(null)" and the unknown %q is copied unchanged.
    const Expect cases[] = {
        {kvwin::format(u"%d", 42), u"42"},
        {kvwin::format(u"%5d|%-5d|%05d", -42, 42, -42), u"  -42|42   |-0042"},
        {kvwin::format(u"%+d % d", 7, 7), u"+7  7"},
        {kvwin::format(u"%u", 4294967295u), u"4294967295"},
        {kvwin::format(u"%x %X %#x %08X", 255, 255, 255, 0x4B00409), u"ff FF 0xff 04B00409"},
        {kvwin::format(u"%X,%X", 0x4B00409, 0x4B00407), u"4B00409,4B00407"},
        {kvwin::format(u"%o", 8), u"10"},
        {kvwin::format(u"%ld %lu", static_cast<LONG>(-5), static_cast<DWORD>(5)), u"-5 5"},
        {kvwin::format(u"%lld %I64d", -1234567890123LL, 1234567890123LL), u"-1234567890123 1234567890123"},
        {kvwin::format(u"%zu", static_cast<std::size_t>(99)), u"99"},
        {kvwin::format(u"%hd", 70000), u"4464"},
        {kvwin::format(u"%.3d", 5), u"005"},
        {kvwin::format(u"%s", u"ZANTO"), u"ZANTO"},
        {kvwin::format(u" - by %s", u"ZANTO"), u" - by ZANTO"},
        {kvwin::format(u"%ls|%ws", u"a", u"b"), u"a|b"},
        {kvwin::format(u"%hs|%S", "narrow", "also"), u"narrow|also"},
        {kvwin::format(u"%8s|%-8s|", u"ab", u"ab"), u"      ab|ab      |"},
        {kvwin::format(u"%.2s", u"abcdef"), u"ab"},
        {kvwin::format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {kvwin::format(u"%c%c", u'\u20AC', u'x'), u"\u20ACx"},
        {kvwin::format(u"%hc|%C", 'n', 'm'), u"n|m"},
        {kvwin::format(u"%3c|", u'x'), u"  x|"},
        {kvwin::format(u"100%%"), u"100%"},
        {kvwin::format(u"%.2f %e %g", 3.14159, 1500.0, 0.5), u"3.14 1.500000e+03 0.5"},
        {kvwin::format(u"%*d|%-*d|%.*s", 4, 1, 3, 2, 2, u"xyz"), u"   1|2  |xy"},
        {kvwin::format(u"%d,%d,%d", 2, 6, 2), u"2,6,2"},
        {kvwin::format(u"\\DPIA_directory\\%s\\descriptor", u"MR36"), u"\\DPIA_directory\\MR36\\descriptor"},
        {kvwin::format(u"%s", u"caf\u00E9 \U0001F600"), u"caf\u00E9 \U0001F600"},
        {kvwin::format(u"%q"), u"%q"},
    };
    for (const auto& c : cases) {
        // Both sides are compared as UTF-8, so a failure prints as readable text.
        EXPECT_EQ(kvwin::to_utf8(c.got), kvwin::to_utf8(c.want));
    }
}

TEST(Win32Format, PointerHasSixteenHexDigits)
{
    // %p prints the address as 16 upper-case hex digits, padded with zeros.
    EXPECT_EQ(kvwin::format(u"%p", reinterpret_cast<void*>(0x12FF7C)), u"000000000012FF7C");
}

TEST(Win32Format, SwprintfFitsOrEmpties)
{
    // The array form takes its size of 8 from the buffer. Seven characters plus the terminator
    // fit, and the call returns 7. Eight characters do not fit, so it returns -1 and leaves the
    // buffer empty. A null buffer returns -1.
    char16_t buffer[8];
    EXPECT_EQ(swprintf_s(buffer, u"%d-%s", 12, u"ab"), 5);
    EXPECT_EQ(std::u16string(buffer), u"12-ab");
    EXPECT_EQ(swprintf_s(buffer, u"%s", u"1234567"), 7);  // exactly fills with the terminator
    EXPECT_EQ(swprintf_s(buffer, u"%s", u"12345678"), -1);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(swprintf_s(nullptr, 8, u"x"), -1);
}

TEST(Win32Format, SnwprintfTruncates)
{
    char16_t buffer[6];
    // With _TRUNCATE, at most size - 1 = 5 characters are kept and -1 marks the cut. A count of 3
    // keeps 3 characters and also returns -1. A count of 10 exceeds the buffer, so the call
    // returns -1 and empties it. _scwprintf counts "key=100" as 7, without the terminator.
    EXPECT_EQ(_snwprintf_s(buffer, 6, _TRUNCATE, u"%s", u"abcdefgh"), -1);
    EXPECT_EQ(std::u16string(buffer), u"abcde");
    EXPECT_EQ(_snwprintf_s(buffer, 6, 3, u"%s", u"abcdefgh"), -1);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(_snwprintf_s(buffer, 6, _TRUNCATE, u"%d", 42), 2);
    EXPECT_EQ(_snwprintf_s(buffer, 6, 10, u"%s", u"abcdefgh"), -1);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(_scwprintf(u"%s=%d", u"key", 100), 7);
}

}  // namespace
