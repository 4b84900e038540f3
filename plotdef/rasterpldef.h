// The driver's class factory, plotter definition and DRC capabilities loader: what the host
// binds by name when it loads the driver.
//
// The host creates KT_RASTER_Plotter_Class_Factory through its exported constructor and asks it
// for the plotter definition, capabilities, configuration and capabilities loader; every other
// creator stays the host's standard one. The definition reads family and model from the DRC
// file in the driver's language folder and starts with empty capabilities and configuration,
// which the loader then fills from the same file.
//
// Members marked KD_EXPORT are the driver module's exports (plotdef/exports.map lists them by
// their C++ names); everything else stays inside the module.
#pragma once

#include "kavel/palette.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "plotcfg/plotcfg.h"
#include "pmutil/drc_caps_loader.h"
#include "win32/types.h"

#define KD_EXPORT __attribute__((visibility("default")))

class KT_RASTER_Plotter_Class_Factory : public KT_Std_Plotter_Class_Factory {
public:
    KD_EXPORT KT_RASTER_Plotter_Class_Factory() noexcept;
    KD_EXPORT ~KT_RASTER_Plotter_Class_Factory() override;

    // A new RASTER_DRC_Caps_Loader holding the error handler; null when the host allocator
    // answers null.
    KD_EXPORT KT_Caps_Loader* KD_Create_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler> error_handler) const override;
    // New capabilities / configuration with every part present and empty; the three texts are
    // not looked at. Null when the host allocator answers null; a KT_Error of the constructor
    // passes to the caller.
    KD_EXPORT KT_Plotter_Capabilities* KD_Create_Plotter_Capabilities(const WCHAR* family, const WCHAR* model,
                                                                      const WCHAR* name) const override;
    KD_EXPORT KT_Plotter_Configuration* KD_Create_Plotter_Configuration(const WCHAR* family, const WCHAR* model,
                                                                        const WCHAR* name) const override;
    // A new KT_RASTER_Plotter_Definition; null when the host allocator answers null; the
    // constructor's exceptions pass to the caller.
    KD_EXPORT KT_Plotter_Definition*
    KD_Create_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler> error_handler) const override;
};

// The host allocates the factory with the size of the standard factory and runs the exported
// constructor on it, so the driver's factory must not add data.
static_assert(sizeof(KT_RASTER_Plotter_Class_Factory) == sizeof(KT_Std_Plotter_Class_Factory),
              "the host allocates the factory by the standard factory's size");

class KT_RASTER_Plotter_Definition : public KT_Std_Plotter_Definition {
public:
    // Reads family and model from the DRC file into new meta capabilities, installs empty
    // capabilities and configuration and a shoebox. Throws KT_Error 100 or 103 (location,
    // detail name the step), or the property-file library's KT_Exception* with this
    // definition's trace label added.
    explicit KT_RASTER_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler> error_handler);
    ~KT_RASTER_Plotter_Definition() override;

    // Always true: the driver has its Custom Properties dialog.
    KD_EXPORT bool Custom_Config_UI_Available() override;
    // Runs the Custom Properties dialog over the host's window; true when it ended with OK.
    KD_EXPORT bool CustomConfigure(HWND parent) override;
    // The driver's compiled help file and its topic for the host.
    KD_EXPORT bool get_driver_hints_helpfile(KT_String& help_file, KT_String& topic) override;
    // For a configured bitonal entry: palette entry 0 becomes opaque black and the answer is
    // true. False for every other colour system, a null palette, or a definition whose
    // configured entry cannot be found.
    KD_EXPORT bool get_true_device_colors(KT_Smart_Pointer<KT_Palette> palette) const override;

    // Full path of the driver module. False (path empty) when the module has no path; throws
    // KT_Error 100 "procmodule" or "buffer".
    static bool get_driver_path_name(KT_String& path);
    // The translations of the file's version information, "%X" for the first and ",%X" for
    // each further one, appended to `text`. False when the file has no version information or
    // no translation table.
    static bool get_driver_file_languages(const WCHAR* file, KT_String& text);

    // The definition's own class factory.
    KT_Smart_Pointer<KT_RASTER_Plotter_Class_Factory> m_cf;

protected:
    void initMetaCaps();
    void install_plotter_capabilities();
    void install_plotter_configuration();
    void install_shoebox();
};

class RASTER_DRC_Caps_Loader : public PM_DRC_Caps_Loader {
public:
    KD_EXPORT explicit RASTER_DRC_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler> error_handler);
    KD_EXPORT RASTER_DRC_Caps_Loader();
    ~RASTER_DRC_Caps_Loader() override;

    // The host's DRC load; after a successful one the plotter IO capabilities get setting 5 =
    // 4. Answers what the host's load answered; its exceptions pass unchanged.
    KD_EXPORT bool Load(KT_Smart_Pointer<KT_Plotter_Definition> definition, Load_Policy policy) override;
};
