// Renderer options: fields with set marks, merged field by field.
#include "kavel/renderer_options.h"

namespace {
constexpr std::int32_t k_default_buffer_depth = 32;
constexpr double k_default_pixel_aspect = 1.0;
constexpr float k_default_pattern_scale = 1.0f;
constexpr KT_Bitonal_Format k_default_bitonal_format{KT_Bitonal_Format::bitonal_set_is_light, 1};
}  // namespace

// No field is marked set, so the first merge_under fills every field from the defaults it is
// given.
KT_Renderer_Options::KT_Renderer_Options() noexcept
    : m_buffer_depth(k_default_buffer_depth), m_pixel_aspect(k_default_pixel_aspect), m_window_origin(),
      m_window_size(), m_color_system(color_system_rgb32), m_pattern_scale(k_default_pattern_scale), m_palette(),
      m_bitonal_format(k_default_bitonal_format), m_set_fields(0)
{
}

void KT_Renderer_Options::set_buffer_depth(std::int32_t depth) noexcept
{
    m_buffer_depth = depth;
    // Each setter stores its value and marks its field. Only clear() removes the marks.
    m_set_fields |= field_buffer_depth;
}

void KT_Renderer_Options::set_pixel_aspect(double aspect) noexcept
{
    m_pixel_aspect = aspect;
    m_set_fields |= field_pixel_aspect;
}

void KT_Renderer_Options::set_window_origin(const KT_Int_XY& origin) noexcept
{
    m_window_origin = origin;
    m_set_fields |= field_window_origin;
}

void KT_Renderer_Options::set_window_size(const KT_Int_XY& size) noexcept
{
    m_window_size = size;
    m_set_fields |= field_window_size;
}

void KT_Renderer_Options::set_color_system(std::int32_t color_system) noexcept
{
    m_color_system = color_system;
    m_set_fields |= field_color_system;
}

void KT_Renderer_Options::set_pattern_scale(float scale) noexcept
{
    m_pattern_scale = scale;
    m_set_fields |= field_pattern_scale;
}

void KT_Renderer_Options::set_palette(const KT_Palette& palette) noexcept
{
    // The palette is assigned like any other field; the mark is what makes merge_under keep it.
    m_palette = palette;
    m_set_fields |= field_palette;
}

void KT_Renderer_Options::set_bitonal_format(std::int32_t format) noexcept
{
    // The second member of the format is always 1, whatever the caller had in mind.
    m_bitonal_format = KT_Bitonal_Format{format, 1};
    m_set_fields |= field_bitonal_format;
}

void KT_Renderer_Options::merge_under(const KT_Renderer_Options& defaults) noexcept
{
    // Merging an object under itself would change nothing, so it returns at once.
    if (&defaults == this)
        return;
    // Only unmarked fields take the defaults' values, and their marks stay clear. A later
    // merge_under with other defaults replaces those fields again. For example, if only the buffer
    // depth was set to 8, merging under defaults with a pattern scale of 2 gives depth 8 and scale
    // 2, and only the depth is marked.
    if (!is_set(field_buffer_depth))
        m_buffer_depth = defaults.m_buffer_depth;
    if (!is_set(field_pixel_aspect))
        m_pixel_aspect = defaults.m_pixel_aspect;
    if (!is_set(field_window_origin))
        m_window_origin = defaults.m_window_origin;
    if (!is_set(field_window_size))
        m_window_size = defaults.m_window_size;
    if (!is_set(field_color_system))
        m_color_system = defaults.m_color_system;
    if (!is_set(field_pattern_scale))
        m_pattern_scale = defaults.m_pattern_scale;
    if (!is_set(field_palette))
        m_palette = defaults.m_palette;
    if (!is_set(field_bitonal_format))
        m_bitonal_format = defaults.m_bitonal_format;
}

void KT_Renderer_Options::clear() noexcept
{
    *this = KT_Renderer_Options();
}
