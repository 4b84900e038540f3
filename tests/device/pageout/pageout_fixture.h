// A plot of one page through the built driver and the stand-in print-command module: the
// device made and set up through the driver's exports, a page raster of a chosen size, pixels
// written into it after one drawing action has registered the device, end_picture, and what
// reached the output -- the plot file, the module's record dump, the copy file, the windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../device_fixture.h"
#include "plotcfg/plot_status.h"
#include "printmodule/script.h"
#include "win32/display.h"

namespace pageout_test {

// The module's scripting hooks; the test keeps the module loaded so that the script survives
// the driver's own load and free of each job.
struct ModuleScript {
    HMODULE module = nullptr;
    PnkScriptResetProc reset = nullptr;
    PnkScriptFailCallProc fail_call = nullptr;
    PnkScriptSetPieceSizeProc set_piece_size = nullptr;
    PnkScriptSetSilentProc set_silent = nullptr;
    PnkScriptSetDumpPathProc set_dump_path = nullptr;
    PnkScriptCallCountProc call_count = nullptr;
    PnkScriptLastRefusalProc last_refusal = nullptr;
};
ModuleScript& script();

// The spool window as a person would see it at one moment.
struct SpoolSnapshot {
    bool exists = false;
    std::u16string caption;
    std::u16string upper_text;  // control 1041
    std::u16string lower_text;  // control 1042
    struct Bar {
        RECT rect{};
        kvwin::ProgressInfo progress;
    };
    std::vector<Bar> bars;   // in creation order
    LONG picture_left = -1;  // left of the last picture (differs per template)
};
SpoolSnapshot snapshot_spool_window();

// A plot status that can look at the plot while it runs: `on_query` is called at every
// cancellation query with its 1-based number, before the answer.
class ProbeStatus : public KT_Plot_Status {
public:
    std::int32_t request(std::int32_t code) override;
    std::function<void(unsigned long)> on_query;
};

// One decoded PWG page.
struct DecodedPage {
    unsigned width = 0;
    unsigned height = 0;
    unsigned bytes_per_line = 0;
    unsigned colors = 0;  // bytes per pixel
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* pixel(unsigned x, unsigned y) const { return &pixels[y * bytes_per_line + x * colors]; }
};
// Decodes one stream (sync word, one page). False when libcups refuses it.
bool decode_stream(const std::string& stream, DecodedPage& page);

class PageOutTest : public device_test::DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The host's plot-file name (empty: the output goes to out.prn through the port).
    void set_plot_file_name(const std::u16string& name);
    // Copies of the configured media.
    void set_copies(LONG copies);

    // Sets the device up, establishes it, then gives the raster `band_width` + 9 columns and
    // `max_y` rows below row 0 (the page output sends rows 0 .. max_y - 1).
    void prepare(std::int32_t band_width, std::int32_t max_y);
    // begin_picture with a document of that name.
    void begin(const WCHAR* document = u"C:\\dwg\\Plan-A.dwg");
    // The clear action through the device's action table: registers the device as the current
    // one, as every drawing action does.
    void draw_clear();
    // Raster pixel writes, raster row 0 at the top.
    void put8(int x, int row, std::uint8_t value);
    void put32(int x, int row, std::uint32_t value);
    void put1(int x, int row, bool set);
    // end_picture, with what it threw.
    device_test::Thrown end();

    // The printer data in the output file (out.prn, or the named plot file).
    std::string output() const;
    // The dump lines of the module's calls.
    std::vector<nlohmann::json> dump() const;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    static std::string read_file(const std::string& file);
    static bool exists(const std::string& file);

    std::string dir_;
    std::string old_cwd_;
    ProbeStatus* status_ = nullptr;
    std::string output_path_;
};

}  // namespace pageout_test
