// Drives Z_PNK204.DLL through its exported names with records that a correct driver would
// hand over, and decodes the printer data it delivers with libcups.
#pragma once

#include <cups/raster.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/print_records.h"
#include "printmodule/script.h"

namespace pm_test {

// The loaded module and its exported names (the module stays loaded for the whole run).
struct Module {
    void* handle = nullptr;
    InitJobProc init_job = nullptr;
    InitPageProc init_page = nullptr;
    BandOutProc band_out = nullptr;
    TerminatePageProc terminate_page = nullptr;
    DestroyJobProc destroy_job = nullptr;
    ResetJobProc reset_job = nullptr;
    TerminatePageExProc terminate_page_ex = nullptr;
    PnkScriptResetProc script_reset = nullptr;
    PnkScriptFailCallProc fail_call = nullptr;
    PnkScriptSetPieceSizeProc set_piece_size = nullptr;
    PnkScriptSetSilentProc set_silent = nullptr;
    PnkScriptSetDumpPathProc set_dump_path = nullptr;
    PnkScriptCallCountProc call_count = nullptr;
    PnkScriptLastRefusalProc last_refusal = nullptr;
    PnkScriptSetBandPathProc set_band_path = nullptr;
};
const Module& module();
std::string drv_dir();  // POSIX folder of the modules, with a trailing '/'

// What the output callback received.
struct Sink {
    std::vector<std::uint8_t> bytes;
    std::int32_t calls = 0;
    std::int32_t largest_piece = 0;
    std::int32_t answer = 1;  // what the callback answers
    void clear() { *this = Sink{}; }
};
Sink& sink();
OutputWriteCallbackProc sink_callback();

// Unsets every script variable of the module.
void clear_script_environment();
// The module as a fresh process sees it: no script variables, counts and rules reset, the sink
// empty.
void reset_module();

// A print mode row as the print mode tables give it: columns 0..10.
struct Mode {
    std::int32_t media_code, col1, col2, col3, col4, col5, col6, col7, flags, col9;
};
inline constexpr Mode kMatteColor360{0x001, 7, 16, 16, 360, 360, 360, 720, 0x800, 2};        // table A row 0
inline constexpr Mode kMatteColor720Paper1{0x131, 7, 16, 16, 720, 720, 720, 720, 0x801, 2};  // table A row 3
inline constexpr Mode kMatteMono360{0x001, 7, 16, 0, 360, 360, 360, 720, 0x800, 2};          // table B row 0
inline constexpr Mode kPhotoMono360{0x16b, 7, 16, 16, 360, 360, 720, 1440, 0x881, 2};        // table D row 4

// Every record of one job, self-consistent, with the text and path buffers they point into.
struct JobRecords {
    explicit JobRecords(const Mode& mode = kMatteColor360, std::int32_t width = 7, std::int32_t height = 5);
    JobRecords(const JobRecords&) = delete;  // the records point into their own buffers
    JobRecords& operator=(const JobRecords&) = delete;

    // Colour value and gamma for the three kinds of page: colour (value 2, gamma 220), grey
    // (value 7, gamma 0 and a mono gamma record of 200) and black (value 4, gamma 180).
    void make_color();
    void make_grey();
    void make_black();
    // Roll paper borderless, with its source option record.
    void make_borderless();
    // Colour 10 mode: the list path names Z_PSV3KA.DLL.
    void make_color10();
    // Re-point every path at `folder` (8-bit, Windows style, ending in a separator).
    void set_folder(const std::string& folder);

    JobSetupRecord setup{};
    QualityRecord quality{};
    JobIdentityRecord identity{};
    ModuleRecord modules{};
    ColorRecord color{};
    MonoGammaRecord mono_gamma{};
    SourceOptionRecord source_option{};

    std::string folder, module_path, first_path, second_path, list_path;
    std::array<const char*, 2> path_list{};
    std::string user_name = "J\xF6rg", job_name = "Plan-A.dwg", computer_name = "PLOTHOST", os_text = "WinNT.6.1";

private:
    void point();
};

// Pixels of a page as the driver sends them: 32-bit words, bytes red, green, blue, 0.
struct Page {
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> pixels;  // rows * width * 4
    const std::uint8_t* row(std::int32_t r) const { return pixels.data() + static_cast<std::size_t>(r) * width * 4; }
};
Page random_page(std::int32_t width, std::int32_t rows, std::uint32_t seed);

// Sends the page two rows a band (a lone last row alone), as the driver does; answers the
// first non-zero BandOut answer, or 0. `stride_pad` extra bytes lie between the rows.
std::int32_t send_page(std::int32_t job, const Page& page, std::int32_t stride_pad = 0);

// InitJob, InitPage, the bands, TerminatePage, DestroyJob; each must answer 0.
void run_job(JobRecords& records, const Page& page);

struct Decoded {
    bool ok = false;
    cups_page_header2_t header{};
    std::vector<std::vector<std::uint8_t>> rows;
    std::size_t pages = 0;
    std::size_t first_page_rows = 0;  // rows read of the first page
};
// Decodes every page; keeps the rows of the first page when `keep_rows` is set.
Decoded decode(const std::vector<std::uint8_t>& data, bool keep_rows = true);

}  // namespace pm_test
