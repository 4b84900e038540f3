// RASTER_Driver: construction, destruction, the export, the error handler and plotter output,
// the caller's plotter definition and the small operations.
#include "device/device_errors.h"
#include "device/raster.h"

#include "device/rasterdraw.h"
#include "kavel/object.h"
#include "plotcfg/class_factory.h"
#include "plotcfg/exception.h"
#include "plotdef/mfcdll1.h"
#include "plotdef/rasterpldef.h"

namespace {
constexpr WCHAR k_file_location[] = u"raster";
constexpr WCHAR k_get_plotter_definition_label[] = u"RASTER_Driver::get_plotter_definition";
}  // namespace

RASTER_Driver* g_current_driver = nullptr;
WCHAR g_print_module_folder[kPrintModuleFolderLength] = {};
std::int32_t g_page_color_table[256][3] = {};

RASTER_Driver::RASTER_Driver()
{
    // The renderer may draw anywhere until establish_configuration gives the page size.
    m_initial_renderer_options.set_buffer_depth(8);
    m_initial_renderer_options.set_pixel_aspect(1.0);
    m_initial_renderer_options.set_window_origin(KT_Int_XY(0, 0));
    m_initial_renderer_options.set_window_size(KT_Int_XY(32767, 32767));

    // Everything the device draws goes through its own actions.
    set_standard_actions(false);
    set_action(kActionPolytriangle, raster_plotter_draw_dci_polytriangle, nullptr);
    set_action(kActionDot, raster_plotter_draw_dci_dot, nullptr);
    set_action(kActionDcImage, raster_plotter_draw_dc_image, nullptr);
    set_action(kActionDciImage, raster_plotter_draw_dci_image, nullptr);
    set_action(kActionClear, raster_plotter_clear_drawing_buffer, nullptr);
}

RASTER_Driver::~RASTER_Driver()
{
    delete m_plotter_definition;
    m_plotter_definition = nullptr;
    if (g_current_driver == this) {
        // The printer-data callback must never reach a deleted device.
        g_current_driver = nullptr;
    }
}

KT_Plotter_Device_Data* KD_Create_Plotter_Device()
{
    return new RASTER_Driver();
}

std::int32_t RASTER_Driver::query_reserved()
{
    return 0;
}

KT_Renderer_Options* RASTER_Driver::get_renderer_options()
{
    return &m_initial_renderer_options;
}

KT_Renderer_Options* RASTER_Driver::get_initial_renderer_options()
{
    return &m_initial_renderer_options;
}

KT_Option_Table* RASTER_Driver::get_device_options()
{
    return &m_device_options;
}

void RASTER_Driver::update(std::int32_t /*reason*/) {}

void RASTER_Driver::notify_reserved() {}

void RASTER_Driver::set_error_handler(KT_Smart_Pointer<KT_Error_Handler> error_handler)
{
    m_error_handler = error_handler;

    KT_Owning_Pointer<KT_Std_Plotter_Class_Factory> factory(new KT_Std_Plotter_Class_Factory());
    if (!factory) {
        throw KT_Error(GetResourceDll(), 100, k_file_location, u"pCF", k_raster_revision);
    }
    m_plotter_io = factory->KD_Create_Plotter_IO(m_error_handler);
    if (!m_plotter_io) {
        throw KT_Error(GetResourceDll(), 100, k_file_location, u"m_plotter_io", k_raster_revision);
    }
}

KT_Plotter_Definition* RASTER_Driver::get_plotter_definition()
{
    // A fresh definition from the DRC file alone, not a copy of the device's own one.
    KT_Plotter_Definition* definition = new KT_RASTER_Plotter_Definition(m_error_handler);
    if (!definition) {
        throw KT_Error(GetResourceDll(), 101, k_get_plotter_definition_label, u"raster", k_raster_revision);
    }
    return definition;
}

std::int32_t RASTER_Driver::abort_requested()
{
    if (m_plot_status && m_plot_status->request(KT_Plot_Status::request_query_cancel) != 0) {
        return 1;
    }
    return 0;
}

void RASTER_Driver::set_current_driver(RASTER_Driver* driver)
{
    g_current_driver = driver;
}
