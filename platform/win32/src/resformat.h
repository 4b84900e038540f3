// The binary form of a module's resource directory, shared by the resource compiler and the
// resource calls. Little-endian, offsets from the start of the directory, no pointers:
//
//   header   magic "KVRS", u32 format version (1), u32 total size in bytes, u32 entry count
//   entries  count x { u16 type, u16 id, u16 language, u16 reserved, u32 offset, u32 size },
//            sorted by type, id, language
//   data     each resource at a 4-byte aligned offset
//
// Resource data use the documented Windows layouts: a string table block holds 16 strings
// as (u16 length, UTF-16 characters) for ids (block - 1) * 16 .. + 15; dialogs are
// DLGTEMPLATE; bitmaps are a BMP file without its 14-byte file header; version
// information is a VS_VERSIONINFO tree.
#pragma once

#include <cstdint>

namespace kvwin::resformat {

inline constexpr char kMagic[4] = {'K', 'V', 'R', 'S'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kHeaderSize = 16;
inline constexpr std::uint32_t kEntrySize = 16;

inline constexpr std::uint16_t kTypeBitmap = 2;
inline constexpr std::uint16_t kTypeDialog = 5;
inline constexpr std::uint16_t kTypeString = 6;
inline constexpr std::uint16_t kTypeVersion = 16;

struct Entry {
    std::uint16_t type;
    std::uint16_t id;
    std::uint16_t language;
    std::uint16_t reserved;
    std::uint32_t offset;
    std::uint32_t size;
};
static_assert(sizeof(Entry) == kEntrySize);

// The section and the exported object that hold a module's directory.
inline constexpr const char* kSectionName = "kvrsrc";
inline constexpr const char* kSymbolName = "KvResourceDirectory";

}  // namespace kvwin::resformat
