// The host's stored plotter configuration: a JSON file that kavel reads into a plotter
// definition's configuration after the capabilities loader has filled it with the defaults.
//
//   {
//     "media_source": "P0",                                   the paper feed
//     "media_size": "A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)",
//     "res_color_mem": "Palette_Color",                       resolution-and-colour entry
//     "resolution": 1,                                        0-based, within that entry
//     "copies": 2,
//     "plot_file": "plot.prn",                                where the printer data goes
//     "custom": { "Device_ID": 2, "RASTER_ChangeColor": true, "GammaMode_720": 0 }
//   }
//
// Every field is optional; what a file leaves out keeps the loaded default. Names are those
// of the capabilities (media sources, sizes, entries) and of the configuration's custom items;
// a custom item takes a JSON boolean for a boolean item and an integer for a long item, within
// the range of what the driver's dialogs can write into it. Anything else -- an unknown field
// or name, a value of the wrong kind or out of range, a size on another source -- is refused
// with an error that names the field; nothing of the file is applied then.
#pragma once

#include <stdexcept>
#include <string>

class KT_Plotter_Definition;

namespace kavel {

class PlotterConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Applies a configuration text (JSON) to the definition. Throws PlotterConfigError.
void apply_plotter_config_text(const std::string& text, KT_Plotter_Definition& definition);

// Reads and applies a configuration file. Throws PlotterConfigError (also when the file
// cannot be read), naming the file.
void apply_plotter_config_file(const std::string& path, KT_Plotter_Definition& definition);

}  // namespace kavel
