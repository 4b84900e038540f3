// The driver's plotter configuration: the host's standard configuration with all six parts
// present and empty, ready for the stored configuration and the loader's defaults.
#pragma once

#include "plotcfg/plotter_configuration.h"

class KT_RASTER_Plotter_Configuration : public KT_Std_Plotter_Configuration {
public:
    // Throws KT_Error 100 (detail "pCF" or the missing part's name) when the temporary
    // factory or a part cannot be made; a KT_Exception from a setter passes with this
    // constructor's trace label added.
    KT_RASTER_Plotter_Configuration();
    ~KT_RASTER_Plotter_Configuration() override;
};
