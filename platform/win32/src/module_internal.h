// What the resource and module code share about loaded modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "win32/types.h"

namespace kvwin::detail {

struct ModuleInfo {
    HMODULE base = nullptr;   // where the ELF header is mapped
    std::uintptr_t bias = 0;  // added to the file's virtual addresses
    std::string path;         // canonical POSIX path of the module file
};

// A module mapped into the process (null: the running program); nothing when unknown.
std::optional<ModuleInfo> find_module(HMODULE module);

// The resource directory of a loaded module, in its memory; null when it has none.
const std::uint8_t* resource_directory(HMODULE module, std::size_t& size);
// Drops what is known about a module that is being unloaded.
void forget_resources(HMODULE module);

}  // namespace kvwin::detail
