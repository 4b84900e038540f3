// Everything of the host's plot-configuration library (plotcfg12).
#pragma once

#include "plotcfg/caps_loader.h"
#include "plotcfg/caps_name_list.h"
#include "plotcfg/class_factory.h"
#include "plotcfg/custom_data.h"
#include "plotcfg/error_handler.h"
#include "plotcfg/exception.h"
#include "plotcfg/media.h"
#include "plotcfg/media_description.h"
#include "plotcfg/meta_capabilities.h"
#include "plotcfg/plotter_capabilities.h"
#include "plotcfg/plotter_configuration.h"
#include "plotcfg/plotter_definition.h"
#include "plotcfg/plotter_parts.h"
#include "plotcfg/res_color_mem.h"
#include "plotcfg/shoebox.h"
#include "plotcfg/validator.h"
