// Windows paths: splitting as the run-time library does, and mapping to POSIX paths.
#pragma once

#include <string>
#include <string_view>

#include "win32/text.h"
#include "win32/types.h"

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// Splits a path into drive ("C:"), directory (up to and including the last \ or /), file
// name and extension (from the last dot of the last component, dot included). Each output
// may be null with size 0. Answers 0, EINVAL (null path, or an output whose pointer and
// size disagree; outputs emptied) or ERANGE (a part does not fit; every output emptied).
KV_API errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, std::size_t drive_size, char16_t* dir,
                             std::size_t dir_size, char16_t* fname, std::size_t fname_size, char16_t* ext,
                             std::size_t ext_size);
template <std::size_t D, std::size_t R, std::size_t F, std::size_t E>
errno_t _wsplitpath_s(const char16_t* path, char16_t (&drive)[D], char16_t (&dir)[R], char16_t (&fname)[F],
                      char16_t (&ext)[E])
{
    return _wsplitpath_s(path, drive, D, dir, R, fname, F, ext, E);
}

namespace kvwin {

// A Windows path as the POSIX file system takes it (UTF-8): every \ becomes /, a leading
// drive letter with its colon ("C:") is dropped.
KV_API std::string to_posix_path(std::u16string_view path);
KV_API std::string to_posix_path(const char16_t* path);  // null gives ""
// A POSIX path (UTF-8) as wide text; separators stay /.
KV_API std::u16string from_posix_path(std::string_view path);

}  // namespace kvwin
