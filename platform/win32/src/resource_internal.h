// Reading resource directories, shared by the module resource calls and the version calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "resformat.h"
#include "win32/types.h"

namespace kvwin::detail {

// Checks the header and that every entry lies inside the directory.
bool valid_directory(const std::uint8_t* data, std::size_t size);
// The entry of that type and id (and language, when given); error gets the reason otherwise.
const resformat::Entry* find_entry(const std::uint8_t* data, std::uint16_t type, std::uint16_t id,
                                   std::optional<std::uint16_t> language, DWORD& error);
std::optional<std::uint16_t> resource_number(LPCWSTR name);

}  // namespace kvwin::detail
