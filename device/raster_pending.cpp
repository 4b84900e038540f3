// The picture operations and print-command records of the page output. The page output
// (picture start, records, band output, copy replay) arrives in its own stage; until then the
// device cannot start a page, and says so instead of pretending to print.
#include "device/raster.h"
#include "device/rasterdraw.h"

#include "plotcfg/exception.h"
#include "plotdef/mfcdll1.h"

namespace {
constexpr WCHAR k_revision[] = u"$Workfile: raster $ $Revision: 37 $";
constexpr WCHAR k_begin_picture_label[] = u"RASTER_Driver::begin_picture";
}  // namespace

void RASTER_Driver::begin_picture(KT_Document_Info* /*document*/)
{
    throw KT_Error(GetResourceDll(), 103, k_begin_picture_label, u"page output", k_revision);
}

void RASTER_Driver::end_picture() {}

std::int32_t RASTER_Driver::write_output(const void* /*data*/, std::int32_t /*length*/)
{
    return 0;
}

void RASTER_Driver::fill_setup_record(JobSetupRecord* /*record*/) {}

void RASTER_Driver::fill_quality_record(QualityRecord* /*record*/) {}

void RASTER_Driver::fill_identity_record(JobIdentityRecord* /*record*/) {}

ModuleRecord* RASTER_Driver::fill_module_record(ModuleRecord* record)
{
    return record;
}

void RASTER_Driver::fill_color_record(ColorRecord* /*record*/) {}

// Stand-ins for the drawing actions until the drawing stage (rasterdraw.cpp) is built in. They
// are weak: the real actions replace them at link time. Each registers its device, as every
// action does first, and draws nothing; no page can be started meanwhile anyway.
namespace {
void register_device(KT_Renderer_Data* device)
{
    if (auto* driver = static_cast<RASTER_Driver*>(device)) {
        driver->set_current_driver(driver);
    }
}
}  // namespace

#define KV_WEAK __attribute__((weak))

KV_WEAK void raster_plotter_draw_dci_polytriangle(KT_Renderer_Data* device, const KT_Rendition*, std::int32_t,
                                                  const KT_DCI_Point*)
{
    register_device(device);
}

KV_WEAK void raster_plotter_draw_dci_dot(KT_Renderer_Data* device, const KT_Rendition*, const KT_DCI_Point*,
                                         const std::uint32_t*)
{
    register_device(device);
}

KV_WEAK void raster_plotter_draw_over400dpi_dci_dot(KT_Renderer_Data* device, const KT_Rendition*,
                                                    const KT_DCI_Point*, const std::uint32_t*)
{
    register_device(device);
}

KV_WEAK void raster_plotter_draw_dc_image(KT_Renderer_Data* device, const KT_Rendition*, const KT_Point*,
                                          const KT_Shared_Image*)
{
    register_device(device);
}

KV_WEAK void raster_plotter_draw_dci_image(KT_Renderer_Data* device, const KT_Rendition*, const KT_DCI_Point*,
                                           const KT_Shared_Image*)
{
    register_device(device);
}

KV_WEAK void raster_plotter_draw_index8_image(KT_Renderer_Data* device, const KT_Rendition*, const KT_DCI_Point*,
                                              const KT_DCI_Point*, std::int32_t, const std::uint8_t*)
{
    register_device(device);
}

KV_WEAK void raster_plotter_draw_rgb32_image(KT_Renderer_Data* device, const KT_Rendition*, const KT_DCI_Point*,
                                             const KT_DCI_Point*, std::int32_t, const std::uint8_t*)
{
    register_device(device);
}

KV_WEAK void raster_plotter_draw_dci_bitonal_image(KT_Renderer_Data* device, const KT_Rendition*,
                                                   const KT_DCI_Point*, const KT_DCI_Point*, std::int32_t,
                                                   const std::uint8_t*, const KT_Bitonal_Format*)
{
    register_device(device);
}

KV_WEAK void raster_plotter_clear_drawing_buffer(KT_Renderer_Data* device)
{
    register_device(device);
}
