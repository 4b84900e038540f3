// 8-bit Windows text and paths as the module receives them, mapped to the POSIX side.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pnk {

// UTF-8 form of code page 1252 text (the five bytes that code page 1252 leaves undefined
// become U+FFFD).
std::string cp1252_to_utf8(std::string_view text);

// A NUL-terminated 8-bit text of at most `limit` bytes before its terminator; nullopt when
// the pointer is null or no terminator lies within limit + 1 bytes.
std::optional<std::string_view> bounded_text(const char* text, std::size_t limit);

// The POSIX path of a Windows-style 8-bit path: code page 1252 to UTF-8, every backslash a
// slash, a leading drive letter ("C:") dropped. The same mapping as the platform's file calls.
std::string to_posix_path(std::string_view windows_path);

// Folder part of a Windows-style path, up to and including its last separator ('\' or '/').
std::string_view folder_part(std::string_view path);
// Last path component (after the last separator).
std::string_view file_part(std::string_view path);
// ASCII case-insensitive equality, as Windows compares file names.
bool equal_ignoring_case(std::string_view a, std::string_view b);

bool is_regular_file(const std::string& posix_path);
bool is_directory(const std::string& posix_path);

}  // namespace pnk
