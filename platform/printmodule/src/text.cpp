/*
 * Turns 8-bit Windows text and paths into their POSIX and UTF-8 forms, and answers simple
 * questions about paths and files. Code page 1252 bytes go through the private table and the UTF-8
 * encoder. to_posix_path builds on that conversion, and file_part builds on folder_part.
 */
#include "text.h"

#include <sys/stat.h>

#include <cstring>

namespace pnk {

namespace {

// Code points of the bytes 0x80..0x9F in code page 1252; 0 where the code page has none.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void append_utf8(std::string& out, char32_t c)
{
    // Every code point passed in is below U+10000 (a byte, a table entry or U+FFFD), so three
    // bytes always suffice.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

std::string cp1252_to_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        char32_t c = byte;
        // Bytes 0xA0..0xFF are the same code points in code page 1252, so only 0x80..0x9F need the
        // table. For example, 0xE9 becomes U+00E9, written as C3 A9.
        if (byte >= 0x80 && byte < 0xA0) {
            c = kCp1252High[byte - 0x80] != 0 ? kCp1252High[byte - 0x80] : char32_t{0xFFFD};
        }
        append_utf8(out, c);
    }
    return out;
}

std::optional<std::string_view> bounded_text(const char* text, std::size_t limit)
{
    if (text == nullptr)
        return std::nullopt;
    // Searching limit + 1 bytes lets a text of exactly `limit` bytes pass. With limit 3, "abc" has
    // its NUL at offset 3 and gives a view of 3 bytes.
    const void* end = std::memchr(text, 0, limit + 1);
    if (end == nullptr)
        return std::nullopt;
    return std::string_view(text, static_cast<std::size_t>(static_cast<const char*>(end) - text));
}

std::string to_posix_path(std::string_view windows_path)
{
    // Only a letter followed by a colon is dropped, so "C:\dir\a.txt" becomes "/dir/a.txt".
    if (windows_path.size() >= 2 && windows_path[1] == ':'
        && ((windows_path[0] >= 'A' && windows_path[0] <= 'Z') || (windows_path[0] >= 'a' && windows_path[0] <= 'z'))) {
        windows_path.remove_prefix(2);
    }
    std::string path = cp1252_to_utf8(windows_path);
    // Replacing after conversion is safe because every byte of a multi-byte UTF-8 sequence is 0x80
    // or above, never a backslash.
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

std::string_view folder_part(std::string_view path)
{
    // Scans from the end, so "a\b/c.txt" gives "a\b/". A path with no separator gives an empty
    // view, and file_part then answers the whole path.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (is_separator(path[i - 1]))
            return path.substr(0, i);
    }
    return {};
}

std::string_view file_part(std::string_view path)
{
    return path.substr(folder_part(path).size());
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Only ASCII letters are folded; bytes 0x80 and above must match exactly.
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool is_regular_file(const std::string& posix_path)
{
    struct stat st {};
    // An empty path is refused before stat runs. stat follows symbolic links, so a link to a file
    // counts as a file.
    return !posix_path.empty() && ::stat(posix_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& posix_path)
{
    struct stat st {};
    return !posix_path.empty() && ::stat(posix_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace pnk
