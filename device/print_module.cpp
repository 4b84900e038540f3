// The print-command module interface: print mode tables, error texts, the text buffers of the
// job records, loading the module, and the five device operations that fill the records.
#include "device/print_module.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "device/page_output.h"
#include "device/print_mode_tables.h"
#include "device/raster.h"
#include "device/setting_lists.h"
#include "plotcfg/plotter_definition.h"

// Process-global rather than local because the job records store these buffers' addresses, not
// copies, so they must outlive each fill call. Each path buffer holds at most 1023 bytes plus its
// NUL.
char g_module_path[kModulePathBufferSize] = {};
char g_first_module_path[kModulePathBufferSize] = {};
char g_second_module_path[kModulePathBufferSize] = {};
char g_list_module_path[kModulePathBufferSize] = {};
// Filled by fill_module_record: entry 0 is g_list_module_path, and entry 1 stays null to end the
// list.
const char* g_module_path_list[2] = {};
char g_user_name[kTextBufferBytes] = {};
char g_job_name[kTextBufferBytes] = {};
// One byte beyond kComputerNameMaxBytes for the NUL that CopyCp1252Text always writes.
char g_computer_name[kComputerNameMaxBytes + 1] = {};
char g_driver_id[kDriverIdLength + 1] = {};
char g_os_text[kOsTextBufferBytes] = {};

namespace {

// Pairs one of the module's negative answer codes with its text. PrintModuleErrorText scans these
// entries in order.
struct ErrorTextEntry {
    std::int32_t code;
    const char16_t* text;
};

constexpr ErrorTextEntry kErrorTexts[] = {
    {kPrintModuleProcedureViolation, u"API Call Procedure Violation"},
    {kPrintModuleMemoryWriteFailed, u"Failed to write to memory."},
    {kPrintModuleBadHandle, u"Incorrect handle used."},
    {kPrintModuleUnknownError, u"An error has occurred. The cause cannot be identified."},
    {kPrintModuleSpoolerError, u"Spooler Error"},
};

// Indexed by m_vacuum_index in fill_quality_record. For example, index 2 gives 66, and an index
// outside 0..4 reads nothing.
constexpr std::uint16_t kSuctionPercent[] = {100, 84, 66, 50, 34};

// Keeps the low 16 bits of the two's complement value. For example, -3 gives 0xFFFD, and 70000
// gives 4464.
std::uint16_t Low16(std::int32_t value) noexcept
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

// folder (code page 1252) followed by `file` into a path buffer; an empty path when the two do
// not fit together (the module then refuses the path instead of reading a cut one).
void BuildModulePath(char (&buffer)[kModulePathBufferSize], const char* file)
{
    // Cleared first so that every early return leaves an empty path, never part of one.
    buffer[0] = '\0';
    // An empty folder counts as 1 byte, just the terminator, so folder_length becomes 0 and the
    // path is the file alone. WideCharToMultiByte with length -1 counts the NUL and answers 0 on
    // failure, including when the buffer is too small.
    const int written = g_print_module_folder[0] == u'\0'
        ? 1
        : WideCharToMultiByte(1252, 0, g_print_module_folder, -1, buffer, static_cast<int>(sizeof buffer), nullptr,
                              nullptr);
    if (written <= 0) {
        buffer[0] = '\0';
        return;
    }
    // The count includes the terminator. For example, "C:\drv\" converts to 8 bytes, so the file
    // is appended at offset 7.
    const std::size_t folder_length = static_cast<std::size_t>(written) - 1;
    const std::size_t file_length = file ? std::strlen(file) : 0;
    // Uses >= because the NUL needs one byte too: a combined length of 1023 fits, and 1024 leaves
    // an empty path.
    if (folder_length + file_length >= sizeof buffer) {
        buffer[0] = '\0';
        return;
    }
    // A null file leaves the folder alone. fill_module_record relies on this for the list path
    // when Color10 mode is off.
    if (file_length != 0) {
        std::memcpy(buffer + folder_length, file, file_length);
    }
    buffer[folder_length + file_length] = '\0';
}

}  // namespace

bool PaperHasMonoGamma(std::int32_t cartridge, std::int32_t matte_paper, std::int32_t photo_paper) noexcept
{
    // Only the paper index of the current cartridge's list is read; the other index is ignored.
    return cartridge != 0 ? ListRow(PaperTypeListD, photo_paper).mono_gamma == 1
                          : ListRow(PaperTypeListB, matte_paper).mono_gamma == 1;
}

PrintModeTable SelectPrintModeTable(std::int32_t cartridge, std::int32_t color_output) noexcept
{
    if (cartridge != 0) {
        return color_output != 0 ? PrintModeTable::C_PhotoColor : PrintModeTable::D_PhotoMono;
    }
    return color_output != 0 ? PrintModeTable::A_MatteColor : PrintModeTable::B_MatteMono;
}

int PrintModeRowCount(PrintModeTable table) noexcept
{
    // Table D's 8 rows cover paper positions 0..3; the 12 rows of the other tables cover positions
    // 0..5.
    return table == PrintModeTable::D_PhotoMono ? 8 : 12;
}

const PrintModeEntry& PrintModeRow(PrintModeTable table, std::int32_t row) noexcept
{
    // Starts at table A so that rows is never unset, even for a value that matches no case.
    const PrintModeEntry* rows = kPrintModeTableA;
    switch (table) {
    case PrintModeTable::A_MatteColor: rows = kPrintModeTableA; break;
    case PrintModeTable::B_MatteMono: rows = kPrintModeTableB; break;
    case PrintModeTable::C_PhotoColor: rows = kPrintModeTableC; break;
    case PrintModeTable::D_PhotoMono: rows = kPrintModeTableD; break;
    }
    if (row < 0 || row >= PrintModeRowCount(table)) {
        // Parity keeps the resolution. Row 9 of table D becomes row 1, and -2 becomes row 0, since
        // -2 & 1 is 0.
        row = (row & 1) != 0 ? 1 : 0;
    }
    return rows[row];
}

void PrintModuleErrorText(std::int32_t code, std::u16string& text)
{
    // Code 0 and any unlisted code keep this text. The codes in the table are distinct, so at most
    // one entry matches.
    text = u"Other Error";
    for (const ErrorTextEntry& entry : kErrorTexts) {
        if (entry.code == code) {
            text = entry.text;
        }
    }
}

std::int32_t CopyCp1252Text(const WCHAR* text, std::int32_t max_bytes, char* buffer, std::size_t buffer_size)
{
    // Without a buffer nothing is written, and the answer is 0.
    if (!buffer || buffer_size == 0) {
        return 0;
    }
    std::string bytes;
    if (text && text[0] != u'\0') {
        // First pass asks for the size. needed counts the NUL, so a value of 1 or less means there
        // is nothing to convert.
        const int needed = WideCharToMultiByte(1252, 0, text, -1, nullptr, 0, nullptr, nullptr);
        if (needed > 1) {
            bytes.resize(static_cast<std::size_t>(needed));
            const int written = WideCharToMultiByte(1252, 0, text, -1, bytes.data(), needed, nullptr, nullptr);
            // Drops the terminator from the string. A failed second pass leaves the string empty.
            bytes.resize(written > 0 ? static_cast<std::size_t>(written - 1) : 0);
        }
    }
    // A negative max_bytes acts as 0. Code page 1252 is one byte per character, so cutting at a
    // byte count never splits a character.
    std::size_t length = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::max(max_bytes, 0)));
    // Keeps one byte free for the NUL. The answer excludes that NUL.
    length = std::min(length, buffer_size - 1);
    std::memcpy(buffer, bytes.data(), length);
    buffer[length] = '\0';
    return static_cast<std::int32_t>(length);
}

std::string JobNameFromDocument(const WCHAR* document_name)
{
    // Buffers as long as the name itself, so that every part of any name fits.
    const std::u16string name = document_name ? document_name : u"";
    const std::size_t size = name.size() + 1;
    // Drive needs at least 3 characters, as in "C:" plus NUL, even for an empty or one-character
    // name.
    std::u16string drive(std::max<std::size_t>(size, 3), u'\0');
    std::u16string folder(size, u'\0');
    std::u16string file(size, u'\0');
    std::u16string extension(size, u'\0');
    if (_wsplitpath_s(name.c_str(), drive.data(), drive.size(), folder.data(), folder.size(), file.data(), file.size(),
                      extension.data(), extension.size())
        != 0) {
        // On a split failure the file part is empty, so the job name is just ".dwg".
        file[0] = u'\0';
    }
    char buffer[kTextBufferBytes];
    // For example, "C:\plans\site.v2.dwg" splits into file "site.v2" and extension ".dwg", giving
    // "site.v2.dwg".
    const std::int32_t length = CopyCp1252Text(file.c_str(), kTextBufferBytes - 1, buffer, sizeof buffer);
    std::string job(buffer, static_cast<std::size_t>(length));
    job += ".dwg";
    // A long file part can push ".dwg" out. A 200-byte file part makes 204 bytes, which are cut to
    // 126 with no suffix.
    if (job.size() > static_cast<std::size_t>(kJobNameMaxBytes)) {
        job.resize(static_cast<std::size_t>(kJobNameMaxBytes));
    }
    return job;
}

bool PrintModule::load(const WCHAR* folder, std::u16string& failure)
{
    // Frees any earlier module and clears its entry pointers, so a reload never mixes entry points
    // of two loads.
    unload();
    std::u16string path = folder ? folder : u"";
    // Plain concatenation, so the folder must already end with a path separator.
    path += kPrintModuleFile;
    m_module = LoadLibraryW(path.c_str());
    if (!m_module) {
        failure = kPrintModuleLoadFailedText;
        return false;
    }
    init_job = print_module_entry<InitJobProc>(GetProcAddress(m_module, kInitJobName));
    init_page = print_module_entry<InitPageProc>(GetProcAddress(m_module, kInitPageName));
    band_out = print_module_entry<BandOutProc>(GetProcAddress(m_module, kBandOutName));
    terminate_page = print_module_entry<TerminatePageProc>(GetProcAddress(m_module, kTerminatePageName));
    destroy_job = print_module_entry<DestroyJobProc>(GetProcAddress(m_module, kDestroyJobName));
    reset_job = print_module_entry<ResetJobProc>(GetProcAddress(m_module, kResetJobName));
    terminate_page_ex = print_module_entry<TerminatePageExProc>(GetProcAddress(m_module, kTerminatePageExName));

    // Names the first missing one of the five entry points in this order. reset_job and
    // terminate_page_ex may be missing without failing the load.
    const char* missing = !init_job ? kInitJobName
        : !init_page                ? kInitPageName
        : !band_out                 ? kBandOutName
        : !terminate_page           ? kTerminatePageName
        : !destroy_job              ? kDestroyJobName
                                    : nullptr;
    if (missing) {
        // Room for the format text plus 32 characters for the entry name, which %hs reads as 8-bit
        // text.
        WCHAR text[sizeof kPrintModuleEntryMissingText / sizeof(WCHAR) + 32] = {};
        swprintf_s(text, kPrintModuleEntryMissingText, missing);
        failure = text;
        unload();
        return false;
    }
    return true;
}

void PrintModule::unload() noexcept
{
    if (m_module) {
        FreeLibrary(m_module);
    }
    m_module = nullptr;
    init_job = nullptr;
    init_page = nullptr;
    band_out = nullptr;
    terminate_page = nullptr;
    destroy_job = nullptr;
    reset_job = nullptr;
    terminate_page_ex = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The record fillers
// ---------------------------------------------------------------------------------------------

void RASTER_Driver::fill_setup_record(JobSetupRecord* record)
{
    if (!record) {
        return;
    }
    // 1 x 1 is used when there is no plotter definition, configuration or media.
    float width = 1.0f;
    float height = 1.0f;
    std::int32_t media_flag = 0;
    if (m_plotter_definition) {
        KT_Smart_Pointer<KT_Plotter_Configuration> configuration = m_plotter_definition->get_plotter_configuration();
        KT_Smart_Pointer<KT_Media_Configuration> media =
            configuration ? configuration->get_media_configuration() : KT_Smart_Pointer<KT_Media_Configuration>();
        if (media) {
            const KT_Media_Bounds bounds = media->get_printable_bounds();
            // Bounds are inclusive. For example, x_min 0 and x_max 99 give a width of 100.
            width = bounds.x_max - bounds.x_min + 1.0f;
            height = bounds.y_max - bounds.y_min + 1.0f;
            media_flag = media->get_media_option() != 0 ? 1 : 0;
        }
    }

    BuildModulePath(g_module_path, kPrintModuleFileA);

    const std::int32_t paper = m_cartridge != 0 ? m_photo_paper : m_matte_paper;
    // For example, paper position 2 gives row 4 at 360 dpi and row 5 otherwise. fill_color_record
    // reads this stored row, so it depends on this call having run first.
    m_print_mode_row = 2 * paper + (m_dpi == 360 ? 0 : 1);
    const PrintModeEntry& row = PrintModeRow(SelectPrintModeTable(m_cartridge, m_color_output), m_print_mode_row);

    record->version = kJobSetupRecordVersion;
    record->mode_col1 = row.column[1];
    record->mode_col2 = row.column[2];
    record->mode_col4 = row.column[4];
    record->mode_col5 = row.column[5];
    record->mode_col6 = row.column[6];
    record->mode_col7 = row.column[7];

    compute_printable_area(width, height, media_flag, record);

    record->media_code = row.column[0];
    record->mode_col9 = row.column[9];
    record->fixed_1 = 1;
    // Bit value 4 is set when m_both_side_process is non-zero, and column 8 supplies the other
    // bits.
    record->mode_flags = row.column[8] | (m_both_side_process != 0 ? 4 : 0);
    record->fixed_ffff = kJobSetupFixedFFFF;
    record->reserved_80 = 0;
    record->reserved_96 = 0;
    record->mode_col3 = row.column[3];
    // Rebuilt on every call from the current print module folder, so an empty buffer here means
    // the folder and file did not fit.
    record->module_path = g_module_path;
    record->reserved_112 = 0;
    record->reserved_124 = 0;
    record->reserved_128 = 0;
    record->reserved_132 = 0;
    record->reserved_136 = 0;
    record->source_option = nullptr;
}

void RASTER_Driver::fill_quality_record(QualityRecord* record)
{
    if (!record) {
        return;
    }
    record->version = kQualityRecordVersion;
    record->fixed_1759 = kQualityFixed1759;
    // For example, an ink density of 25 gives 1.25 x 1024 = 1280, and -10 gives 921.6, which
    // truncates toward zero to 921.
    record->density_factor = static_cast<std::int32_t>((static_cast<double>(m_ink_density) / 100.0 + 1.0) * 1024.0);
    record->feed_offset = Low16(m_feed_offset);
    record->pass_delay = Low16(m_path_delay_time);
    record->paper_thickness = Low16(m_paper_thick);
    // An index outside the table leaves suction_percent as the caller set it.
    if (m_vacuum_index >= 0 && m_vacuum_index < static_cast<std::int32_t>(std::size(kSuctionPercent))) {
        record->suction_percent = kSuctionPercent[m_vacuum_index];
    }
    record->reserved_24 = 0;
    record->platen_gap = Low16(ListRow(PlatenGapList, m_platen_gap_mode).value);
    record->reserved_30 = 0;
    record->back_tension = Low16(ListRow(BackTensionList, m_roll_tension_mode).value);
}

void RASTER_Driver::fill_identity_record(JobIdentityRecord* record)
{
    if (!record) {
        return;
    }
    record->version = kJobIdentityRecordVersion;
    // When Color10 mode is off, color10_word is left as the caller set it.
    if (m_color10_mode != 0) {
        record->color10_word = 0;
    }
    record->reserved_8 = 0;

    // A name longer than the fixed buffer is asked for again in full and then cut, never
    // handed over as whatever the short buffer held.
    WCHAR user[63] = {};
    DWORD user_size = 63;
    if (!GetUserNameW(user, &user_size)) {
        WCHAR long_user[UNLEN + 1] = {};
        DWORD long_size = UNLEN + 1;
        // If the larger buffer fails too, the name is empty with length 0. Either way it is capped
        // at 62 bytes.
        record->user_name_length = CopyCp1252Text(GetUserNameW(long_user, &long_size) ? long_user : u"",
                                                  kUserNameMaxBytes, g_user_name, sizeof g_user_name);
    } else {
        record->user_name_length = CopyCp1252Text(user, kUserNameMaxBytes, g_user_name, sizeof g_user_name);
    }
    record->user_name = g_user_name;

    // The terminator is forced so that strlen stays within the buffer whatever begin_picture left
    // there.
    g_job_name[sizeof g_job_name - 1] = '\0';
    record->job_name = g_job_name;
    record->job_name_length = static_cast<std::int32_t>(std::strlen(g_job_name));

    WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD computer_size = MAX_COMPUTERNAME_LENGTH + 1;
    // Same retry scheme as the user name, with a 256-character buffer.
    if (!GetComputerNameW(computer, &computer_size)) {
        WCHAR long_computer[256] = {};
        DWORD long_size = 256;
        record->computer_name_length = CopyCp1252Text(GetComputerNameW(long_computer, &long_size) ? long_computer : u"",
                                                      kComputerNameMaxBytes, g_computer_name, sizeof g_computer_name);
    } else {
        record->computer_name_length =
            CopyCp1252Text(computer, kComputerNameMaxBytes, g_computer_name, sizeof g_computer_name);
    }
    record->computer_name = g_computer_name;

    record->reserved_36 = 0;
    record->reserved_40 = 0;

    // Copies 15 bytes, the 14 characters plus NUL, which exactly fills g_driver_id.
    std::memcpy(g_driver_id, kDriverIdText, sizeof kDriverIdText);
    record->driver_id = g_driver_id;
    record->driver_id_length = kDriverIdLength;

    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = 276;
    if (GetVersionExW(&version)) {
        // "WinNT." is always present when the call succeeds. The version is appended only for NT
        // platform majors 4 to 6: for example, 6.1 gives "WinNT.6.1", and major 10 gives "WinNT."
        // alone.
        std::string text = "WinNT.";
        if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 4
            && version.dwMajorVersion <= 6) {
            text += std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion);
        }
        // Cut to at most 31 bytes so that the copy with its NUL fits.
        text.resize(std::min(text.size(), sizeof g_os_text - 1));
        std::memcpy(g_os_text, text.c_str(), text.size() + 1);
    }
    // If GetVersionExW fails, g_os_text keeps its previous contents: zero at load, or the text of
    // an earlier job.
    g_os_text[sizeof g_os_text - 1] = '\0';
    record->os_text = g_os_text;
    record->os_text_length = static_cast<std::int32_t>(std::strlen(g_os_text));
}

ModuleRecord* RASTER_Driver::fill_module_record(ModuleRecord* record)
{
    // The paths are built before the null check, so the globals are current even when no record is
    // passed; a null record is answered as is.
    BuildModulePath(g_first_module_path, kFirstSiblingFileA);
    BuildModulePath(g_second_module_path, kSecondSiblingFileA);
    // Without Color10 mode, the list's single entry is the folder alone.
    BuildModulePath(g_list_module_path, m_color10_mode != 0 ? kColor10SiblingFileA : nullptr);
    g_module_path_list[0] = g_list_module_path;
    g_module_path_list[1] = nullptr;
    if (!record) {
        return record;
    }
    record->first_module_path = g_first_module_path;
    record->second_module_path = g_second_module_path;
    record->module_path_list = g_module_path_list;
    // Matches the one non-null entry of g_module_path_list.
    record->path_list_count = 1;
    // The module hands printer data back through this callback.
    record->write_callback = OutputWriteCallback;
    record->reserved_20 = 0;
    return record;
}

void RASTER_Driver::fill_color_record(ColorRecord* record)
{
    if (!record) {
        return;
    }
    record->version = kColorRecordVersion;
    if (m_color_output != 0) {
        // The colour mode list value is used, except that cartridge 0 with matte paper 1 takes
        // column 10 of table A instead.
        record->color_value = ListRow(ColorModeList, m_color_correct_mode).value;
        if (m_cartridge == 0 && m_matte_paper == 1) {
            record->color_value = PrintModeRow(PrintModeTable::A_MatteColor, m_print_mode_row).column[10];
        }
    } else {
        // The monochrome table follows the cartridge. Table D's 8 rows make PrintModeRow fold
        // paper positions 4 and 5 back to row 0 or 1.
        const PrintModeTable table = m_cartridge != 0 ? PrintModeTable::D_PhotoMono : PrintModeTable::B_MatteMono;
        record->color_value = PrintModeRow(table, m_print_mode_row).column[10];
    }
    record->reserved_8 = 0;
    record->fixed_3 = 3;
    record->reserved_16 = record->reserved_20 = record->reserved_24 = 0;
    record->reserved_28 = record->reserved_32 = record->reserved_36 = 0;
    record->gamma_value = ListRow(GammaList, m_gamma_mode).value;
    // Monochrome output on a paper flagged for mono gamma sends a gamma of 0.
    if (m_color_output == 0 && PaperHasMonoGamma(m_cartridge, m_matte_paper, m_photo_paper)) {
        record->gamma_value = 0;
    }
    record->reserved_44 = record->reserved_48 = record->reserved_52 = 0;
    record->reserved_56 = record->reserved_60 = record->reserved_64 = 0;
    // Always null as filled here, so no mono gamma record is attached by this function.
    record->mono_gamma = nullptr;
}
