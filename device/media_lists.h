// The printer's media size lists and their media identifiers.
//
// One list per printer variant and media source. Sizes are dots at 360 dpi. The narrow
// variant (Device_ID 0 or 1, paper up to 24 inches) holds a subset of the wide variant's rows
// (Device_ID 2 or 3, up to 36 inches), in the same order and with the same values. Every list
// ends with the row "UserDefined", whose size comes from the configured paper instead.
//
// The identifiers stand beside the rows: the device finds the row of the host's media size
// name by the identifier the name begins with. They follow the host's media size names of the
// user-interface language (this is the English table), while the row names stay English.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win32/types.h"

inline constexpr std::size_t kMediaNameLength = 60;

struct MediaSizeEntry {
    WCHAR name[kMediaNameLength];
    std::int32_t paper_id;
    std::int32_t width;
    std::int32_t height;
    std::int32_t printable_width;
    std::int32_t printable_height;
};

// Media sources, in the order of the host's source names "P0".."P3".
enum MediaSource : std::int32_t {
    kRollPaper = 0,
    kSaveRollPaper = 1,
    kRollPaperBorderless = 2,
    kManualFeed = 3,
};
inline constexpr int kMediaSourceCount = 4;

// The name and identifier of the last row of every list.
inline constexpr WCHAR kUserDefinedName[] = u"UserDefined";
// A host media size name that begins with this is a user-defined size.
inline constexpr WCHAR kUserSizePrefix[] = u"User-";

// One list with its identifiers; rows.size() == identifiers.size().
struct MediaSizeList {
    std::span<const MediaSizeEntry> rows;
    std::span<const WCHAR* const> identifiers;

    int row_count() const noexcept { return static_cast<int>(rows.size()); }
    int user_defined_row() const noexcept { return row_count() - 1; }
};

// The list of a printer variant and media source, or null when the device id (0..3) or the
// source (0..3) selects none.
const MediaSizeList* SelectMediaSizeList(std::int32_t device_id, std::int32_t media_source) noexcept;

// The row of `list` whose identifier begins `size_name` (case counts; the last matching row
// wins), or -1 when none does. A name that begins with "User-" is looked up as "UserDefined".
int FindMediaSizeRow(const MediaSizeList& list, const WCHAR* size_name) noexcept;
