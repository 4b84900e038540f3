// KT_Plotter_Options: the options a plotter device gives the renderer beyond the renderer
// options. A new set draws fat dots (dots wider than one device unit) as squares.
#pragma once

#include "win32/types.h"

class KV_API KT_Plotter_Options {
public:
    KT_Plotter_Options() noexcept : m_fat_dots_as_squares(true) {}

    // true: a fat dot is drawn as a filled square; false: as a filled circle.
    void set_fat_dots_as_squares(bool on) noexcept { m_fat_dots_as_squares = on; }
    bool fat_dots_as_squares() const noexcept { return m_fat_dots_as_squares; }

private:
    bool m_fat_dots_as_squares;
};
