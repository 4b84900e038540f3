// The driver's side of the print-command module Z_PNK204: the print mode tables, the texts of
// its error codes, the process-global text buffers the job records point into, and the loaded
// module with its entry points.
//
// The record layouts themselves are in device/print_records.h; the device operations that
// fill them (RASTER_Driver::fill_*_record) are declared with the device.
#pragma once

#include <cstdint>
#include <string>

#include "device/print_records.h"
#include "win32/types.h"

// ---------------------------------------------------------------------------------------------
// Print mode tables
// ---------------------------------------------------------------------------------------------

// One table per cartridge and colour mode. Paper position p of a paper type list owns rows
// 2p (360 dpi) and 2p + 1 (every other resolution) of the table of the same letter.
enum class PrintModeTable { A_MatteColor, B_MatteMono, C_PhotoColor, D_PhotoMono };

// The table of a cartridge (0 Matte Black, else Photo Black) and colour output (0 monochrome).
PrintModeTable SelectPrintModeTable(std::int32_t cartridge, std::int32_t color_output) noexcept;
// Rows of a table: 12, 12, 12 and 8.
int PrintModeRowCount(PrintModeTable table) noexcept;
// Row `row` of a table. A row outside the table is read as the row of paper position 0 at the
// same resolution (row 0 or 1), so a stored position never reads outside a table.
const PrintModeEntry& PrintModeRow(PrintModeTable table, std::int32_t row) noexcept;

// The paper's mono-gamma flag: its row of paper type list D (Photo Black, cartridge non-zero)
// or of list B (Matte Black). Such papers print monochrome through the mono gamma list.
bool PaperHasMonoGamma(std::int32_t cartridge, std::int32_t matte_paper, std::int32_t photo_paper) noexcept;

// ---------------------------------------------------------------------------------------------
// Error texts
// ---------------------------------------------------------------------------------------------

// text := the text of an entry point's error code; "Other Error" for a code without its own.
void PrintModuleErrorText(std::int32_t code, std::u16string& text);

// Texts of the failures the module's own codes do not cover.
inline constexpr char16_t kPrintModuleLoadFailedText[] = u"Z_PNK204.DLL could not be loaded.";
inline constexpr char16_t kPrintModuleEntryMissingText[] = u"Z_PNK204.DLL lacks the entry point %hs.";

// ---------------------------------------------------------------------------------------------
// Process-global text buffers (one plot per process); zero when the driver is loaded
// ---------------------------------------------------------------------------------------------

extern char g_module_path[kModulePathBufferSize];         // folder + "Z_PNK204.DLL"
extern char g_first_module_path[kModulePathBufferSize];   // folder + "Z_PRB266.DLL"
extern char g_second_module_path[kModulePathBufferSize];  // folder + "Z_PTX41B.DLL"
extern char g_list_module_path[kModulePathBufferSize];    // folder [+ "Z_PSV3KA.DLL"]
extern const char* g_module_path_list[2];                 // {g_list_module_path, null}
extern char g_user_name[kTextBufferBytes];
extern char g_job_name[kTextBufferBytes];  // written by begin_picture
extern char g_computer_name[kComputerNameMaxBytes + 1];
extern char g_driver_id[kDriverIdLength + 1];
extern char g_os_text[kOsTextBufferBytes];

// Wide text in code page 1252 (no best fit; a character the code page lacks becomes '?'),
// cut to its first `max_bytes` bytes and copied NUL-terminated into `buffer` of `buffer_size`
// bytes (max_bytes < buffer_size). Answers the length written.
std::int32_t CopyCp1252Text(const WCHAR* text, std::int32_t max_bytes, char* buffer, std::size_t buffer_size);

// The job name of a document name: the file-name part without its extension, in code page
// 1252, followed by ".dwg", cut to its first 126 bytes. Any length of document name is taken.
std::string JobNameFromDocument(const WCHAR* document_name);

// ---------------------------------------------------------------------------------------------
// The loaded module
// ---------------------------------------------------------------------------------------------

// Z_PNK204 loaded from the print module folder with its entry points. Freed when destroyed.
class PrintModule {
public:
    PrintModule() = default;
    ~PrintModule() { unload(); }
    PrintModule(const PrintModule&) = delete;
    PrintModule& operator=(const PrintModule&) = delete;

    // Loads folder + "Z_PNK204.DLL" and looks up its seven entry points. False, with the module
    // freed again and `failure` set to a text of its own, when it does not load or lacks one of
    // the five entry points the job calls.
    bool load(const WCHAR* folder, std::u16string& failure);
    void unload() noexcept;
    bool loaded() const noexcept { return m_module != nullptr; }

    InitJobProc init_job = nullptr;
    InitPageProc init_page = nullptr;
    BandOutProc band_out = nullptr;
    TerminatePageProc terminate_page = nullptr;
    DestroyJobProc destroy_job = nullptr;
    // Looked up, never called.
    ResetJobProc reset_job = nullptr;
    TerminatePageExProc terminate_page_ex = nullptr;

private:
    HMODULE m_module = nullptr;
};
