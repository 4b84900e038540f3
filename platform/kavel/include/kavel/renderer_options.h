// The renderer's options: what a device tells the renderer about the picture it wants --
// buffer depth, pixel aspect, the window it draws into, the colour system, the pattern scale,
// the palette and the layout of bitonal rows.
//
// A device keeps two sets (KT_Device_Data): the initial options it starts with and the
// current options it changes while it settles its configuration. Every setter marks its field
// as set; merge_under() lets the fields a set never touched come from another set, which is
// how the renderer arrives at the options it draws with (the current ones over the initial
// ones, KT_Device_Data::optimize_current_renderer_options).
#pragma once

#include <cstdint>

#include "kavel/palette.h"
#include "win32/types.h"

// A pair of integers: a point or a size in device units.
struct KT_Int_XY {
    std::int32_t x;
    std::int32_t y;

    constexpr KT_Int_XY() noexcept : x(0), y(0) {}
    constexpr KT_Int_XY(std::int32_t x_value, std::int32_t y_value) noexcept : x(x_value), y(y_value) {}
    constexpr bool operator==(const KT_Int_XY& other) const noexcept { return x == other.x && y == other.y; }
};

// A pair of floats.
struct KT_Float_XY {
    float x;
    float y;

    constexpr KT_Float_XY() noexcept : x(0.0f), y(0.0f) {}
    constexpr KT_Float_XY(float x_value, float y_value) noexcept : x(x_value), y(y_value) {}
    constexpr bool operator==(const KT_Float_XY& other) const noexcept { return x == other.x && y == other.y; }
};

// A rectangle by its two corners, both inclusive.
struct KT_Int_Rect {
    KT_Int_XY min;
    KT_Int_XY max;

    constexpr bool operator==(const KT_Int_Rect& other) const noexcept { return min == other.min && max == other.max; }
};

struct KT_Float_Rect {
    KT_Float_XY min;
    KT_Float_XY max;

    constexpr bool operator==(const KT_Float_Rect& other) const noexcept
    {
        return min == other.min && max == other.max;
    }
};

// How the bits of a bitonal row are read. The first word is the format code; rows are packed
// most significant bit first (the leftmost pixel), padded to the row stride.
//   1 (bitonal_set_is_light): a set bit is a drawn, light pixel on a black background;
//   3 (bitonal_set_is_dark):  a set bit is a drawn, black pixel on a light background.
// 0 means no bitonal rows are produced.
struct KT_Bitonal_Format {
    static constexpr std::int32_t bitonal_none = 0;
    static constexpr std::int32_t bitonal_set_is_light = 1;
    static constexpr std::int32_t bitonal_set_is_dark = 3;

    std::int32_t format;
    std::int32_t bits_per_pixel;  // always 1

    constexpr bool operator==(const KT_Bitonal_Format& other) const noexcept
    {
        return format == other.format && bits_per_pixel == other.bits_per_pixel;
    }
};

class KV_API KT_Renderer_Options {
public:
    // Colour systems the renderer draws in.
    static constexpr std::int32_t color_system_index8 = 0;   // 8-bit palette indices
    static constexpr std::int32_t color_system_rgb32 = 1;    // 32-bit colours
    static constexpr std::int32_t color_system_bitonal = 2;  // 1 bit per pixel

    // One bit per field, for is_set().
    enum Field : std::uint32_t {
        field_buffer_depth = 1u << 0,
        field_pixel_aspect = 1u << 1,
        field_window_origin = 1u << 2,
        field_window_size = 1u << 3,
        field_color_system = 1u << 4,
        field_pattern_scale = 1u << 5,
        field_palette = 1u << 6,
        field_bitonal_format = 1u << 7,
    };

    // Defaults of a new set (no field set): buffer depth 32, pixel aspect 1.0, window origin
    // (0, 0), window size (0, 0), colour system 1 (RGB), pattern scale 1.0, an empty palette,
    // bitonal format {1, 1}.
    KT_Renderer_Options() noexcept;
    // Copies share the palette data.
    KT_Renderer_Options(const KT_Renderer_Options& other) noexcept = default;
    KT_Renderer_Options& operator=(const KT_Renderer_Options& other) noexcept = default;
    ~KT_Renderer_Options() = default;

    // Bits per pixel of the drawing buffer.
    void set_buffer_depth(std::int32_t depth) noexcept;
    std::int32_t buffer_depth() const noexcept { return m_buffer_depth; }

    // Width of a pixel over its height.
    void set_pixel_aspect(double aspect) noexcept;
    double pixel_aspect() const noexcept { return m_pixel_aspect; }

    void set_window_origin(const KT_Int_XY& origin) noexcept;
    const KT_Int_XY& window_origin() const noexcept { return m_window_origin; }

    // Largest x and y the renderer draws to.
    void set_window_size(const KT_Int_XY& size) noexcept;
    const KT_Int_XY& window_size() const noexcept { return m_window_size; }

    void set_color_system(std::int32_t color_system) noexcept;
    std::int32_t color_system() const noexcept { return m_color_system; }

    // Scale of fill patterns (device units per pattern unit).
    void set_pattern_scale(float scale) noexcept;
    float pattern_scale() const noexcept { return m_pattern_scale; }

    // Keeps a palette that shares the data of `palette`.
    void set_palette(const KT_Palette& palette) noexcept;
    const KT_Palette& palette() const noexcept { return m_palette; }

    // Sets the format code; the bits per pixel stay 1.
    void set_bitonal_format(std::int32_t format) noexcept;
    const KT_Bitonal_Format& bitonal_format() const noexcept { return m_bitonal_format; }

    // Whether a field (a Field bit) was set since construction or clear().
    bool is_set(std::uint32_t field) const noexcept { return (m_set_fields & field) == field; }
    std::uint32_t get_set_fields() const noexcept { return m_set_fields; }

    // Every field that this set has not set takes the value of `defaults` (set or not); the
    // set marks stay as they were.
    void merge_under(const KT_Renderer_Options& defaults) noexcept;

    // Back to the defaults of a new set, nothing set.
    void clear() noexcept;

private:
    std::int32_t m_buffer_depth;
    double m_pixel_aspect;
    KT_Int_XY m_window_origin;
    KT_Int_XY m_window_size;
    std::int32_t m_color_system;
    float m_pattern_scale;
    KT_Palette m_palette;
    KT_Bitonal_Format m_bitonal_format;
    std::uint32_t m_set_fields;
};
