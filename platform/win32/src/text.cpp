// Wide-string functions over char16_t and code-page conversions (Windows-1252, UTF-8).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/system.h"
#include "win32/text.h"

namespace {

// Windows-1252 bytes 0x80-0x9F; the five bytes the code page leaves undefined map to the C1
// control of the same value, as Windows maps them.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t cp1252_to_unicode(unsigned char byte)
{
    // Bytes below 0x80 and from 0xA0 to 0xFF have the same value as their code points; only 0x80
    // to 0x9F go through the table.
    if (byte >= 0x80 && byte <= 0x9F) {
        return kCp1252High[byte - 0x80];
    }
    return byte;
}

// -1 when the character has no byte in 1252.
int unicode_to_cp1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    // A code point found in the table answers the byte at its position, 0x80 + i; anything else
    // has no 1252 byte.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c) {
            return 0x80 + i;
        }
    }
    return -1;
}

bool is_high_surrogate(char16_t c)
{
    // High surrogates start a pair and low surrogates (below) end it.
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Reads one code point from UTF-16; *valid false for an unpaired surrogate.
char32_t next_utf16(const char16_t* s, std::size_t n, std::size_t& i, bool& valid)
{
    // Reads at i, which must be below n, and moves i past one or two units. A high surrogate whose
    // next unit is not low gives U+FFFD and leaves that next unit for the next call. A lone low
    // surrogate also gives U+FFFD.
    char16_t c = s[i++];
    valid = true;
    if (is_high_surrogate(c)) {
        if (i < n && is_low_surrogate(s[i])) {
            char16_t low = s[i++];
            // For example, 0xD801 0xDC37 gives 0x10000 + (1 << 10) + 0x37 = 0x10437.
            return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (low - 0xDC00);
        }
        valid = false;
        return 0xFFFD;
    }
    if (is_low_surrogate(c)) {
        valid = false;
        return 0xFFFD;
    }
    return c;
}

void append_utf8(std::string& out, char32_t c)
{
    // Uses one to four bytes by range. For example, U+20AC gives 0xE2 0x82 0xAC. The code point
    // must not exceed 0x10FFFF, which next_utf16 never does.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The reverse of the pair join. For example, 0x1F600 - 0x10000 = 0xF600 gives 0xD800 +
        // 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Decodes UTF-8; one U+FFFD per invalid sequence (a maximal invalid prefix), *invalid set.
std::u16string decode_utf8(const unsigned char* s, std::size_t n, bool& invalid)
{
    std::u16string out;
    invalid = false;
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out += b;
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        char32_t min = 0;
        // C0 and C1 are refused as lead bytes because they could only start overlong forms. F5 to
        // FF and stray continuation bytes are invalid on their own. min rejects overlong three-
        // and four-byte forms.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, min = 0x10000;
        } else {
            out += u'\uFFFD';
            invalid = true;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            // Each continuation byte must have the form 10xxxxxx. Reading stops at the first that
            // does not, or at the end of input.
            if (j >= n || (s[j] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (s[j] & 0x3F);
        }
        // This catches a complete sequence that decodes outside Unicode, to a surrogate, or in
        // overlong form. For example, ED A0 80 decodes to 0xD800 and is refused.
        if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
            ok = false;
        }
        if (!ok) {
            out += u'\uFFFD';
            invalid = true;
            // j is at the byte that broke the sequence, or just past a complete but refused one.
            // That byte is read again as a new lead, and one U+FFFD covers the bytes consumed. For
            // example, E2 82 41 gives U+FFFD then 'A', and ED A0 80 gives a single U+FFFD.
            i = (j > i + 1) ? j : i + 1;
            continue;
        }
        append_utf16(out, c);
        i = j;
    }
    return out;
}

// Writes an unpaired surrogate as EF BF BD (U+FFFD) and reports it through invalid.
std::string encode_utf8(const char16_t* s, std::size_t n, bool& invalid)
{
    std::string out;
    invalid = false;
    std::size_t i = 0;
    while (i < n) {
        bool valid = true;
        char32_t c = next_utf16(s, n, i, valid);
        invalid = invalid || !valid;
        append_utf8(out, c);
    }
    return out;
}

bool is_1252(UINT code_page)
{
    // The ANSI and thread code pages are treated as 1252. Callers refuse every other code page
    // except UTF-8.
    return code_page == CP_ACP || code_page == CP_THREAD_ACP || code_page == 1252;
}

int finish_copy(const std::string& bytes, LPSTR out, int out_size)
{
    // A size of 0 asks only for the length. A buffer too small is still filled to out_size bytes
    // and answers 0 with ERROR_INSUFFICIENT_BUFFER. No terminator is added beyond what the input
    // counted.
    if (out_size == 0) {
        return static_cast<int>(bytes.size());
    }
    if (bytes.size() > static_cast<std::size_t>(out_size)) {
        std::memcpy(out, bytes.data(), static_cast<std::size_t>(out_size));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

char16_t lower_c(char16_t c)
{
    // Only ASCII A to Z fold; every other character compares by exact value.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

}  // namespace

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_count, LPSTR multi, int multi_size,
                        LPCSTR default_char, BOOL* used_default_char)
{
    // Overlap is detected only when both buffers start at the same address.
    if (wide == nullptr || wide_count == 0 || wide_count < -1 || multi_size < 0 || (multi_size > 0 && multi == nullptr)
        || (multi != nullptr && static_cast<const void*>(multi) == static_cast<const void*>(wide))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1 converts through the terminator and counts it. For example, u"ab" gives n=3 and three
    // bytes, the last one zero.
    const std::size_t n = wide_count == -1 ? wcslen(wide) + 1 : static_cast<std::size_t>(wide_count);
    std::string bytes;
    if (code_page == CP_UTF8) {
        // UTF-8 accepts only WC_ERR_INVALID_CHARS and no default-character arguments.
        if ((flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (default_char != nullptr || used_default_char != nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        bool invalid = false;
        bytes = encode_utf8(wide, n, invalid);
        // Without the flag, unpaired surrogates become U+FFFD without an error.
        if (invalid && (flags & WC_ERR_INVALID_CHARS) != 0) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        return finish_copy(bytes, multi, multi_size);
    }
    if (!is_1252(code_page)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD known = WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS;
    if ((flags & ~known) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // Each code point without a 1252 byte, and each unpaired surrogate, gives one fallback byte. A
    // surrogate pair outside 1252 therefore gives a single '?'.
    const char fallback = default_char != nullptr ? *default_char : '?';
    bool used = false;
    std::size_t i = 0;
    while (i < n) {
        bool valid = true;
        char32_t c = next_utf16(wide, n, i, valid);
        int b = valid ? unicode_to_cp1252(c) : -1;
        if (b < 0) {
            bytes += fallback;
            used = true;
        } else {
            bytes += static_cast<char>(b);
        }
    }
    // Set whenever conversion reached this point, including when the buffer turns out too small.
    if (used_default_char != nullptr) {
        *used_default_char = used ? TRUE : FALSE;
    }
    return finish_copy(bytes, multi, multi_size);
}

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR multi, int multi_count, LPWSTR wide, int wide_size)
{
    if (multi == nullptr || multi_count == 0 || multi_count < -1 || wide_size < 0 || (wide_size > 0 && wide == nullptr)
        || (wide != nullptr && static_cast<const void*>(multi) == static_cast<const void*>(wide))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1 converts through the terminating zero byte and counts it.
    const std::size_t n = multi_count == -1 ? std::strlen(multi) + 1 : static_cast<std::size_t>(multi_count);
    const auto* bytes = reinterpret_cast<const unsigned char*>(multi);
    std::u16string text;
    if (code_page == CP_UTF8) {
        if ((flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        bool invalid = false;
        text = decode_utf8(bytes, n, invalid);
        if (invalid && (flags & MB_ERR_INVALID_CHARS) != 0) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else if (is_1252(code_page)) {
        if ((flags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        text.reserve(n);
        // Each byte gives exactly one UTF-16 unit, so the result has as many units as there are
        // input bytes.
        for (std::size_t i = 0; i < n; ++i) {
            text += cp1252_to_unicode(bytes[i]);
        }
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The size rules match finish_copy, counted in UTF-16 units.
    if (wide_size == 0) {
        return static_cast<int>(text.size());
    }
    if (text.size() > static_cast<std::size_t>(wide_size)) {
        std::memcpy(wide, text.data(), static_cast<std::size_t>(wide_size) * sizeof(char16_t));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, text.data(), text.size() * sizeof(char16_t));
    return static_cast<int>(text.size());
}

std::size_t wcslen(const char16_t* s)
{
    std::size_t n = 0;
    while (s[n] != u'\0') {
        ++n;
    }
    return n;
}

std::size_t wcsnlen(const char16_t* s, std::size_t max)
{
    std::size_t n = 0;
    while (n < max && s[n] != u'\0') {
        ++n;
    }
    return n;
}

int wcscmp(const char16_t* a, const char16_t* b)
{
    // The largest count lets the terminator alone end the comparison.
    return wcsncmp(a, b, static_cast<std::size_t>(-1));
}

int wcsncmp(const char16_t* a, const char16_t* b, std::size_t count)
{
    // Compares unsigned char16_t values and stops at the first difference or a shared terminator.
    // It answers -1, 0 or 1.
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
        if (a[i] == u'\0') {
            return 0;
        }
    }
    return 0;
}

int _wcsicmp(const char16_t* a, const char16_t* b)
{
    return _wcsnicmp(a, b, static_cast<std::size_t>(-1));
}

int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        char16_t x = lower_c(a[i]);
        char16_t y = lower_c(b[i]);
        if (x != y) {
            // Answers the difference of the folded values. For example, "a" against "C" gives 'a'
            // - 'c' = -2.
            return static_cast<int>(x) - static_cast<int>(y);
        }
        if (x == u'\0') {
            return 0;
        }
    }
    return 0;
}

const char16_t* wcschr(const char16_t* s, char16_t c)
{
    // The terminator itself is compared, so searching for 0 answers the terminator's address.
    for (;; ++s) {
        if (*s == c) {
            return s;
        }
        if (*s == u'\0') {
            return nullptr;
        }
    }
}

char16_t* wcschr(char16_t* s, char16_t c)
{
    return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsrchr(const char16_t* s, char16_t c)
{
    const char16_t* found = nullptr;
    // The terminator is checked last, so searching for 0 finds it too.
    for (;; ++s) {
        if (*s == c) {
            found = s;
        }
        if (*s == u'\0') {
            return found;
        }
    }
}

char16_t* wcsrchr(char16_t* s, char16_t c)
{
    return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsstr(const char16_t* s, const char16_t* find)
{
    const std::size_t n = wcslen(find);
    // An empty search string matches at the start.
    if (n == 0) {
        return s;
    }
    for (; *s != u'\0'; ++s) {
        // Tries each start position; a comparison that meets the end of s stops there on a
        // mismatch.
        if (wcsncmp(s, find, n) == 0) {
            return s;
        }
    }
    return nullptr;
}

char16_t* wcsstr(char16_t* s, const char16_t* find)
{
    return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), find));
}

errno_t wcsncpy_s(char16_t* dest, std::size_t dest_size, const char16_t* src, std::size_t count)
{
    // A null destination with size 0 and count 0 is accepted as nothing to do.
    if (dest == nullptr || dest_size == 0) {
        return (dest == nullptr && dest_size == 0 && count == 0) ? 0 : EINVAL;
    }
    if (src == nullptr) {
        dest[0] = u'\0';
        return count == 0 ? 0 : EINVAL;
    }
    // count limits how many units are read. The text fits only if its length is below dest_size.
    const std::size_t length = wcsnlen(src, count);
    if (length < dest_size) {
        std::memcpy(dest, src, length * sizeof(char16_t));
        dest[length] = u'\0';
        return 0;
    }
    // For example, dest_size 4 and "hello" with count 5 clears dest and answers ERANGE; with
    // _TRUNCATE it copies "hel" and answers STRUNCATE.
    if (count == _TRUNCATE) {
        std::memcpy(dest, src, (dest_size - 1) * sizeof(char16_t));
        dest[dest_size - 1] = u'\0';
        return STRUNCATE;
    }
    dest[0] = u'\0';
    return ERANGE;
}

errno_t wcscpy_s(char16_t* dest, std::size_t dest_size, const char16_t* src)
{
    if (dest == nullptr || dest_size == 0) {
        return EINVAL;
    }
    if (src == nullptr) {
        dest[0] = u'\0';
        return EINVAL;
    }
    const std::size_t length = wcslen(src);
    // The terminator needs room too, so the length must be below dest_size.
    if (length >= dest_size) {
        dest[0] = u'\0';
        return ERANGE;
    }
    std::memcpy(dest, src, (length + 1) * sizeof(char16_t));
    return 0;
}

errno_t wcsncat_s(char16_t* dest, std::size_t dest_size, const char16_t* src, std::size_t count)
{
    if (dest == nullptr || dest_size == 0) {
        return EINVAL;
    }
    // Finds the end of the text already in dest, without reading past dest_size.
    const std::size_t used = wcsnlen(dest, dest_size);
    if (used == dest_size) {  // the destination is not terminated
        dest[0] = u'\0';
        return EINVAL;
    }
    if (src == nullptr) {
        dest[0] = u'\0';
        return EINVAL;
    }
    // Appends into the remaining space. A truncated append keeps its result, but ERANGE clears all
    // of dest.
    const errno_t result = wcsncpy_s(dest + used, dest_size - used, src, count);
    if (result == ERANGE) {
        dest[0] = u'\0';
    }
    return result;
}

errno_t wcscat_s(char16_t* dest, std::size_t dest_size, const char16_t* src)
{
    if (src == nullptr) {
        if (dest != nullptr && dest_size > 0) {
            dest[0] = u'\0';
        }
        return EINVAL;
    }
    // Passes the source's full length as count, so the whole source must fit.
    const errno_t result = wcsncat_s(dest, dest_size, src, wcslen(src));
    return result;
}

int _wtoi(const char16_t* s)
{
    // A value outside int is narrowed by the cast.
    return static_cast<int>(wcstol(s, nullptr, 10));
}

namespace {

// Parses through a narrow copy of the leading ASCII part; the end pointer maps back 1:1.
std::string ascii_prefix(const char16_t* s)
{
    std::string out;
    // Stops at the first unit at or above 0x80, so parsing never looks past it; non-ASCII digits
    // end the number.
    for (; *s != u'\0' && *s < 0x80; ++s) {
        out += static_cast<char>(*s);
    }
    return out;
}

}  // namespace

long wcstol(const char16_t* s, char16_t** end, int base)
{
    const std::string narrow = ascii_prefix(s);
    char* narrow_end = nullptr;
    long value = std::strtol(narrow.c_str(), &narrow_end, base);
    if (end != nullptr) {
        *end = const_cast<char16_t*>(s + (narrow_end - narrow.c_str()));
    }
    return value;
}

unsigned long wcstoul(const char16_t* s, char16_t** end, int base)
{
    const std::string narrow = ascii_prefix(s);
    char* narrow_end = nullptr;
    unsigned long value = std::strtoul(narrow.c_str(), &narrow_end, base);
    if (end != nullptr) {
        *end = const_cast<char16_t*>(s + (narrow_end - narrow.c_str()));
    }
    return value;
}

double wcstod(const char16_t* s, char16_t** end)
{
    const std::string narrow = ascii_prefix(s);
    char* narrow_end = nullptr;
    double value = std::strtod(narrow.c_str(), &narrow_end);
    if (end != nullptr) {
        *end = const_cast<char16_t*>(s + (narrow_end - narrow.c_str()));
    }
    return value;
}

namespace kvwin {

std::string to_utf8(std::u16string_view text)
{
    bool invalid = false;
    // Unpaired surrogates become U+FFFD without notice.
    return encode_utf8(text.data(), text.size(), invalid);
}

std::string to_utf8(const char16_t* text)
{
    // A null pointer gives an empty string.
    return text == nullptr ? std::string() : to_utf8(std::u16string_view(text, wcslen(text)));
}

std::u16string from_utf8(std::string_view text)
{
    bool invalid = false;
    // Invalid sequences become U+FFFD without notice.
    return decode_utf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), invalid);
}

std::string to_cp1252(std::u16string_view text, char default_char)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        bool valid = true;
        char32_t c = next_utf16(text.data(), text.size(), i, valid);
        int b = valid ? unicode_to_cp1252(c) : -1;
        // Each code point gives one byte, with default_char for anything 1252 lacks.
        out += b < 0 ? default_char : static_cast<char>(b);
    }
    return out;
}

std::u16string from_cp1252(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        // One unit per byte, so the result has the same length as the input.
        out += cp1252_to_unicode(static_cast<unsigned char>(c));
    }
    return out;
}

}  // namespace kvwin
