// printf-style formatting into UTF-16, with the conversions of Microsoft's wide functions:
// %s and %c take wide text, %hs %S %hc %C 8-bit text; "l" is 32 bits as on Windows.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "win32/text.h"

namespace {

// The parsed pieces of one conversion. A width or precision of -1 means none was given. The flags
// are kept as text so narrow_spec can write them back in the same order.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    enum class Size { none, hh, h, l, ll, L, z, j, t, w } size = Size::none;
    char16_t type = 0;
};

// Text conversions pad with spaces (zeros with the 0 flag, as Microsoft's functions do).
void pad_and_append(std::u16string& out, const std::u16string& body, const Spec& spec, bool zero_pad_allowed)
{
    // A '-' flag wins over '0'. For example, at width 5 the body "ab" becomes "   ab", "ab   "
    // with '-', and "000ab" with '0' when zero padding is allowed. A body longer than the width is
    // never cut here.
    const bool left = spec.flags.find('-') != std::string::npos;
    const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
    if (body.size() >= width) {
        out += body;
        return;
    }
    const std::size_t fill = width - body.size();
    if (left) {
        out += body;
        out.append(fill, u' ');
    } else {
        const bool zero = zero_pad_allowed && spec.flags.find('0') != std::string::npos;
        out.append(fill, zero ? u'0' : u' ');
        out += body;
    }
}

// Each byte becomes one UTF-16 unit. It is used for the C library's numeric output.
std::u16string widen_ascii(const char* s)
{
    std::u16string out;
    for (; *s != '\0'; ++s) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    }
    return out;
}

// Numeric conversions go through the C library with a rebuilt narrow specification.
std::string narrow_spec(const Spec& spec, const char* length, char type)
{
    // Example: flags "-", width 8, precision 3, length "ll" and type 'd' give "%-8.3lld".
    std::string f = "%" + spec.flags;
    if (spec.width >= 0) {
        f += std::to_string(spec.width);
    }
    if (spec.precision >= 0) {
        // Appended piece by piece: a temporary from "." + string trips GCC 12's -Wrestrict at -O3.
        f += '.';
        f += std::to_string(spec.precision);
    }
    f += length;
    f += type;
    return f;
}

template <typename T>
std::u16string c_format(const std::string& f, T value)
{
    char small[128];
    // A first pass into 128 bytes covers most numbers. When the result is longer, snprintf's count
    // sizes the second buffer exactly; a negative count gives empty text.
    int n = std::snprintf(small, sizeof small, f.c_str(), value);
    if (n < 0) {
        return {};
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        return widen_ascii(small);
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), f.c_str(), value);
    big.resize(static_cast<std::size_t>(n));
    return widen_ascii(big.c_str());
}

bool is_flag(char16_t c)
{
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}

// Parses one specification after '%'; answers false for an unknown one.
bool parse_spec(const char16_t*& p, Spec& spec, va_list& args)
{
    while (is_flag(*p)) {
        spec.flags += static_cast<char>(*p++);
    }
    if (*p == u'*') {
        spec.width = va_arg(args, int);
        // A negative '*' width means left justification at the absolute width, as in C.
        if (spec.width < 0) {
            spec.flags += '-';
            spec.width = -spec.width;
        }
        ++p;
    } else {
        while (*p >= u'0' && *p <= u'9') {
            // A leading '0' has already been taken as a flag, so "%08d" gives the flag "0" and
            // width 8.
            spec.width = (spec.width < 0 ? 0 : spec.width) * 10 + (*p++ - u'0');
        }
    }
    if (*p == u'.') {
        ++p;
        spec.precision = 0;
        if (*p == u'*') {
            // A negative '*' precision is kept; every later check treats it as absent because it
            // tests precision >= 0.
            spec.precision = va_arg(args, int);
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') {
                spec.precision = spec.precision * 10 + (*p++ - u'0');
            }
        }
    }
    using Size = Spec::Size;
    if (p[0] == u'h' && p[1] == u'h') {
        spec.size = Size::hh, p += 2;
    } else if (p[0] == u'h') {
        spec.size = Size::h, ++p;
    } else if (p[0] == u'l' && p[1] == u'l') {
        spec.size = Size::ll, p += 2;
    } else if (p[0] == u'l') {
        spec.size = Size::l, ++p;
    } else if (p[0] == u'w') {
        spec.size = Size::w, ++p;
    } else if (p[0] == u'L') {
        spec.size = Size::L, ++p;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
        spec.size = Size::ll, p += 3;
    } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
        spec.size = Size::none, p += 3;
    } else if (p[0] == u'I' || p[0] == u'z') {
        spec.size = Size::z, ++p;
    } else if (p[0] == u'j') {
        spec.size = Size::j, ++p;
    } else if (p[0] == u't') {
        spec.size = Size::t, ++p;
    }
    spec.type = *p;
    if (spec.type == u'\0') {
        return false;
    }
    ++p;
    return true;
}

long long signed_arg(const Spec& spec, va_list& args)
{
    using Size = Spec::Size;
    switch (spec.size) {
    // Each argument is read in its promoted type and then narrowed. For example, %hhd with 300
    // reads int 300 and prints 44.
    case Size::hh: return static_cast<signed char>(va_arg(args, int));
    case Size::h: return static_cast<short>(va_arg(args, int));
    case Size::ll: return va_arg(args, long long);
    case Size::z: return static_cast<long long>(va_arg(args, std::size_t));
    case Size::j: return static_cast<long long>(va_arg(args, std::intmax_t));
    case Size::t: return static_cast<long long>(va_arg(args, std::ptrdiff_t));
    default: return va_arg(args, int);  // none, l (32-bit long as on Windows)
    }
}

unsigned long long unsigned_arg(const Spec& spec, va_list& args)
{
    using Size = Spec::Size;
    switch (spec.size) {
    case Size::hh: return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Size::h: return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Size::ll: return va_arg(args, unsigned long long);
    case Size::z: return va_arg(args, std::size_t);
    case Size::j: return static_cast<unsigned long long>(va_arg(args, std::uintmax_t));
    case Size::t: return static_cast<unsigned long long>(va_arg(args, std::ptrdiff_t));
    default: return va_arg(args, unsigned int);
    }
}

// A null pointer prints "(null)". 8-bit text is decoded as UTF-8.
std::u16string string_arg(const Spec& spec, bool wide, va_list& args)
{
    std::u16string text;
    if (wide) {
        const char16_t* s = va_arg(args, const char16_t*);
        if (s == nullptr) {
            text = u"(null)";
        } else if (spec.precision >= 0) {
            text.assign(s, wcsnlen(s, static_cast<std::size_t>(spec.precision)));
        } else {
            text = s;
        }
    } else {
        const char* s = va_arg(args, const char*);
        if (s == nullptr) {
            text = u"(null)";
        } else if (spec.precision >= 0) {
            // strnlen() reads at most `precision` bytes, so the text need not be terminated within
            // the precision.
            text = kvwin::from_utf8(std::string_view(s, strnlen(s, static_cast<std::size_t>(spec.precision))));
        } else {
            text = kvwin::from_utf8(s);
        }
    }
    // The precision is applied again in UTF-16 units after decoding, where one unit may come from
    // several bytes. For example, "éa" with precision 2 keeps two bytes, which decode to "é"
    // alone.
    if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision)) {
        text.resize(static_cast<std::size_t>(spec.precision));
    }
    return text;
}

void format_into(std::u16string& out, const char16_t* format, va_list args_in)
{
    va_list args;
    // Works on a copy that the helpers advance through references, so every conversion takes the
    // next argument.
    va_copy(args, args_in);
    using Size = Spec::Size;
    for (const char16_t* p = format; *p != u'\0';) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
        const char16_t* start = p++;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        Spec spec;
        if (!parse_spec(p, spec, args)) {
            // An unfinished specification at the end of the format is copied as written.
            out.append(start, p);
            continue;
        }
        // Integers are always widened to long long, so one narrow length fits every size.
        const char* ll = "ll";
        switch (spec.type) {
        case u'd':
        case u'i': out += c_format(narrow_spec(spec, ll, 'd'), signed_arg(spec, args)); break;
        case u'u':
        case u'o':
        case u'x':
        case u'X':
            out += c_format(narrow_spec(spec, ll, static_cast<char>(spec.type)), unsigned_arg(spec, args));
            break;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            std::u16string body = spec.size == Size::L
                ? c_format(narrow_spec(spec, "L", static_cast<char>(spec.type)), va_arg(args, long double))
                : c_format(narrow_spec(spec, "", static_cast<char>(spec.type)), va_arg(args, double));
            out += body;
            break;
        }
        case u'p': {
            const void* ptr = va_arg(args, const void*);
            char digits[32];
            // Always 16 uppercase hex digits padded with spaces; only the width and the '-' flag
            // are used.
            std::snprintf(digits, sizeof digits, "%016llX",
                          static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(ptr)));
            pad_and_append(out, widen_ascii(digits), spec, false);
            break;
        }
        case u'c':
        case u'C': {
            // For 'C', the text is narrow unless l or w is given; for 'c', narrow only with h. So
            // %hc and %C take an 8-bit character, while %c and %lC take a wide one.
            const bool narrow = spec.type == u'C' ? spec.size != Size::l && spec.size != Size::w : spec.size == Size::h;
            const int value = va_arg(args, int);
            std::u16string body;
            if (narrow) {
                // A narrow character is decoded as code page 1252, while narrow strings are
                // decoded as UTF-8.
                body = kvwin::from_cp1252(std::string(1, static_cast<char>(value)));
            } else {
                // A wide character is cut to one UTF-16 unit.
                body = std::u16string(1, static_cast<char16_t>(value));
            }
            pad_and_append(out, body, spec, true);
            break;
        }
        case u's':
        case u'S': {
            const bool narrow = spec.type == u'S' ? spec.size != Size::l && spec.size != Size::w : spec.size == Size::h;
            pad_and_append(out, string_arg(spec, !narrow, args), spec, true);
            break;
        }
        default:
            // Unknown conversions (and %n, which writes through a pointer) are shown as written.
            out.append(start, p);
            break;
        }
    }
    va_end(args);
}

}  // namespace

namespace kvwin {

std::u16string vformat(const char16_t* format, va_list args)
{
    std::u16string out;
    // A null format gives empty text and consumes no arguments.
    if (format != nullptr) {
        format_into(out, format, args);
    }
    return out;
}

std::u16string format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string out = vformat(format, args);
    va_end(args);
    return out;
}

}  // namespace kvwin

int vswprintf_s(char16_t* buffer, std::size_t size, const char16_t* format, va_list args)
{
    if (buffer == nullptr || size == 0 || format == nullptr) {
        errno = EINVAL;
        if (buffer != nullptr && size > 0) {
            buffer[0] = u'\0';
        }
        return -1;
    }
    const std::u16string text = kvwin::vformat(format, args);
    // The text must fit with its terminator; otherwise the buffer is emptied and -1 is returned
    // with ERANGE. For example, "hello" needs size 6.
    if (text.size() + 1 > size) {
        buffer[0] = u'\0';
        errno = ERANGE;
        return -1;
    }
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return static_cast<int>(text.size());
}

int swprintf_s(char16_t* buffer, std::size_t size, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vswprintf_s(buffer, size, format, args);
    va_end(args);
    return n;
}

int _vsnwprintf_s(char16_t* buffer, std::size_t size, std::size_t count, const char16_t* format, va_list args)
{
    if (buffer == nullptr || size == 0 || format == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const std::u16string text = kvwin::vformat(format, args);
    // With _TRUNCATE, as much as fits in size - 1 units is copied, and -1 is returned when
    // anything was cut. Otherwise at most `count` units are copied. It fails outright only when
    // count reaches size and the text does not fit. For example, size 10, count 4 and "abcdef"
    // give "abcd" and -1.
    const std::size_t limit = count == _TRUNCATE ? size - 1 : count;
    if (count != _TRUNCATE && count >= size && text.size() >= size) {
        buffer[0] = u'\0';
        errno = ERANGE;
        return -1;
    }
    const std::size_t n = text.size() < limit ? text.size() : limit;
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    buffer[n] = u'\0';
    return n < text.size() ? -1 : static_cast<int>(n);
}

int _snwprintf_s(char16_t* buffer, std::size_t size, std::size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf_s(buffer, size, count, format, args);
    va_end(args);
    return n;
}

int _vscwprintf(const char16_t* format, va_list args)
{
    if (format == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Formats the whole text to measure it; the length excludes the terminator.
    return static_cast<int>(kvwin::vformat(format, args).size());
}

int _scwprintf(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vscwprintf(format, args);
    va_end(args);
    return n;
}
