// RASTER_Driver page establishment: resolution, printable area in dots, page raster extents,
// the dot action, the renderer and plotter options and the settings of the resolution in use.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "device/device_errors.h"
#include "device/raster.h"
#include "device/rasterdraw.h"
#include "device/setting_lists.h"
#include "kavel/object_list.h"
#include "plotcfg/exception.h"
#include "plotcfg/plotter_definition.h"
#include "plotdef/mfcdll1.h"

namespace {
constexpr WCHAR k_establish_label[] = u"RASTER_Driver::establish_configuration";

constexpr float kMillimetresPerInch = 25.4f;
// Resolution the bounds are taken at when the media is not measured in millimetres.
constexpr std::int32_t kNominalDpi = 100;
// Largest magnitude RoundHalfUp takes; also the largest page side in dots.
constexpr std::int32_t kRoundLimit = 1 << 30;

[[noreturn]] void throw_establish_error()
{
    throw KT_Error(GetResourceDll(), 101, k_establish_label, u"raster", k_raster_revision);
}

}  // namespace

bool RoundHalfUp(const float& value, std::int32_t& result) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const bool negative = (bits & 0x80000000u) != 0;
    if (exponent <= 125) {
        result = 0;  // magnitude below 0.5, either sign
        return true;
    }
    if (exponent >= 157) {
        // 2^30 or more, infinite, or not a number: the shifts below would leave their range.
        if (std::isnan(value)) {
            result = 0;
        } else {
            result = negative ? -kRoundLimit : kRoundLimit;
        }
        return false;
    }
    const std::uint32_t significand = (bits << 8) | 0x80000000u;
    if (!negative) {
        const std::uint32_t t = significand >> (157 - exponent);
        result = static_cast<std::int32_t>((t + 1) >> 1);
        return true;
    }
    // For a negative value the half goes toward zero: floor(value + 1/2) = -ceil(|value| - 1/2).
    const std::uint32_t n = exponent - 125;
    std::uint32_t t = (significand >> 1) + (0x7FFFFFFFu >> n);
    t >>= (32 - n);
    result = -static_cast<std::int32_t>(t);
    return true;
}

std::int32_t RASTER_Driver::establish_configuration()
{
    KT_Plotter_Definition* definition = m_plotter_definition;
    if (!definition) {
        throw_establish_error();
    }
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition->get_plotter_configuration();
    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = definition->get_plotter_capabilities();
    if (!configuration || !capabilities) {
        throw_establish_error();
    }
    KT_Smart_Pointer<KT_Media_Configuration> media_configuration = configuration->get_media_configuration();
    KT_Smart_Pointer<KT_Media_Capabilities> media_capabilities = capabilities->get_media_capabilities();
    if (!media_configuration || !media_capabilities) {
        throw_establish_error();
    }

    // 1, 2: the configured media size and its description.
    KT_Smart_Pointer<KT_Media_Size> media_size =
        media_capabilities->find_media_size(media_configuration->get_media_size_name());
    if (!media_size) {
        throw_establish_error();
    }
    KT_Smart_Pointer<KT_Media_Description> description =
        find_named_object(media_capabilities->get_media_description_list(), media_size->get_media_description_name());
    if (!description) {
        throw_establish_error();
    }
    m_media_unit = description->get_units();

    // 3: the resolution-and-colour parts.
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> res_color_mem_capabilities =
        capabilities->get_res_color_mem_capabilities();
    if (!res_color_mem_capabilities) {
        throw_establish_error();
    }
    KT_Smart_Pointer<KT_ResColorMem_Configuration> res_color_mem_configuration =
        configuration->get_res_color_mem_configuration();
    if (!res_color_mem_configuration) {
        throw_establish_error();
    }

    // 4: resolution and printable bounds.
    const KT_Media_Bounds bounds = media_configuration->get_printable_bounds();
    float x_min = bounds.x_min;
    float x_max = bounds.x_max;
    float y_min = bounds.y_min;
    float y_max = bounds.y_max;
    std::int32_t dpi = kNominalDpi;
    if (m_media_unit == KT_MEDIA_UNITS_MM) {
        KT_Smart_Pointer<KT_ResColorMem> entry =
            res_color_mem_capabilities->get_res_color_mem(res_color_mem_configuration->get_res_color_mem_index());
        KT_Smart_Pointer<KT_Resolution> resolution = entry
            ? entry->get_resolution(res_color_mem_configuration->get_resolution_index())
            : KT_Smart_Pointer<KT_Resolution>();
        if (!resolution) {
            throw_establish_error();
        }
        const KT_Resolution_XY xy = resolution->get_resolution_xy();
        // A resolution that is no positive number of dots per inch makes no page.
        if (!(xy.x >= 1.0f && xy.x < static_cast<float>(kRoundLimit)) || !(xy.y > 0.0f)) {
            throw_establish_error();
        }
        dpi = static_cast<std::int32_t>(xy.x);  // truncated toward zero
        // Single precision throughout, the quotient rounded to float before the product.
        x_min = static_cast<float>(x_min / kMillimetresPerInch) * xy.x;
        x_max = static_cast<float>(x_max / kMillimetresPerInch) * xy.x;
        y_min = static_cast<float>(y_min / kMillimetresPerInch) * xy.y;
        y_max = static_cast<float>(y_max / kMillimetresPerInch) * xy.y;
    }

    // 5: whole dots, each bound rounded on its own.
    std::int32_t ix0 = 0;
    std::int32_t ix1 = 0;
    std::int32_t iy0 = 0;
    std::int32_t iy1 = 0;
    if (!RoundHalfUp(x_min, ix0) || !RoundHalfUp(x_max, ix1) || !RoundHalfUp(y_min, iy0) || !RoundHalfUp(y_max, iy1)) {
        throw_establish_error();
    }
    std::int64_t width = static_cast<std::int64_t>(ix1) - ix0;
    std::int64_t height = static_cast<std::int64_t>(iy1) - iy0;
    if (m_media_unit == KT_MEDIA_UNITS_MM) {
        --width;
        --height;
    }
    // Reversed bounds, or a page no raster could hold.
    if (width < 0 || height < 0 || width > kRoundLimit || height > kRoundLimit) {
        throw_establish_error();
    }

    m_dpi = dpi;
    m_page_x_min = x_min;
    m_page_x_max = x_max;
    m_page_y_min = y_min;
    m_page_y_max = y_max;

    // 6: extents of the page raster.
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    m_band_width = w + 1;
    m_origin_x = 0;
    m_origin_y = 0;
    m_max_x = w + 10;
    m_max_y = h + 1;

    // 7: above 400 dpi a dot covers more than one pixel.
    if (m_dpi <= 400) {
        set_action(kActionDot, raster_plotter_draw_dci_dot, nullptr);
    } else {
        set_action(kActionDot, raster_plotter_draw_over400dpi_dci_dot, nullptr);
    }

    // 8: renderer and plotter options.
    m_current_renderer_options.set_pattern_scale(static_cast<float>(m_dpi) * 0.5f);
    m_plotter_options.set_fat_dots_as_squares(false);
    m_current_renderer_options.set_color_system(m_color_system);
    m_current_renderer_options.set_window_size(KT_Int_XY(m_max_x, m_max_y));

    // 9: a set bit is dark on a coloured background, light on a black one.
    if (m_color_system == kColorSystemBitonal) {
        m_current_renderer_options.set_bitonal_format((m_back_color & 0xFFFFFFu) != 0 ? 3 : 1);
    }

    // 10: the settings of the resolution in use.
    const bool use_720 = ResolutionSuffix(m_dpi) == ResolutionSet::Dpi720;
    m_gamma_mode = use_720 ? m_gamma_mode_720 : m_gamma_mode_360;
    m_both_side_process = use_720 ? m_both_side_process_720 : m_both_side_process_360;
    m_vacuum_index = use_720 ? m_vacuum_index_720 : m_vacuum_index_360;
    m_feed_offset = use_720 ? m_feed_offset_720 : m_feed_offset_360;
    m_path_delay_time = use_720 ? m_path_delay_time_720 : m_path_delay_time_360;
    m_paper_thick = use_720 ? m_paper_thick_720 : m_paper_thick_360;
    m_ink_density = use_720 ? m_ink_density_720 : m_ink_density_360;
    m_platen_gap_mode = use_720 ? m_platen_gap_mode_720 : m_platen_gap_mode_360;
    m_roll_tension_mode = use_720 ? m_roll_tension_mode_720 : m_roll_tension_mode_360;
    m_mono_gamma_mode = use_720 ? m_mono_gamma_mode_720 : m_mono_gamma_mode_360;
    return 0;
}
