// The host's 256 index colours as COLORREF values (red in the low byte), by colour number.
#pragma once

#include <array>

#include <windows.h>

namespace colorpicker {

constexpr int kIndexColorCount = 256;

const std::array<COLORREF, kIndexColorCount>& index_colors();

}  // namespace colorpicker
