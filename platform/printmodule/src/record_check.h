// Checks of the records and band arguments that the driver hands to the module. Each check
// answers nothing when the record is acceptable, else the error code and a reason that names
// the field, its value and what was expected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/print_records.h"

namespace pnk {

struct Refusal {
    std::int32_t code;
    std::string reason;
};
using CheckResult = std::optional<Refusal>;

// How the page's pixels are written, chosen by the colour record's colour value.
enum class PageColor { Rgb, Gray, Black };
std::optional<PageColor> page_color_for(std::int32_t color_value);

// The widest image (dots) the printer takes at resolution `dpi` -- the widest row of the
// driver's media size lists -- and the longest page.
std::int32_t max_image_width(std::int32_t dpi);
std::int32_t max_image_height(std::int32_t dpi);

// A row of the print mode tables whose columns a setup record carries.
struct PrintModeMatch {
    char table;  // 'A'..'D'
    std::int32_t row;
    bool color;              // tables A and C: colour output
    std::int32_t column_10;  // the colour value of monochrome rows
};
// Every row the setup record's print mode columns match as a whole (empty: none does).
std::vector<PrintModeMatch> print_modes_of(const JobSetupRecord& setup);

// Refuses also print mode columns that are no row of the print mode tables.
CheckResult check_setup_record(const JobSetupRecord& setup);
CheckResult check_quality_record(const QualityRecord& quality);
CheckResult check_identity_record(const JobIdentityRecord& identity);
// The module paths must name existing files in the folder of the setup record's module path;
// a colour 10 job (list path naming Z_PSV3KA.DLL) needs color10_word 0.
CheckResult check_module_record(const ModuleRecord& modules, const JobSetupRecord& setup);
CheckResult check_color_record(const ColorRecord& color);
// The colour value must belong to one of the job's print mode rows: a colour value (0, 2) to a
// colour row, a monochrome one (4, 7) to a monochrome row whose column 10 it is.
CheckResult check_color_mode(const ColorRecord& color, const std::vector<PrintModeMatch>& modes);

// The page's band state that a band is checked against.
struct BandExpectation {
    std::int32_t next_row;  // destination top the next band must start at
    std::int32_t width;     // width of the page's bands, or -1 before the first band
};
CheckResult check_band(const BandRect* source, const BandBitmap* bitmap, std::int32_t zero, const BandRect* destination,
                       const BandReserved* reserved, const BandExpectation& expected);

}  // namespace pnk
