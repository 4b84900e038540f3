// A whole plot in this process, the way the host makes one: the built driver loaded by
// LoadLibraryW and bound by its exported names, the plotter definition and capabilities loader
// from the exported class factory, a stored configuration, a device from the exported creator,
// established, begin picture, a drawing through the device's actions, end picture. The page
// goes through the stand-in print-command module to a plot file. Every failure is caught and
// described, so that sweeps can run the plot hundreds of times under faults.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "kavel/smart_pointer.h"
#include "plotcfg/plot_status.h"
#include "plotcfg/plotter_definition.h"
#include "printmodule/script.h"

namespace reliability {

// A small page: the user-defined roll size with a printable area of 20 x 12 mm.
inline constexpr const char* kSmallPageConfig =
    R"json({"media_source": "P0", "media_size": "User-Roll_Paper_(500.0_x_800.0_MM)",
        "res_color_mem": "True_Color", "resolution": 0, "copies": 1})json";

// A drawing with every kind of element that needs no picture file.
inline constexpr const char* kSmallDrawing = R"({"name": "Sweep.dwg", "elements": [
  {"type": "clear"},
  {"type": "polygon", "points": [[1, 1], [9, 1], [9, 9], [1, 9]], "color": "#FF0000"},
  {"type": "line", "from": [0, 0], "to": [19, 11], "width": 0.5, "color": "#0000FF"},
  {"type": "polyline", "points": [[12, 2], [15, 8], [18, 2]], "width": 0.3, "closed": true},
  {"type": "circle", "center": [14, 6], "radius": 3, "width": 0.2, "fill": false},
  {"type": "dot", "at": [2, 10], "color": [0, 128, 0]}
]})";

struct PlotSpec {
    std::string config = kSmallPageConfig;
    std::string drawing = kSmallDrawing;
    LONG copies = 2;
    // Printable area in millimetres set into the host's media configuration; 0: the size's own.
    float width_mm = 20.0f;
    float height_mm = 12.0f;
    // Plot file. Empty: <work folder>/out.prn. The plot is written beside it (through the plotter
    // IO configuration, plot to file) and put in place only when it succeeded, as kavel does.
    std::string output;
    // The plotter output writes the plot file itself (it keeps the earlier file until its
    // document ends well), without the host's own temporary name.
    bool direct_output = false;
    // Called with the plot status before the plot starts (to arm a cancellation).
    std::function<void(KT_Plot_Status&)> on_status;
    // Called once the device is made and established, before begin picture.
    std::function<void()> before_picture;
    // Called after the drawing, before end picture.
    std::function<void()> before_end;
    // The n-th host allocation of the plot answers null (0: none). Armed after the host's own
    // objects (error handler, plot status, factory, document) are made.
    unsigned long fail_allocation = 0;
};

struct PlotResult {
    enum class Outcome {
        ok,
        null_definition,  // a creator of the factory answered null
        null_loader,
        load_failed,     // the capabilities loader loaded nothing
        config_refused,  // kavel's configuration reader refused (it reports out of memory so)
        null_device,
        host_exception,  // a KT_Exception, by value or by pointer
        bad_alloc,
        other_exception,
    };
    Outcome outcome = Outcome::ok;
    int message_id = 0;
    int severity = 0;
    HINSTANCE module = nullptr;
    std::string what;                 // the exception's text, or the refusal
    std::vector<std::string> errors;  // what the error handler was told (severity error)
    bool cancelled = false;
    bool output_failed = false;
    bool fault_fired = false;   // the armed allocation fault was used
    long leaked = 0;            // host blocks alive after the plot, beyond those before
    std::string stage;          // last stage reached: definition, loader, ...
    std::string written;        // what reached the plotter output
    bool put_in_place = false;  // the plot succeeded and replaced the plot file
};

const char* outcome_name(PlotResult::Outcome outcome);

// The driver module and its language resource module (loaded at the first call, kept).
HMODULE driver_module();
HMODULE resource_module();

// The print-command module's scripting hooks. The module is kept loaded, so the script
// survives the driver's own load and free of it for each job.
struct ModuleScript {
    PnkScriptResetProc reset = nullptr;
    PnkScriptFailCallProc fail_call = nullptr;
    PnkScriptSetPieceSizeProc set_piece_size = nullptr;
    PnkScriptSetSilentProc set_silent = nullptr;
    PnkScriptCallCountProc call_count = nullptr;
    PnkScriptLastRefusalProc last_refusal = nullptr;
};
ModuleScript& script();

// A private folder for the plot's files, removed at exit; the current folder while plotting
// (the copy file of a job lands there).
const std::string& work_folder();

PlotResult run_plot(const PlotSpec& spec);

// A plotter definition made by the driver's factory and loaded with its capabilities and the
// default configuration (the definition holds its own error handler reference).
KT_Smart_Pointer<KT_Plotter_Definition> loaded_definition();

// One decoded page of printer data.
struct Page {
    unsigned width = 0;
    unsigned height = 0;
    unsigned bytes_per_line = 0;
    unsigned bits_per_pixel = 0;
    std::vector<std::uint8_t> pixels;
};
// Decodes one stream (sync word, one page); false when libcups refuses it or it is short.
bool decode_stream(const std::string& stream, Page& page);
// Splits printer data of `copies` identical streams; false when the data is not that.
bool split_copies(const std::string& data, int copies, std::string& first);

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace reliability
