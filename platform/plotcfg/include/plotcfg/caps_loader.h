// The capabilities loader interface: fills a plotter definition's capabilities (and the
// defaults of its configuration) from the plotter's description. The DRC loader of the
// capabilities-loader library (pmutil12, PM_DRC_Caps_Loader) implements it.
#pragma once

#include "kavel/smart_pointer.h"
#include "win32/types.h"

class KT_Plotter_Definition;

class KV_API KT_Caps_Loader {
public:
    // What a load fills. Load answers true when it loaded what the policy names and false
    // when the policy asks for nothing (Load_None) or there is nothing to fill.
    enum Load_Policy : int {
        // Media, resolution-and-colour and custom capabilities, and the configuration's
        // defaults: media size and source with their bounds, one copy, the default entry and
        // resolution with their settings, and the default custom configuration items.
        Load_All = 0,
        // The three capability parts only; the configuration stays as it is.
        Load_Capabilities = 1,
        // The media capabilities only.
        Load_Media = 2,
        // Nothing: the definition stays as it is and Load answers false.
        Load_None = 3,
    };

    virtual ~KT_Caps_Loader();

    virtual bool Load(KT_Smart_Pointer<KT_Plotter_Definition> definition, Load_Policy policy) = 0;

protected:
    KT_Caps_Loader() noexcept = default;
    KT_Caps_Loader(const KT_Caps_Loader&) = delete;
    KT_Caps_Loader& operator=(const KT_Caps_Loader&) = delete;
};
