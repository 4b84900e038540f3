/*
 * Checks each record and band argument that the driver passes in against fixed values, ranges,
 * lists and the print mode tables. Each expect_ helper returns an empty result or a Refusal with
 * the module's procedure violation code and a reason naming the field. PNK_TRY chains those
 * helpers, so a check stops at the first failure and its order decides which reason is reported.
 * check_setup_record has to pass before check_module_record runs, because the latter dereferences
 * the setup record's module path and identity pointer without testing them. print_modes_of feeds
 * check_color_mode, which ties the page's colour record to the rows the job's setup matched.
 */
#include "record_check.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string_view>

#include "device/media_lists.h"
#include "device/print_mode_tables.h"
#include "text.h"

namespace pnk {

namespace {

// The longest page the stand-in accepts (600 inches of roll) at 360 dpi.
constexpr std::int32_t kMaxHeightAt360 = 216000;
// Band widths beyond this are refused before any stride arithmetic.
constexpr std::int32_t kMaxBandWidth = 1 << 20;
// Room beside the image that a paper may have: two margins of 42 dots at 360 dpi.
constexpr std::int32_t kPaperMarginsAt360 = 84;

// What bidirectional printing adds to the flag word of a print mode row.
constexpr std::int32_t kBidirectionalFlag = 4;

// The paper ids check_setup_record accepts, compared in decimal.
constexpr std::int32_t kPaperIds[] = {8, 9, 256, 257, 261, 262, 605, 606, 610, 611};

// The widest image of any row of the driver's media size lists, at 360 dpi: the printer takes
// every paper the driver knows, and nothing wider.
std::int32_t widest_listed_image()
{
    // Built on first call and kept for the process. If no list is found for any device and source,
    // the result stays 0, and max_image_width is then 0 at every resolution, so every image_width
    // is refused.
    static const std::int32_t widest = [] {
        std::int32_t found = 0;
        // Device ids 0 to 3 and every media source are scanned, and a source with no list is
        // skipped.
        for (std::int32_t device_id = 0; device_id < 4; ++device_id) {
            for (std::int32_t source = 0; source < kMediaSourceCount; ++source) {
                const MediaSizeList* list = SelectMediaSizeList(device_id, source);
                if (list == nullptr)
                    continue;
                for (const MediaSizeEntry& row : list->rows)
                    found = std::max(found, row.printable_width);
            }
        }
        return found;
    }();
    return widest;
}

// The print mode tables with the colour output they belong to.
struct ModeTable {
    // Printed before the row number in refusal reasons, as in "B3".
    char letter;
    // Copied into PrintModeMatch::color and compared against the colour record's colour value in
    // check_color_mode.
    bool color;
    std::span<const PrintModeEntry> rows;
};
constexpr ModeTable kModeTables[] = {
    {'A', true, kPrintModeTableA},
    {'B', false, kPrintModeTableB},
    {'C', true, kPrintModeTableC},
    {'D', false, kPrintModeTableD},
};

// Every refusal in this file carries the same error code, so only the reason text tells failures
// apart.
Refusal violation(std::string reason)
{
    return Refusal{kPrintModuleProcedureViolation, std::move(reason)};
}

// Only the low 32 bits are printed, so a negative int32 such as -1 shows as 0xffffffff and not as
// a 64-bit pattern.
std::string hex(std::int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value) & 0xFFFFFFFFull);
    return text;
}

template <class T>
CheckResult expect_equal(const char* field, T value, T wanted)
{
    // T must be a type std::to_string accepts. A field that is std::int16_t or similar is widened
    // through the explicit template argument, as in expect_equal<int>.
    if (value == wanted)
        return std::nullopt;
    return violation(std::string(field) + " is " + std::to_string(value) + ", expected " + std::to_string(wanted));
}

template <class T>
CheckResult expect_range(const char* field, T value, T low, T high)
{
    // Both bounds are inclusive, and an empty range with low above high refuses every value.
    if (value >= low && value <= high)
        return std::nullopt;
    return violation(std::string(field) + " is " + std::to_string(value) + ", expected " + std::to_string(low) + ".."
                     + std::to_string(high));
}

CheckResult expect_one_of(const char* field, std::int64_t value, std::initializer_list<std::int64_t> allowed)
{
    // The accepted values are joined for the message in their given order, so {0, 42} reads
    // "expected one of 0, 42".
    if (std::find(allowed.begin(), allowed.end(), value) != allowed.end())
        return std::nullopt;
    std::string list;
    for (auto v : allowed)
        list += (list.empty() ? "" : ", ") + std::to_string(v);
    return violation(std::string(field) + " is " + std::to_string(value) + ", expected one of " + list);
}

template <std::size_t N>
CheckResult expect_listed(const char* field, std::int32_t value, const std::int32_t (&allowed)[N], bool as_hex)
{
    // as_hex picks only how the refused value is printed, not how it is matched.
    if (std::find(std::begin(allowed), std::end(allowed), value) != std::end(allowed))
        return std::nullopt;
    return violation(std::string(field) + " " + (as_hex ? hex(value) : std::to_string(value))
                     + " is not a value the printer knows");
}

CheckResult expect_zero(const char* field, std::int64_t value)
{
    return expect_equal<std::int64_t>(field, value, 0);
}

// Returns the refusal from the enclosing function as soon as one check fails. Later checks then do
// not run, so they may rely on what earlier ones established.
#define PNK_TRY(expr)                                                                                                  \
    do {                                                                                                               \
        if (auto refusal_ = (expr))                                                                                    \
            return refusal_;                                                                                           \
    } while (false)

// A counted 8-bit text: the pointer is set, the text ends within `max` bytes and its length
// field is its byte count.
CheckResult expect_text(const char* field, const char* text, std::int32_t length, std::int32_t max)
{
    // bounded_text yields no view when the pointer is null or no terminator turns up within max
    // bytes. The message tells these two cases apart by the pointer.
    const auto view = bounded_text(text, static_cast<std::size_t>(max));
    if (!view) {
        return violation(
            std::string(field)
            + (text == nullptr ? " is null" : " is longer than " + std::to_string(max) + " bytes or not terminated"));
    }
    // The length field must equal the byte count up to the terminator. A text of 5 bytes with
    // length 6 is refused.
    if (static_cast<std::size_t>(length) != view->size() || length < 0) {
        return violation(std::string(field) + "_length is " + std::to_string(length) + ", the text has "
                         + std::to_string(view->size()) + " bytes");
    }
    return std::nullopt;
}

// A path of the records: set, terminated within its buffer, naming `file` (any case), and
// existing as a regular file.
CheckResult expect_module_file(const char* field, const char* path, std::string_view file)
{
    // Paths are read up to one byte less than the path buffer, which leaves room for the
    // terminator.
    const auto view = bounded_text(path, kModulePathBufferSize - 1);
    if (!view)
        return violation(std::string(field) + (path == nullptr ? " is null" : " is not a terminated path"));
    // Only the file part is compared, ignoring case. The folder part is checked separately by
    // expect_same_folder.
    if (!equal_ignoring_case(file_part(*view), file)) {
        return violation(std::string(field) + " \"" + cp1252_to_utf8(*view) + "\" does not name " + std::string(file));
    }
    // The path is converted to POSIX form before the file system is asked, and it must be a
    // regular file, not a folder.
    if (!is_regular_file(to_posix_path(*view))) {
        return violation(std::string(field) + " \"" + cp1252_to_utf8(*view) + "\" does not exist");
    }
    return std::nullopt;
}

CheckResult expect_same_folder(const char* field, const char* path, std::string_view folder)
{
    // Dereferences the bounded view without testing it, so every caller first runs
    // expect_module_file on the same path. The folder must match byte for byte, case included.
    const std::string_view own = folder_part(*bounded_text(path, kModulePathBufferSize - 1));
    if (own == folder)
        return std::nullopt;
    return violation(std::string(field) + " is in \"" + cp1252_to_utf8(own) + "\", not in the module folder \""
                     + cp1252_to_utf8(folder) + "\"");
}

CheckResult check_page_kind(const JobSetupRecord& setup)
{
    struct KindFlags {
        std::int32_t kind;
        std::uint32_t flags;
        std::uint32_t flags_with_media;
    };
    // Roll paper, save roll paper, roll paper borderless, manual feed.
    constexpr KindFlags kKinds[] = {
        {530, 0x80000000u, 0x80000020u},
        {256, 0x80000801u, 0x80000821u},
        {531, 0x80000411u, 0x80000431u},
        {4, 0x80000010u, 0x80000010u},
    };
    // Compared as unsigned so the high bit in the table words matches the signed field.
    const auto flags = static_cast<std::uint32_t>(setup.page_flags);
    for (const auto& k : kKinds) {
        if (k.kind != setup.page_kind)
            continue;
        // Each kind accepts exactly its two listed words. For kind 4 both words are equal, so only
        // one is accepted.
        if (flags == k.flags || flags == k.flags_with_media)
            return std::nullopt;
        return violation("page_flags " + hex(setup.page_flags) + " do not belong to page_kind "
                         + std::to_string(setup.page_kind));
    }
    // A page kind outside the four rows is refused, whatever its flags are.
    return violation("page_kind " + std::to_string(setup.page_kind) + " is not 530, 256, 531 or 4");
}

CheckResult check_geometry(const JobSetupRecord& setup)
{
    // The resolution comes from print mode column 4 for widths and column 5 for heights. Both have
    // already matched a print mode row, because check_setup_record checks the modes before the
    // geometry.
    const std::int32_t dpi = setup.mode_col4;
    // At 720 dpi the scale is 2, so image_width may run from 1 to twice the widest listed image.
    PNK_TRY(expect_range("image_width", setup.image_width, 1, max_image_width(dpi)));
    PNK_TRY(expect_range("image_height", setup.image_height, 1, max_image_height(setup.mode_col5)));
    PNK_TRY(expect_equal("printable_width", setup.printable_width, setup.image_width));
    PNK_TRY(expect_equal("printable_height", setup.printable_height, setup.image_height));
    // Paper sizes: positive; borderless rows hand over a printable width beyond the paper.
    const std::int32_t scale = dpi / 360;
    // Paper may exceed the image by the two margins scaled to the resolution, for example 84 * 2 =
    // 168 dots at 720 dpi.
    PNK_TRY(expect_range("paper_width", setup.paper_width, 1, max_image_width(dpi) + kPaperMarginsAt360 * scale));
    PNK_TRY(expect_range("paper_height", setup.paper_height, 1, max_image_height(setup.mode_col5) + 240 * scale));
    // Multiplying before dividing keeps odd resolutions close: 42 * 720 / 360 = 84.
    const std::int32_t margin = 42 * dpi / 360;
    PNK_TRY(expect_zero("margin_1", setup.margin_1));
    // Each of margin_2 and margin_3 is either 0 or the full scaled margin, and each is chosen on
    // its own.
    PNK_TRY(expect_one_of("margin_2", setup.margin_2, {0, margin}));
    PNK_TRY(expect_one_of("margin_3", setup.margin_3, {0, margin}));
    return std::nullopt;
}

}  // namespace

std::optional<PageColor> page_color_for(std::int32_t color_value)
{
    // Colour values 0 and 2 both give RGB output. Any value not listed gets no colour, which
    // callers must handle.
    switch (color_value) {
    case 0:
    case 2: return PageColor::Rgb;
    case 7: return PageColor::Gray;
    case 4: return PageColor::Black;
    default: return std::nullopt;
    }
}

std::int32_t max_image_width(std::int32_t dpi)
{
    // Integer division keeps the scale whole, so 720 dpi gives 2, 1080 gives 3, and anything below
    // 360 gives 0.
    return widest_listed_image() * (dpi / 360);
}
std::int32_t max_image_height(std::int32_t dpi)
{
    return kMaxHeightAt360 * (dpi / 360);
}

std::vector<PrintModeMatch> print_modes_of(const JobSetupRecord& s)
{
    std::vector<PrintModeMatch> found;
    // Every row of every table is tried, and all matches are kept in table order, so a setup can
    // match rows of both a colour and a monochrome table.
    for (const ModeTable& table : kModeTables) {
        for (std::size_t row = 0; row < table.rows.size(); ++row) {
            const auto& c = table.rows[row].column;
            // Grey and 1-bit pages of papers without the mono gamma flag hand over column 2 as 0;
            // bidirectional printing adds 4 to the flag word.
            const bool same = s.media_code == c[0] && s.mode_col1 == c[1] && (s.mode_col2 == c[2] || s.mode_col2 == 0)
                && s.mode_col3 == c[3] && s.mode_col4 == c[4] && s.mode_col5 == c[5] && s.mode_col6 == c[6]
                && s.mode_col7 == c[7] && (s.mode_flags & ~kBidirectionalFlag) == c[8] && s.mode_col9 == c[9];
            if (same)
                found.push_back({table.letter, static_cast<std::int32_t>(row), table.color, c[10]});
        }
    }
    return found;
}

CheckResult check_setup_record(const JobSetupRecord& s)
{
    // The fixed and version fields come first, and the print mode match comes before
    // check_geometry, which reads the mode columns as resolutions.
    PNK_TRY(expect_equal<int>("JobSetupRecord.version", s.version, kJobSetupRecordVersion));
    PNK_TRY(expect_equal("fixed_1", s.fixed_1, 1));
    // print_modes_of runs again later for check_color_mode, and this call only tests that some row
    // matches.
    if (print_modes_of(s).empty()) {
        return violation(
            "the print mode columns (media_code " + hex(s.media_code) + ", mode_col1..9 " + std::to_string(s.mode_col1)
            + " " + std::to_string(s.mode_col2) + " " + std::to_string(s.mode_col3) + " " + std::to_string(s.mode_col4)
            + " " + std::to_string(s.mode_col5) + " " + std::to_string(s.mode_col6) + " " + std::to_string(s.mode_col7)
            + " " + hex(s.mode_flags) + " " + std::to_string(s.mode_col9) + ") are no row of the print mode tables");
    }
    PNK_TRY(expect_equal<int>("fixed_ffff", s.fixed_ffff, kJobSetupFixedFFFF));
    PNK_TRY(expect_zero("reserved_80", s.reserved_80));
    PNK_TRY(expect_zero("reserved_96", s.reserved_96));
    PNK_TRY(expect_zero("reserved_112", s.reserved_112));
    PNK_TRY(expect_zero("reserved_124", s.reserved_124));
    PNK_TRY(expect_zero("reserved_128", s.reserved_128));
    PNK_TRY(expect_zero("reserved_132", s.reserved_132));
    PNK_TRY(expect_zero("reserved_136", s.reserved_136));
    PNK_TRY(check_page_kind(s));
    PNK_TRY(expect_listed("paper_id", s.paper_id, kPaperIds, false));
    PNK_TRY(check_geometry(s));

    // The source option record belongs to roll paper borderless, and only to it.
    const bool borderless = s.page_kind == 531;
    // Page kind 531 and a source option record require each other, in both directions.
    if (borderless && s.source_option == nullptr)
        return violation("source_option is null for roll paper borderless");
    if (!borderless && s.source_option != nullptr)
        return violation("source_option is set for a page that is not borderless");
    if (s.source_option != nullptr) {
        PNK_TRY(expect_equal("source_option.option_word", s.source_option->option_word, kSourceOptionWord));
        PNK_TRY(expect_zero("source_option.reserved_4", s.source_option->reserved_4));
        PNK_TRY(expect_zero("source_option.reserved_8", s.source_option->reserved_8));
    }
    // Quality and identity are only required to be set here. Their contents are checked by
    // check_quality_record and check_identity_record.
    if (s.quality == nullptr)
        return violation("quality is null");
    if (s.identity == nullptr)
        return violation("identity is null");
    // This check also leaves module_path known to be bounded, which check_module_record relies on
    // when it takes the folder.
    PNK_TRY(expect_module_file("module_path", s.module_path, kPrintModuleFileA));
    return std::nullopt;
}

CheckResult check_quality_record(const QualityRecord& q)
{
    PNK_TRY(expect_equal<int>("QualityRecord.version", q.version, kQualityRecordVersion));
    PNK_TRY(expect_equal("fixed_1759", q.fixed_1759, kQualityFixed1759));
    PNK_TRY(expect_range("density_factor", q.density_factor, 512, 1536));
    // The value is read as a signed 16-bit number, so a stored 65466 becomes -70 and is accepted.
    PNK_TRY(expect_range<int>("feed_offset", static_cast<std::int16_t>(q.feed_offset), -70, 70));
    PNK_TRY(expect_range<int>("pass_delay", q.pass_delay, 0, 50));
    PNK_TRY(expect_range<int>("paper_thickness", q.paper_thickness, 1, 15));
    // Only these five suction steps are accepted.
    PNK_TRY(expect_one_of("suction_percent", q.suction_percent, {100, 84, 66, 50, 34}));
    PNK_TRY(expect_zero("reserved_24", q.reserved_24));
    PNK_TRY(expect_zero("reserved_30", q.reserved_30));
    PNK_TRY(expect_range<int>("platen_gap", q.platen_gap, 0, 4));
    PNK_TRY(expect_range<int>("back_tension", q.back_tension, 0, 3));
    return std::nullopt;
}

CheckResult check_identity_record(const JobIdentityRecord& id)
{
    PNK_TRY(expect_equal<int>("JobIdentityRecord.version", id.version, kJobIdentityRecordVersion));
    PNK_TRY(expect_zero("reserved_8", id.reserved_8));
    PNK_TRY(expect_zero("reserved_36", id.reserved_36));
    PNK_TRY(expect_zero("reserved_40", id.reserved_40));
    PNK_TRY(expect_text("user_name", id.user_name, id.user_name_length, kUserNameMaxBytes));
    PNK_TRY(expect_text("job_name", id.job_name, id.job_name_length, kJobNameMaxBytes));
    PNK_TRY(expect_text("computer_name", id.computer_name, id.computer_name_length, kComputerNameMaxBytes));
    PNK_TRY(expect_text("driver_id", id.driver_id, id.driver_id_length, kDriverIdLength));
    // Safe to read as a C string only because expect_text has just confirmed it ends within
    // kDriverIdLength bytes. The text must then match exactly.
    if (std::string_view(id.driver_id) != kDriverIdText) {
        return violation("driver_id is \"" + cp1252_to_utf8(id.driver_id) + "\", expected \"" + kDriverIdText + "\"");
    }
    PNK_TRY(expect_text("os_text", id.os_text, id.os_text_length, kOsTextBufferBytes - 1));
    const std::string_view os(id.os_text);
    // An empty os_text is accepted. A text shorter than six bytes gives a shorter substring that
    // cannot match, so it is refused.
    if (!os.empty() && os.substr(0, 6) != "WinNT.") {
        return violation("os_text \"" + cp1252_to_utf8(os) + "\" does not begin with \"WinNT.\"");
    }
    return std::nullopt;
}

CheckResult check_module_record(const ModuleRecord& m, const JobSetupRecord& setup)
{
    // Relies on check_setup_record having passed for this setup, which leaves module_path set and
    // terminated.
    const std::string_view folder = folder_part(*bounded_text(setup.module_path, kModulePathBufferSize - 1));
    PNK_TRY(expect_module_file("first_module_path", m.first_module_path, kFirstSiblingFileA));
    PNK_TRY(expect_same_folder("first_module_path", m.first_module_path, folder));
    PNK_TRY(expect_module_file("second_module_path", m.second_module_path, kSecondSiblingFileA));
    PNK_TRY(expect_same_folder("second_module_path", m.second_module_path, folder));
    PNK_TRY(expect_equal("path_list_count", m.path_list_count, 1));
    if (m.module_path_list == nullptr)
        return violation("module_path_list is null");
    // The list holds one path followed by a null entry, matching path_list_count 1.
    if (m.module_path_list[1] != nullptr)
        return violation("module_path_list[1] is not null");
    const auto listed = bounded_text(m.module_path_list[0], kModulePathBufferSize - 1);
    if (!listed)
        return violation("module_path_list[0] is null or not a terminated path");
    // A list path with no file part must be the module folder itself, byte for byte, and must
    // exist as a directory.
    if (file_part(*listed).empty()) {
        // Colour 10 mode off: the folder alone.
        if (*listed != folder) {
            return violation("module_path_list[0] \"" + cp1252_to_utf8(*listed) + "\" is not the module folder");
        }
        if (!is_directory(to_posix_path(*listed))) {
            return violation("module_path_list[0] \"" + cp1252_to_utf8(*listed) + "\" does not exist");
        }
    } else {
        PNK_TRY(expect_module_file("module_path_list[0]", m.module_path_list[0], kColor10SiblingFileA));
        PNK_TRY(expect_same_folder("module_path_list[0]", m.module_path_list[0], folder));
        // Dereferences setup.identity, which check_setup_record has already required to be set.
        PNK_TRY(expect_zero("color10_word (colour 10 mode)", setup.identity->color10_word));
    }
    if (m.write_callback == nullptr)
        return violation("write_callback is null");
    PNK_TRY(expect_zero("ModuleRecord.reserved_20", m.reserved_20));
    return std::nullopt;
}

CheckResult check_color_record(const ColorRecord& c)
{
    PNK_TRY(expect_equal<int>("ColorRecord.version", c.version, kColorRecordVersion));
    // Only 0, 2, 4 and 7 are accepted, which are the same values page_color_for maps.
    PNK_TRY(expect_one_of("color_value", c.color_value, {0, 2, 4, 7}));
    PNK_TRY(expect_equal("fixed_3", c.fixed_3, 3));
    const std::int32_t reserved[] = {c.reserved_8,  c.reserved_16, c.reserved_20, c.reserved_24, c.reserved_28,
                                     c.reserved_32, c.reserved_36, c.reserved_44, c.reserved_48, c.reserved_52,
                                     c.reserved_56, c.reserved_60, c.reserved_64};
    for (std::int32_t r : reserved) {
        if (r != 0)
            return violation("a reserved field of the ColorRecord is " + std::to_string(r));
    }
    // Together with the checks below, a page without the mono gamma record ends up with gamma 180
    // or 220, and colour value 7 ends up with gamma 0.
    PNK_TRY(expect_one_of("gamma_value", c.gamma_value, {0, 180, 220}));
    // Papers with the mono gamma flag print in grey (colour value 7) with gamma 0 and a mono
    // gamma record; every other page has a gamma and no mono gamma record.
    const bool flagged = c.color_value == 7;
    if (flagged && c.mono_gamma == nullptr)
        return violation("mono_gamma is null for colour value 7");
    if (!flagged && c.mono_gamma != nullptr) {
        return violation("mono_gamma is set for colour value " + std::to_string(c.color_value));
    }
    if (flagged && c.gamma_value != 0) {
        return violation("gamma_value is " + std::to_string(c.gamma_value) + " with a mono gamma record, expected 0");
    }
    if (!flagged && c.gamma_value == 0)
        return violation("gamma_value is 0 without a mono gamma record");
    // Reached only for colour value 7, since the checks above already refused a mono gamma record
    // for any other value.
    if (const MonoGammaRecord* g = c.mono_gamma) {
        PNK_TRY(expect_equal("mono_gamma.fixed_1", g->fixed_1, 1));
        PNK_TRY(expect_one_of("mono_gamma.mono_gamma_value", g->mono_gamma_value, {160, 180, 200, 220, 240}));
        const std::int32_t rest[] = {g->reserved_4,  g->reserved_8,  g->reserved_16, g->reserved_20,
                                     g->reserved_24, g->reserved_28, g->reserved_32, g->reserved_36};
        for (std::int32_t r : rest) {
            if (r != 0)
                return violation("a reserved field of the MonoGammaRecord is " + std::to_string(r));
        }
    }
    return std::nullopt;
}

CheckResult check_color_mode(const ColorRecord& c, const std::vector<PrintModeMatch>& modes)
{
    // Colour pages take their colour value from the colour mode list or table A; monochrome
    // pages take column 10 of their row of table B or D.
    const bool color = c.color_value == 0 || c.color_value == 2;
    for (const PrintModeMatch& mode : modes) {
        if (mode.color == color && (color || mode.column_10 == c.color_value))
            return std::nullopt;
    }
    // When modes is empty the list in the message reads "()".
    std::string rows;
    for (const PrintModeMatch& mode : modes) {
        rows += (rows.empty() ? "" : ", ") + std::string(1, mode.table) + std::to_string(mode.row);
    }
    return violation("color_value " + std::to_string(c.color_value) + " does not belong to the job's print mode rows ("
                     + rows + ")");
}

CheckResult check_band(const BandRect* source, const BandBitmap* bitmap, std::int32_t zero, const BandRect* destination,
                       const BandReserved* reserved, const BandExpectation& expected)
{
    if (source == nullptr || bitmap == nullptr || destination == nullptr || reserved == nullptr) {
        return violation("a BandOut argument is null");
    }
    PNK_TRY(expect_zero("the fourth BandOut argument", zero));
    PNK_TRY(expect_zero("source.left", source->left));
    PNK_TRY(expect_zero("source.top", source->top));
    // Capping the width at 2^20 keeps width * 4 in the stride check below within int32.
    PNK_TRY(expect_range("source.right", source->right, 1, kMaxBandWidth));
    // Each band carries one or two rows.
    PNK_TRY(expect_range("source.bottom (rows in the band)", source->bottom, 1, 2));
    const std::int32_t width = source->right;
    const std::int32_t rows = source->bottom;
    PNK_TRY(expect_zero("destination.left", destination->left));
    PNK_TRY(expect_equal("destination.right", destination->right, width));
    // Bands must follow each other without gaps: after a band ending at row 10, the next must
    // start at destination top 10.
    PNK_TRY(expect_equal("destination.top", destination->top, expected.next_row));
    PNK_TRY(expect_equal("destination.bottom", destination->bottom, expected.next_row + rows));
    // The first band of a page, with expected width -1, sets no width. Later bands must keep the
    // width it used.
    if (expected.width >= 0)
        PNK_TRY(expect_equal("band width", width, expected.width));
    if (bitmap->bits == nullptr)
        return violation("bitmap.bits is null");
    // Four bytes per pixel are assumed. A 100-pixel band needs a stride of at least 400 that
    // divides by 4, so 402 is refused.
    if (bitmap->stride < width * 4 || bitmap->stride % 4 != 0) {
        return violation("bitmap.stride is " + std::to_string(bitmap->stride) + " for a band " + std::to_string(width)
                         + " pixels wide (at least " + std::to_string(width * 4) + ", a multiple of 4)");
    }
    PNK_TRY(expect_zero("reserved[0]", reserved->reserved_0));
    PNK_TRY(expect_zero("reserved[1]", reserved->reserved_4));
    PNK_TRY(expect_zero("reserved[2]", reserved->reserved_8));
    return std::nullopt;
}

}  // namespace pnk
