// The points the renderer's drawing actions take.
//
// Device coordinates are whole pixels: x from 0 (left) rightwards, y from 0 (bottom) upwards.
// A KT_DCI_Point is a point in device coordinates; a KT_Point is a point in floats, used for
// clip tests (a pixel's device coordinates converted to floats) and by the actions that take
// floating-point positions.
#pragma once

#include <cstdint>

struct KT_DCI_Point {
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
};

struct KT_Point {
    float x;
    float y;
    float z;
};

static_assert(sizeof(KT_DCI_Point) == 12, "three 32-bit integers");
static_assert(sizeof(KT_Point) == 12, "three floats");
