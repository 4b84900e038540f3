// The driver's plotter capabilities: the host's standard capabilities with all eight parts
// present and empty, ready for the capabilities loader.
#pragma once

#include "plotcfg/plotter_capabilities.h"

class KT_RASTER_Plotter_Capabilities : public KT_Std_Plotter_Capabilities {
public:
    // Throws KT_Error 100 (detail "pCF" or the missing part's name) when the temporary
    // factory or a part cannot be made; a KT_Exception from a setter passes with this
    // constructor's trace label added.
    KT_RASTER_Plotter_Capabilities();
    ~KT_RASTER_Plotter_Capabilities() override;
};
