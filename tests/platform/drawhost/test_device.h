// A small device for the drawing tests: a KT_Device_Data whose actions write into a grid of
// pixels (one 32-bit value and a write count per pixel) and record every call they receive.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "kavel/device_data.h"
#include "kavel/draw_actions.h"
#include "kavel/rendition.h"

struct Action_Call {
    int action;
    KT_DCI_Point start;
    KT_DCI_Point end;
    std::int32_t stride;
};

using Pixel_Set = std::set<std::pair<int, int>>;  // {x, y} in device coordinates

class Test_Device : public KT_Device_Data {
public:
    // Row forms the device installs besides its dot action (87) and clear (114).
    enum class Rows { none, index8, rgb32, bitonal };

    // A device whose window is 0..max_x, 0..max_y, in `color_system` (0, 1 or 2), with the
    // row-image action of that system installed unless `rows` says otherwise, and the
    // bitonal format `bitonal_format`.
    Test_Device(int max_x, int max_y, std::int32_t color_system, Rows rows, std::int32_t bitonal_format = 3);
    static Rows rows_of(std::int32_t color_system);

    // Installs the polytriangle action 13 (as a raster device does: clipped or fill mode 64 to
    // the standard routine, else KD_Fill_2DI_Polygon per triangle) or the image action 91.
    void install_polytriangle();
    void install_dci_image();
    // The palette of the current renderer options, or of the initial ones.
    void set_palette(const std::vector<std::uint32_t>& colors, bool initial = false);
    // The window of the initial options only (the current options' window not set).
    void move_window_to_initial();

    int max_x() const { return m_max_x; }
    int max_y() const { return m_max_y; }
    bool in_grid(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x <= m_max_x && y <= m_max_y; }
    std::uint32_t value(int x, int y) const { return m_values[index(x, y)]; }
    int writes(int x, int y) const { return m_writes[index(x, y)]; }
    // Pixels written at least once, and the largest write count of any pixel.
    Pixel_Set written() const;
    int most_writes() const;
    int outside_writes() const { return m_outside; }
    const std::vector<Action_Call>& calls() const { return m_calls; }
    int count_calls(int action) const;
    void reset();

    // Writes a pixel (counts it; outside the grid only counts an outside write).
    void put(std::int64_t x, std::int64_t y, std::uint32_t v);

    std::vector<Action_Call> m_calls;
    int m_polytriangle_weight_seen = 0;

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * (m_max_x + 1) + x; }

    int m_max_x;
    int m_max_y;
    std::vector<std::uint32_t> m_values;
    std::vector<int> m_writes;
    int m_outside = 0;
};

// Brute-force coverage of one triangle by the top-left rule, from edge functions (an
// independent statement of the rule the fill follows): pixel (x, y) inside a counter-clockwise
// triangle when every edge function is > 0, or = 0 on a left edge (going down) or a top edge
// (horizontal, going left).
Pixel_Set reference_triangle(KT_DCI_Point a, KT_DCI_Point b, KT_DCI_Point c);
