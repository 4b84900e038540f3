// Windows path splitting and the mapping of Windows paths to POSIX paths.
#include <cerrno>
#include <cstring>
#include <string>

#include "win32/path.h"
#include "win32/text.h"

namespace {

// Backslash and forward slash both count as separators, so a path that mixes them splits at either
// one.
bool is_separator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// One caller buffer and its capacity in char16_t units; the capacity must leave room for the
// terminating null.
struct Output {
    char16_t* buffer;
    std::size_t size;
};

// On any failure each output that has a buffer and room becomes an empty string, so a caller never
// sees a half-filled set of parts.
void empty_all(Output (&outputs)[4])
{
    for (auto& o : outputs) {
        if (o.buffer != nullptr && o.size > 0) {
            o.buffer[0] = u'\0';
        }
    }
}

}  // namespace

// Splits a path into drive, directory, file name and extension; for example "C:\a\b.txt" gives
// "C:", "\a\", "b" and ".txt". Any output can be skipped by passing a null buffer with size 0.
errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, std::size_t drive_size, char16_t* dir,
                      std::size_t dir_size, char16_t* fname, std::size_t fname_size, char16_t* ext,
                      std::size_t ext_size)
{
    Output outputs[4] = {{drive, drive_size}, {dir, dir_size}, {fname, fname_size}, {ext, ext_size}};
    bool consistent = true;
    for (const auto& o : outputs) {
        // A buffer and its size must both be given or both be absent; a null buffer with a size,
        // or a buffer with size 0, fails with EINVAL.
        consistent = consistent && ((o.buffer == nullptr) == (o.size == 0));
    }
    if (path == nullptr || !consistent) {
        empty_all(outputs);
        errno = EINVAL;
        return EINVAL;
    }
    const std::size_t length = wcslen(path);
    // Drive: a letter-like first character followed by a colon.
    std::size_t pos = 0;
    std::size_t parts[4][2] = {};  // start, length of drive, dir, fname, ext
    // Any character before a colon in the second position is taken as the drive, not only a
    // letter; the drive part is those two characters.
    if (length >= 2 && path[1] == u':') {
        parts[0][1] = 2;
        pos = 2;
    }
    std::size_t last_separator = std::u16string::npos;
    for (std::size_t i = pos; i < length; ++i) {
        if (is_separator(path[i])) {
            last_separator = i;
        }
    }
    // With no separator the name starts right after the drive and the directory part is empty;
    // otherwise the directory keeps its trailing separator.
    const std::size_t name_start = last_separator == std::u16string::npos ? pos : last_separator + 1;
    parts[1][0] = pos;
    parts[1][1] = name_start - pos;
    std::size_t last_dot = std::u16string::npos;
    // Only dots inside the name count, so "a.b\c" has no extension; "x.tar.gz" gives "x.tar" and
    // ".gz", and ".profile" gives an empty name.
    for (std::size_t i = name_start; i < length; ++i) {
        if (path[i] == u'.') {
            last_dot = i;
        }
    }
    const std::size_t name_end = last_dot == std::u16string::npos ? length : last_dot;
    parts[2][0] = name_start;
    parts[2][1] = name_end - name_start;
    parts[3][0] = name_end;
    parts[3][1] = length - name_end;
    for (int i = 0; i < 4; ++i) {
        // Every size is checked before anything is copied, so an output that is too small leaves
        // all the outputs empty; a part needs its length plus one slot.
        if (outputs[i].buffer != nullptr && parts[i][1] >= outputs[i].size) {
            empty_all(outputs);
            errno = ERANGE;
            return ERANGE;
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (outputs[i].buffer != nullptr) {
            std::memcpy(outputs[i].buffer, path + parts[i][0], parts[i][1] * sizeof(char16_t));
            outputs[i].buffer[parts[i][1]] = u'\0';
        }
    }
    return 0;
}

namespace kvwin {

// Only a drive whose first character is an ASCII letter is dropped, then backslashes become
// slashes: "C:\dir\f.txt" gives "/dir/f.txt", and "C:f" gives the relative "f".
std::string to_posix_path(std::u16string_view path)
{
    std::u16string mapped(path);
    if (mapped.size() >= 2 && mapped[1] == u':'
        && ((mapped[0] >= u'A' && mapped[0] <= u'Z') || (mapped[0] >= u'a' && mapped[0] <= u'z'))) {
        mapped.erase(0, 2);
    }
    for (auto& c : mapped) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    return to_utf8(mapped);
}

std::string to_posix_path(const char16_t* path)
{
    // A null path gives an empty string.
    return path == nullptr ? std::string() : to_posix_path(std::u16string_view(path, wcslen(path)));
}

// Only the encoding changes; forward slashes stay as they are.
std::u16string from_posix_path(std::string_view path)
{
    return from_utf8(path);
}

}  // namespace kvwin
