// The host's plotter device base: plotter options, the definition pointer, the error handler
// and the standard answers of slots 16 to 28.
#include "plotcfg/plotter_device_data.h"

#include "plotcfg/plotter_definition.h"

KT_Plotter_Device_Data::KT_Plotter_Device_Data() noexcept
    : KT_Device_Data(), m_plotter_options(), m_plotter_definition(nullptr), m_error_handler(), m_true_bounds(),
      m_viewport_bounds(), m_plot_transparency(false)
{
}

// The definition is the device's business (see the header); the error handler goes with its
// member.
KT_Plotter_Device_Data::~KT_Plotter_Device_Data() = default;

void KT_Plotter_Device_Data::set_plotter_definition(KT_Plotter_Definition* definition)
{
    m_plotter_definition = definition;
}

void KT_Plotter_Device_Data::set_error_handler(KT_Smart_Pointer<KT_Error_Handler> error_handler)
{
    m_error_handler = error_handler;
}

KT_Plotter_Definition* KT_Plotter_Device_Data::get_plotter_definition()
{
    return new KT_Std_Plotter_Definition(m_error_handler);
}

namespace {
// The window the renderer draws into: the current window size, or the device's starting one
// when the current options never set it.
KT_Int_XY window_of(KT_Plotter_Device_Data& device)
{
    const KT_Renderer_Options& current = device.get_current_renderer_options();
    if (current.is_set(KT_Renderer_Options::field_window_size))
        return current.window_size();
    if (const KT_Renderer_Options* start = device.get_renderer_options())
        return start->window_size();
    return current.window_size();
}
}  // namespace

bool KT_Plotter_Device_Data::get_banding_requirements(KT_Int_XY& band_size)
{
    band_size = window_of(*this);
    return false;
}

bool KT_Plotter_Device_Data::get_banding_rectangle(std::int32_t band, KT_Int_Rect& rectangle)
{
    if (band != 0)
        return false;
    rectangle = KT_Int_Rect{KT_Int_XY(0, 0), window_of(*this)};
    return true;
}

bool KT_Plotter_Device_Data::is_preplot_pass()
{
    return false;
}

bool KT_Plotter_Device_Data::can_alpha_blend()
{
    return false;
}

std::int32_t KT_Plotter_Device_Data::truetype_text_info()
{
    return 0;
}

void KT_Plotter_Device_Data::set_true_bounds(const KT_Float_Rect& bounds)
{
    m_true_bounds = bounds;
}

void KT_Plotter_Device_Data::set_current_viewport_bounds(const KT_Float_Rect& bounds)
{
    m_viewport_bounds = bounds;
}

bool KT_Plotter_Device_Data::get_tessellate_text_to_triangles()
{
    return true;
}

void KT_Plotter_Device_Data::set_plot_transparency(bool on)
{
    m_plot_transparency = on;
}

bool KT_Plotter_Device_Data::get_plot_transparency()
{
    return m_plot_transparency;
}
