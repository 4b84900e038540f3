// KT_RASTER_Plotter_Capabilities: fills every part with an empty host object made by a
// temporary class factory.
#include "plotdef/rasterplcaps.h"

#include "kavel/smart_pointer.h"
#include "plotcfg/exception.h"
#include "plotdef/mfcdll1.h"
#include "plotdef/rasterpldef.h"

namespace {

constexpr WCHAR k_revision[] = u"$Workfile: rasterplcaps $ $Revision: 5 $";
constexpr WCHAR k_constructor_label[] = u"KT_RASTER_Plotter_Capabilities::KT_RASTER_Plotter_Capabilities";

[[noreturn]] void throw_missing(const WCHAR* detail)
{
    KT_Error error(GetResourceDll(), 100, k_constructor_label, detail, k_revision);
    throw error;
}

}  // namespace

KT_RASTER_Plotter_Capabilities::KT_RASTER_Plotter_Capabilities() : KT_Std_Plotter_Capabilities()
{
    KT_Owning_Pointer<KT_RASTER_Plotter_Class_Factory> pCF(new KT_RASTER_Plotter_Class_Factory());
    if (!pCF)
        throw_missing(u"pCF");

    // In this order; nothing is made after the first part that is missing, and the holders
    // free the parts last-made first on every way out.
    KT_Owning_Pointer<KT_Media_Capabilities> pMediaCaps(pCF->KD_Create_Media_Capabilities());
    if (!pMediaCaps)
        throw_missing(u"pMediaCaps");
    KT_Owning_Pointer<KT_Plotter_IO_Capabilities> pIOCaps(pCF->KD_Create_Plotter_IO_Capabilities());
    if (!pIOCaps)
        throw_missing(u"pIOCaps");
    KT_Owning_Pointer<KT_Pen_Capabilities> pPhysPenCaps(pCF->KD_Create_Pen_Capabilities());
    if (!pPhysPenCaps)
        throw_missing(u"pPhysPenCaps");
    KT_Owning_Pointer<KT_Raster_Capabilities> pRasterCaps(pCF->KD_Create_Raster_Capabilities());
    if (!pRasterCaps)
        throw_missing(u"pRasterCaps");
    KT_Owning_Pointer<KT_Linetype_Capabilities> pLinetypeCaps(pCF->KD_Create_Linetype_Capabilities());
    if (!pLinetypeCaps)
        throw_missing(u"pLinetypeCaps");
    KT_Owning_Pointer<KT_ResColorMem_Capabilities> pRCMCaps(pCF->KD_Create_ResColorMem_Capabilities());
    if (!pRCMCaps)
        throw_missing(u"pRCMCaps");
    KT_Owning_Pointer<KT_InitTerm_Capabilities> pInitTermCaps(pCF->KD_Create_InitTerm_Capabilities());
    if (!pInitTermCaps)
        throw_missing(u"pInitTermCaps");
    KT_Owning_Pointer<KT_Custom_Capabilities> pCustomCaps(pCF->KD_Create_Custom_Capabilities());
    if (!pCustomCaps)
        throw_missing(u"pCustomCaps");

    // The standard class's own setters, not the virtual ones: each keeps a copy, so the
    // holders still free what was made here.
    try {
        KT_Std_Plotter_Capabilities::set_media_capabilities(pMediaCaps.get());
        KT_Std_Plotter_Capabilities::set_io_capabilities(pIOCaps.get());
        KT_Std_Plotter_Capabilities::set_phys_pen_capabilities(pPhysPenCaps.get());
        KT_Std_Plotter_Capabilities::set_raster_capabilities(pRasterCaps.get());
        KT_Std_Plotter_Capabilities::set_linetype_capabilities(pLinetypeCaps.get());
        KT_Std_Plotter_Capabilities::set_res_color_mem_capabilities(pRCMCaps.get());
        KT_Std_Plotter_Capabilities::set_init_term_capabilities(pInitTermCaps.get());
        KT_Std_Plotter_Capabilities::set_custom_capabilities(pCustomCaps.get());
    } catch (KT_Exception& error) {
        error.push_trace(k_constructor_label);
        throw;
    }
}

KT_RASTER_Plotter_Capabilities::~KT_RASTER_Plotter_Capabilities() = default;
