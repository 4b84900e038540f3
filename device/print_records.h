// The records, entry points and error codes shared with the print-command module Z_PNK204.
//
// This is the one definition of every structure that crosses to the module. The layouts are a
// byte-level contract with a separate 32-bit Windows module: little-endian, int = 32-bit
// signed, u16 = 16-bit unsigned, pointer = 32-bit address. The offsets below are checked at
// compile time for the 32-bit ABI; on a 64-bit build the pointer fields are pointer-sized and
// the natural 64-bit layout is checked instead, so the driver and the stand-in module (built
// from this same header) always agree.
//
// Fields that carry no value are named unused_<offset>; senders zero them and the module
// ignores them.
// Header-only: include it as "device/print_records.h".
#pragma once

#include <cstddef>
#include <cstdint>

// The module's entry points and the output callback use the Windows standard calling
// convention (callee pops the arguments). Only a 32-bit x86 build has a choice to make.
#if defined(__i386__)
#define PRINT_MODULE_CALL __attribute__((stdcall))
#else
#define PRINT_MODULE_CALL
#endif

// ---------------------------------------------------------------------------------------------
// Files and entry points
// ---------------------------------------------------------------------------------------------

// File names in the print module folder ("drv\" beside the host program).
inline constexpr char16_t kPrintModuleFile[] = u"Z_PNK204.DLL";
inline constexpr char16_t kFirstSiblingFile[] = u"Z_PRB266.DLL";
inline constexpr char16_t kSecondSiblingFile[] = u"Z_PTX41B.DLL";
inline constexpr char16_t kColor10SiblingFile[] = u"Z_PSV3KA.DLL";
// The same names as 8-bit text, as they are appended to the 8-bit paths of the records.
inline constexpr char kPrintModuleFileA[] = "Z_PNK204.DLL";
inline constexpr char kFirstSiblingFileA[] = "Z_PRB266.DLL";
inline constexpr char kSecondSiblingFileA[] = "Z_PTX41B.DLL";
inline constexpr char kColor10SiblingFileA[] = "Z_PSV3KA.DLL";

// Exported entry point names, looked up with GetProcAddress after each load.
inline constexpr char kInitJobName[] = "InitJob";
inline constexpr char kInitPageName[] = "InitPage";
inline constexpr char kBandOutName[] = "BandOut";
inline constexpr char kTerminatePageName[] = "TerminatePage";
inline constexpr char kDestroyJobName[] = "DestroyJob";
inline constexpr char kResetJobName[] = "ResetJob";
inline constexpr char kTerminatePageExName[] = "TerminatePageEx";

// Answers of the entry points: 0 is success, a negative value one of these error codes.
// The driver maps them to texts (PrintModuleErrorText); any other negative value is an error
// without a text of its own.
inline constexpr std::int32_t kPrintModuleOk = 0;
inline constexpr std::int32_t kPrintModuleProcedureViolation = -2;  // "API Call Procedure Violation"
inline constexpr std::int32_t kPrintModuleMemoryWriteFailed = -4;   // "Failed to write to memory."
inline constexpr std::int32_t kPrintModuleBadHandle = -5;           // "Incorrect handle used."
inline constexpr std::int32_t kPrintModuleUnknownError = -10;       // "An error has occurred. ..."
inline constexpr std::int32_t kPrintModuleSpoolerError = -15;       // "Spooler Error"

// Record versions the module expects.
inline constexpr std::uint16_t kJobSetupRecordVersion = 8;
inline constexpr std::uint16_t kQualityRecordVersion = 3;
inline constexpr std::uint16_t kJobIdentityRecordVersion = 3;
inline constexpr std::uint16_t kColorRecordVersion = 3;

// Fixed values of the records.
inline constexpr std::int32_t kQualityFixed1759 = 1759;
inline constexpr std::uint16_t kJobSetupFixedFFFF = 0xFFFF;
inline constexpr std::int32_t kSourceOptionWord = 0x00020001;  // u16 1, then u16 2, in memory
inline constexpr char kDriverIdText[] = "ZANTO KDX 1.00";
inline constexpr std::int32_t kDriverIdLength = 14;
inline constexpr std::int32_t kModulePathBufferSize = 1024;  // each 8-bit path buffer, bytes

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

struct QualityRecord;
struct JobIdentityRecord;
struct SourceOptionRecord;
struct MonoGammaRecord;

// Printer-data callback handed over in the ModuleRecord: (context, data, length) -> 1.
using OutputWriteCallbackProc = std::int32_t(PRINT_MODULE_CALL*)(std::int32_t context, const void* data,
                                                                 std::int32_t length);

// Second argument of InitJob, 144 bytes on the 32-bit ABI.
struct JobSetupRecord {
    // Every field starts zeroed, so a field that no fill step writes reaches the module as 0,
    // never as stale memory.
    std::uint16_t version{};              //   0: 8
    std::uint16_t unused_2{};             //   2
    std::int32_t mode_col1{};             //   4: print mode column 1
    std::int32_t mode_col2{};             //   8: column 2; 0 in grey or 1-bit output of unflagged papers
    std::int32_t mode_col4{};             //  12: column 4
    std::int32_t mode_col5{};             //  16: column 5
    std::int32_t mode_col6{};             //  20: column 6
    std::int32_t mode_col7{};             //  24: column 7
    std::int32_t paper_width{};           //  28: dots
    std::int32_t paper_height{};          //  32
    std::int32_t printable_width{};       //  36
    std::int32_t printable_height{};      //  40
    std::int32_t image_width{};           //  44
    std::int32_t image_height{};          //  48
    std::int32_t margin_1{};              //  52
    std::int32_t margin_2{};              //  56
    std::int32_t media_code{};            //  60: column 0
    std::int32_t mode_col9{};             //  64: column 9
    std::int32_t fixed_1{};               //  68: 1
    std::int32_t mode_flags{};            //  72: column 8, | 4 for bidirectional printing
    std::int32_t page_flags{};            //  76
    std::int32_t reserved_80{};           //  80: 0
    std::int32_t page_kind{};             //  84
    std::int32_t paper_id{};              //  88
    std::uint16_t fixed_ffff{};           //  92: 0xFFFF
    std::uint16_t unused_94{};            //  94
    std::int32_t reserved_96{};           //  96: 0
    std::int32_t mode_col3{};             // 100: column 3
    SourceOptionRecord* source_option{};  // 104: null, or the source option record (media source 2)
    std::int32_t margin_3{};              // 108
    std::int32_t reserved_112{};          // 112: 0
    QualityRecord* quality{};             // 116
    JobIdentityRecord* identity{};        // 120
    std::int32_t reserved_124{};          // 124: 0
    std::int32_t reserved_128{};          // 128: 0
    std::int32_t reserved_132{};          // 132: 0
    std::int32_t reserved_136{};          // 136: 0
    const char* module_path{};            // 140: 8-bit full path of Z_PNK204.DLL
};

// Pointed to by JobSetupRecord::quality; 34 bytes (the driver reserves 36).
struct QualityRecord {
    std::uint16_t version;          //  0: 3
    std::uint16_t unused_2;         //  2
    std::int32_t fixed_1759;        //  4: 1759
    std::int32_t density_factor;    //  8: trunc((ink density / 100 + 1) * 1024)
    std::uint16_t feed_offset;      // 12: low 16 bits of the feed offset (two's complement)
    std::uint16_t pass_delay;       // 14: drying time per pass, 0.1 s
    std::uint16_t paper_thickness;  // 16: 0.1 mm
    std::uint16_t suction_percent;  // 18: 100, 84, 66, 50 or 34
    std::uint16_t unused_20;        // 20
    std::uint16_t unused_22;        // 22
    std::uint16_t reserved_24;      // 24: 0
    std::uint16_t platen_gap;       // 26: platen gap list value
    std::uint16_t unused_28;        // 28
    std::uint16_t reserved_30;      // 30: 0
    std::uint16_t back_tension;     // 32: back tension list value
};
// The record proper ends at byte 34; the type is padded to its 4-byte alignment, which is the
// 36 bytes the driver reserves for it.
inline constexpr std::size_t kQualityRecordBytes = 34;

// Pointed to by JobSetupRecord::identity; 60 bytes on the 32-bit ABI. Texts are 8-bit, code page
// 1252, NUL-terminated; lengths are byte counts without the terminator.
struct JobIdentityRecord {
    std::uint16_t version;              //  0: 3
    std::uint16_t unused_2;             //  2
    std::int32_t color10_word;          //  4: 0 when Color10Mode is on
    std::int32_t reserved_8;            //  8: 0
    const char* user_name;              // 12
    std::int32_t user_name_length;      // 16: at most 62
    const char* job_name;               // 20
    std::int32_t job_name_length;       // 24: at most 126
    const char* computer_name;          // 28
    std::int32_t computer_name_length;  // 32: at most 32
    std::int32_t reserved_36;           // 36: 0
    std::int32_t reserved_40;           // 40: 0
    const char* driver_id;              // 44: "ZANTO KDX 1.00"
    std::int32_t driver_id_length;      // 48: 14
    const char* os_text;                // 52: "WinNT." and maybe "6.1"
    std::int32_t os_text_length;        // 56
};
inline constexpr std::int32_t kUserNameMaxBytes = 62;
inline constexpr std::int32_t kJobNameMaxBytes = 126;
inline constexpr std::int32_t kComputerNameMaxBytes = 32;
inline constexpr std::int32_t kOsTextBufferBytes = 32;
inline constexpr std::int32_t kTextBufferBytes = 256;  // user name and job name buffers

// Third argument of InitJob, 24 bytes on the 32-bit ABI.
struct ModuleRecord {
    const char* first_module_path;           //  0: folder + "Z_PRB266.DLL"
    const char* second_module_path;          //  4: folder + "Z_PTX41B.DLL"
    const char* const* module_path_list;     //  8: {folder [+ "Z_PSV3KA.DLL"], null}
    std::int32_t path_list_count;            // 12: 1
    OutputWriteCallbackProc write_callback;  // 16: OutputWriteCallback
    std::int32_t reserved_20;                // 20: 0
};

// Second argument of InitPage, 72 bytes on the 32-bit ABI.
struct ColorRecord {
    std::uint16_t version;     //  0: 3
    std::uint16_t unused_2;    //  2
    std::int32_t color_value;  //  4: colour mode value (0, 2) or print mode column 10
    std::int32_t reserved_8;   //  8: 0
    std::int32_t fixed_3;      // 12: 3
    std::int32_t reserved_16;  // 16..36: 0
    std::int32_t reserved_20;
    std::int32_t reserved_24;
    std::int32_t reserved_28;
    std::int32_t reserved_32;
    std::int32_t reserved_36;
    std::int32_t gamma_value;  // 40: gamma x 100, or 0 for flagged papers in monochrome
    std::int32_t reserved_44;  // 44..64: 0
    std::int32_t reserved_48;
    std::int32_t reserved_52;
    std::int32_t reserved_56;
    std::int32_t reserved_60;
    std::int32_t reserved_64;
    MonoGammaRecord* mono_gamma;  // 68: null, or the mono gamma record
};

// Pointed to by ColorRecord::mono_gamma for flagged papers in monochrome output; 40 bytes.
struct MonoGammaRecord {
    std::int32_t fixed_1;           //  0: 1
    std::int32_t reserved_4;        //  4: 0
    std::int32_t reserved_8;        //  8: 0
    std::int32_t mono_gamma_value;  // 12: mono gamma list value (gamma x 100)
    std::int32_t reserved_16;       // 16..36: 0
    std::int32_t reserved_20;
    std::int32_t reserved_24;
    std::int32_t reserved_28;
    std::int32_t reserved_32;
    std::int32_t reserved_36;
};

// Pointed to by JobSetupRecord::source_option for roll paper borderless; 12 bytes.
struct SourceOptionRecord {
    std::int32_t option_word;  //  0: 0x00020001
    std::int32_t reserved_4;   //  4: 0
    std::int32_t reserved_8;   //  8: 0
};

// Band rectangles of BandOut (source and destination), 16 bytes: right and bottom exclusive.
struct BandRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Pixels of one band, 8 bytes on the 32-bit ABI: rows of 32-bit pixels, bytes red, green,
// blue, 0 in memory, `stride` bytes apart.
struct BandBitmap {
    std::int32_t stride;
    const void* bits;
};

// Last argument of BandOut, 12 bytes: three ints 0.
struct BandReserved {
    std::int32_t reserved_0;
    std::int32_t reserved_4;
    std::int32_t reserved_8;
};

// One row of a print mode table: 16 int32 columns, 64 bytes.
struct PrintModeEntry {
    std::int32_t column[16];
};

// ---------------------------------------------------------------------------------------------
// Entry point types
// ---------------------------------------------------------------------------------------------

using InitJobProc = std::int32_t(PRINT_MODULE_CALL*)(std::int32_t* job, JobSetupRecord* setup, ModuleRecord* modules);
using InitPageProc = std::int32_t(PRINT_MODULE_CALL*)(std::int32_t job, ColorRecord* color);
using BandOutProc = std::int32_t(PRINT_MODULE_CALL*)(std::int32_t job, BandRect* source, BandBitmap* bitmap,
                                                     std::int32_t zero, BandRect* destination, BandReserved* reserved);
using TerminatePageProc = std::int32_t(PRINT_MODULE_CALL*)(std::int32_t job);
using DestroyJobProc = std::int32_t(PRINT_MODULE_CALL*)(std::int32_t job);
// Looked up by the driver and never called.
using ResetJobProc = std::int32_t(PRINT_MODULE_CALL*)(std::int32_t job);
using TerminatePageExProc = std::int32_t(PRINT_MODULE_CALL*)(std::int32_t job);

// The entry point type of an address that GetProcAddress answered (a FARPROC or a void*).
// Goes through void (*)(), the generic function pointer type, so no cast warning fires.
template <class Proc, class Address>
Proc print_module_entry(Address address)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(address));
}

// ---------------------------------------------------------------------------------------------
// Layout checks
// ---------------------------------------------------------------------------------------------

static_assert(sizeof(std::int32_t) == 4 && sizeof(std::uint16_t) == 2);
static_assert(sizeof(PrintModeEntry) == 64);
static_assert(sizeof(MonoGammaRecord) == 40);
static_assert(sizeof(SourceOptionRecord) == 12);
static_assert(sizeof(BandRect) == 16);
static_assert(sizeof(BandReserved) == 12);
static_assert(sizeof(QualityRecord) == 36);
static_assert(offsetof(QualityRecord, version) == 0);
static_assert(offsetof(QualityRecord, fixed_1759) == 4);
static_assert(offsetof(QualityRecord, density_factor) == 8);
static_assert(offsetof(QualityRecord, feed_offset) == 12);
static_assert(offsetof(QualityRecord, pass_delay) == 14);
static_assert(offsetof(QualityRecord, paper_thickness) == 16);
static_assert(offsetof(QualityRecord, suction_percent) == 18);
static_assert(offsetof(QualityRecord, unused_20) == 20);
static_assert(offsetof(QualityRecord, unused_22) == 22);
static_assert(offsetof(QualityRecord, reserved_24) == 24);
static_assert(offsetof(QualityRecord, platen_gap) == 26);
static_assert(offsetof(QualityRecord, unused_28) == 28);
static_assert(offsetof(QualityRecord, reserved_30) == 30);
static_assert(offsetof(QualityRecord, back_tension) == 32);
static_assert(offsetof(QualityRecord, back_tension) + sizeof(std::uint16_t) == kQualityRecordBytes);
static_assert(offsetof(ColorRecord, color_value) == 4);
static_assert(offsetof(ColorRecord, fixed_3) == 12);
static_assert(offsetof(ColorRecord, reserved_36) == 36);
static_assert(offsetof(ColorRecord, gamma_value) == 40);
static_assert(offsetof(ColorRecord, reserved_64) == 64);
static_assert(offsetof(MonoGammaRecord, mono_gamma_value) == 12);
static_assert(offsetof(JobSetupRecord, mode_col1) == 4);
static_assert(offsetof(JobSetupRecord, mode_col7) == 24);
static_assert(offsetof(JobSetupRecord, paper_width) == 28);
static_assert(offsetof(JobSetupRecord, image_height) == 48);
static_assert(offsetof(JobSetupRecord, margin_2) == 56);
static_assert(offsetof(JobSetupRecord, media_code) == 60);
static_assert(offsetof(JobSetupRecord, mode_flags) == 72);
static_assert(offsetof(JobSetupRecord, page_flags) == 76);
static_assert(offsetof(JobSetupRecord, page_kind) == 84);
static_assert(offsetof(JobSetupRecord, paper_id) == 88);
static_assert(offsetof(JobSetupRecord, fixed_ffff) == 92);
static_assert(offsetof(JobSetupRecord, unused_94) == 94);
static_assert(offsetof(JobSetupRecord, reserved_96) == 96);
static_assert(offsetof(JobSetupRecord, mode_col3) == 100);
static_assert(offsetof(JobSetupRecord, source_option) == 104);
static_assert(offsetof(JobIdentityRecord, color10_word) == 4);
static_assert(offsetof(JobIdentityRecord, reserved_8) == 8);
static_assert(offsetof(ModuleRecord, first_module_path) == 0);

#if UINTPTR_MAX == 0xFFFFFFFFu
// The module's own ABI: every offset of every record that holds a pointer.
static_assert(sizeof(JobSetupRecord) == 144);
static_assert(offsetof(JobSetupRecord, version) == 0);
static_assert(offsetof(JobSetupRecord, unused_2) == 2);
static_assert(offsetof(JobSetupRecord, mode_col2) == 8);
static_assert(offsetof(JobSetupRecord, mode_col4) == 12);
static_assert(offsetof(JobSetupRecord, mode_col5) == 16);
static_assert(offsetof(JobSetupRecord, mode_col6) == 20);
static_assert(offsetof(JobSetupRecord, paper_height) == 32);
static_assert(offsetof(JobSetupRecord, printable_width) == 36);
static_assert(offsetof(JobSetupRecord, printable_height) == 40);
static_assert(offsetof(JobSetupRecord, image_width) == 44);
static_assert(offsetof(JobSetupRecord, margin_1) == 52);
static_assert(offsetof(JobSetupRecord, mode_col9) == 64);
static_assert(offsetof(JobSetupRecord, fixed_1) == 68);
static_assert(offsetof(JobSetupRecord, reserved_80) == 80);
static_assert(offsetof(JobSetupRecord, margin_3) == 108);
static_assert(offsetof(JobSetupRecord, reserved_112) == 112);
static_assert(offsetof(JobSetupRecord, quality) == 116);
static_assert(offsetof(JobSetupRecord, identity) == 120);
static_assert(offsetof(JobSetupRecord, reserved_124) == 124);
static_assert(offsetof(JobSetupRecord, reserved_128) == 128);
static_assert(offsetof(JobSetupRecord, reserved_132) == 132);
static_assert(offsetof(JobSetupRecord, reserved_136) == 136);
static_assert(offsetof(JobSetupRecord, module_path) == 140);

static_assert(sizeof(JobIdentityRecord) == 60);
static_assert(offsetof(JobIdentityRecord, user_name) == 12);
static_assert(offsetof(JobIdentityRecord, user_name_length) == 16);
static_assert(offsetof(JobIdentityRecord, job_name) == 20);
static_assert(offsetof(JobIdentityRecord, job_name_length) == 24);
static_assert(offsetof(JobIdentityRecord, computer_name) == 28);
static_assert(offsetof(JobIdentityRecord, computer_name_length) == 32);
static_assert(offsetof(JobIdentityRecord, reserved_36) == 36);
static_assert(offsetof(JobIdentityRecord, reserved_40) == 40);
static_assert(offsetof(JobIdentityRecord, driver_id) == 44);
static_assert(offsetof(JobIdentityRecord, driver_id_length) == 48);
static_assert(offsetof(JobIdentityRecord, os_text) == 52);
static_assert(offsetof(JobIdentityRecord, os_text_length) == 56);

static_assert(sizeof(ModuleRecord) == 24);
static_assert(offsetof(ModuleRecord, second_module_path) == 4);
static_assert(offsetof(ModuleRecord, module_path_list) == 8);
static_assert(offsetof(ModuleRecord, path_list_count) == 12);
static_assert(offsetof(ModuleRecord, write_callback) == 16);
static_assert(offsetof(ModuleRecord, reserved_20) == 20);

static_assert(sizeof(ColorRecord) == 72);
static_assert(offsetof(ColorRecord, mono_gamma) == 68);
static_assert(sizeof(BandBitmap) == 8);
static_assert(offsetof(BandBitmap, bits) == 4);
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// Native 64-bit build: pointers are 8 bytes and aligned to 8.
static_assert(sizeof(JobSetupRecord) == 160);
static_assert(offsetof(JobSetupRecord, margin_3) == 112);
static_assert(offsetof(JobSetupRecord, reserved_112) == 116);
static_assert(offsetof(JobSetupRecord, quality) == 120);
static_assert(offsetof(JobSetupRecord, identity) == 128);
static_assert(offsetof(JobSetupRecord, reserved_136) == 148);
static_assert(offsetof(JobSetupRecord, module_path) == 152);
static_assert(sizeof(JobIdentityRecord) == 104);
static_assert(offsetof(JobIdentityRecord, user_name) == 16);
static_assert(offsetof(JobIdentityRecord, os_text_length) == 96);
static_assert(sizeof(ModuleRecord) == 48);
static_assert(offsetof(ModuleRecord, write_callback) == 32);
static_assert(sizeof(ColorRecord) == 80);
static_assert(offsetof(ColorRecord, mono_gamma) == 72);
static_assert(sizeof(BandBitmap) == 16);
#endif
