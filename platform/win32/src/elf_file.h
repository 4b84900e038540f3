// Reading a module file as data: its ELF header and the resource section, without loading it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvwin::detail {

struct SectionInfo {
    std::uint64_t address = 0;  // virtual address in the module
    std::uint64_t offset = 0;   // offset in the file
    std::uint64_t size = 0;
};

// The section of that name in a 64- or 32-bit ELF file; nothing when the file cannot be read,
// is not ELF, or has no such section.
std::optional<SectionInfo> find_elf_section(const std::string& path, const char* name);

// The bytes of a section read from the file.
std::optional<std::vector<std::uint8_t>> read_elf_section(const std::string& path, const char* name);

// The name of the section that holds the resource directory.
inline constexpr const char* kResourceSection = "kvrsrc";

}  // namespace kvwin::detail
