// KT_RASTER_Plotter_Configuration: fills every part with an empty host object made by a
// temporary class factory.
#include "plotdef/rasterplcfg.h"

#include "kavel/smart_pointer.h"
#include "plotcfg/exception.h"
#include "plotdef/mfcdll1.h"
#include "plotdef/rasterpldef.h"

namespace {

constexpr WCHAR k_revision[] = u"$Workfile: rasterplcfg $ $Revision: 5 $";
constexpr WCHAR k_file_location[] = u"rasterplcfg";
constexpr WCHAR k_constructor_label[] = u"KT_RASTER_Plotter_Configuration::KT_RASTER_Plotter_Configuration";

[[noreturn]] void throw_missing(const WCHAR* location, const WCHAR* detail)
{
    KT_Error error(GetResourceDll(), 100, location, detail, k_revision);
    throw error;
}

}  // namespace

KT_RASTER_Plotter_Configuration::KT_RASTER_Plotter_Configuration() : KT_Std_Plotter_Configuration()
{
    // The missing factory names the source file, the missing parts the constructor.
    KT_Owning_Pointer<KT_RASTER_Plotter_Class_Factory> pCF(new KT_RASTER_Plotter_Class_Factory());
    if (!pCF)
        throw_missing(k_file_location, u"pCF");

    // In this order; nothing is made after the first part that is missing, and the holders
    // free the parts last-made first on every way out.
    KT_Owning_Pointer<KT_Media_Configuration> pMediaCfg(pCF->KD_Create_Media_Configuration());
    if (!pMediaCfg)
        throw_missing(k_constructor_label, u"pMediaCfg");
    KT_Owning_Pointer<KT_Plotter_IO_Configuration> pIOCfg(pCF->KD_Create_Plotter_IO_Configuration());
    if (!pIOCfg)
        throw_missing(k_constructor_label, u"pIOCfg");
    KT_Owning_Pointer<KT_Pen_Configuration> pPhysPenCfg(pCF->KD_Create_Pen_Configuration());
    if (!pPhysPenCfg)
        throw_missing(k_constructor_label, u"pPhysPenCfg");
    KT_Owning_Pointer<KT_ResColorMem_Configuration> pRCMCfg(pCF->KD_Create_ResColorMem_Configuration());
    if (!pRCMCfg)
        throw_missing(k_constructor_label, u"pRCMCfg");
    KT_Owning_Pointer<KT_InitTerm_Configuration> pInitTermCfg(pCF->KD_Create_InitTerm_Configuration());
    if (!pInitTermCfg)
        throw_missing(k_constructor_label, u"pInitTermCfg");
    KT_Owning_Pointer<KT_Custom_Configurations> pCustomCfg(pCF->KD_Create_Custom_Configurations());
    if (!pCustomCfg)
        throw_missing(k_constructor_label, u"pCustomCfg");

    // The standard class's own setters, not the virtual ones: each keeps a copy, so the
    // holders still free what was made here.
    try {
        KT_Std_Plotter_Configuration::set_media_configuration(pMediaCfg.get());
        KT_Std_Plotter_Configuration::set_io_configuration(pIOCfg.get());
        KT_Std_Plotter_Configuration::set_phys_pen_configuration(pPhysPenCfg.get());
        KT_Std_Plotter_Configuration::set_res_color_mem_configuration(pRCMCfg.get());
        KT_Std_Plotter_Configuration::set_init_term_configuration(pInitTermCfg.get());
        KT_Std_Plotter_Configuration::set_custom_configuration(pCustomCfg.get());
    } catch (KT_Exception& error) {
        error.push_trace(k_constructor_label);
        throw;
    }
}

KT_RASTER_Plotter_Configuration::~KT_RASTER_Plotter_Configuration() = default;
