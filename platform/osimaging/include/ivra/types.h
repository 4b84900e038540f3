// Basic value types of the imaging library: sizes, points and palette colours.
#pragma once

#include <cstddef>
#include <cstdint>

// Symbols of libosimaging.so that its users may call.
#define IVRA_API __attribute__((visibility("default")))

namespace Ivra {

// An extent in pixels. Aggregate, so both Size{w, h} and Size(w, h) work.
struct Size {
    int width = 0;
    int height = 0;
};

// A pixel position; x grows to the right, y downwards (row 0 is the top row).
struct Point {
    int x = 0;
    int y = 0;
};

// One palette entry, four bytes in memory: red, green, blue, alpha.
struct RgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
};
static_assert(sizeof(RgbColor) == 4, "a palette entry is four bytes");
static_assert(offsetof(RgbColor, red) == 0 && offsetof(RgbColor, green) == 1 && offsetof(RgbColor, blue) == 2
                  && offsetof(RgbColor, alpha) == 3,
              "palette entries are red, green, blue, alpha in memory");

}  // namespace Ivra
