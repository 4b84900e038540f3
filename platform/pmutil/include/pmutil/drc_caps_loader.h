// The host's DRC capabilities loader (pmutil12): fills a plotter definition's capabilities, and
// the defaults of its configuration, from the driver's DRC property file (format:
// platform/pm/README.md).
//
// Where the DRC file is: the definition's meta capabilities name the driver module
// (get_driver_path); the DRC file is the module's name with the extension ".DRC" in the
// language folder beside it: for D\N.kdx and the language L (GetLanguage, kcreg12) it is
// D\L\N.DRC -- the same place the plotter definition reads its model and family from.
//
// What Load fills, by policy (KT_Caps_Loader::Load_Policy):
//   Load_All          media, resolution-and-colour and custom capabilities from \media,
//                     \res_color_mem and \custom_capabilities; then the configuration's
//                     defaults: media size and source with the printable bounds of its
//                     description, one copy, the default entry and resolution with their
//                     settings, and every item of \custom_configuration. Answers true.
//   Load_Capabilities the three capability parts; the configuration stays. Answers true.
//   Load_Media        the media capabilities; nothing else. Answers true.
//   Load_None         nothing; answers false. So does any value that is no policy, and a
//                     null definition.
// Each part loaded replaces the definition's part of that kind (the setters keep copies);
// other parts stay. A definition without capabilities (or, for Load_All, without a
// configuration) is given new ones from its class factory first.
//
// Failures: exceptions of the property-file library pass through unchanged (a missing or
// broken DRC file: a pointer to a KT_Exception, pm12's ids 201-204). The loader's own errors
// are KT_Error thrown by value, no module, location "PM_DRC_Caps_Loader::Load":
//   100 "INTERNAL ERROR - Memory allocation"          detail names what was being made
//   103 "INTERNAL ERROR - Driver initialization failure" detail "driverPathName" (no meta
//       capabilities or no driver path) or a description of the DRC entry that is missing or
//       has the wrong type (e.g. "\media\sizes\X\description")
// The whole file is read and checked before the definition is touched, so a DRC file that is
// missing, broken or lacks an entry leaves the definition as it was; only an allocation
// failure while the parts are handed over can leave some of them replaced (never half made).
#pragma once

#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "plotcfg/caps_loader.h"
#include "plotcfg/error_handler.h"
#include "plotcfg/plotter_definition.h"
#include "win32/types.h"

class KV_API PM_DRC_Caps_Loader : public KT_Caps_Loader, public KT_Object {
public:
    PM_DRC_Caps_Loader() noexcept;
    // Holds a reference to the error handler (handed to the property-file library).
    explicit PM_DRC_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler> error_handler);
    ~PM_DRC_Caps_Loader() override;

    using KT_Object::operator new;
    using KT_Object::operator delete;

    bool Load(KT_Smart_Pointer<KT_Plotter_Definition> definition, Load_Policy policy) override;

    KT_Smart_Pointer<KT_Error_Handler> get_error_handler() const { return m_error_handler; }

    // The DRC path for a driver module path, as described above. False (path emptied) for a
    // null or empty driver path or when the text cannot be allocated.
    static bool get_drc_path(const WCHAR* driver_path, KT_String& drc_path) noexcept;

private:
    KT_Smart_Pointer<KT_Error_Handler> m_error_handler;
};
