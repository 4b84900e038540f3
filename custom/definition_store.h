// The advanced-definitions store: the per-paper settings of the Custom Properties dialogs.
//
// For each of the 22 papers and for 360 and 720 dpi the dialogs keep ten values (gamma, mono
// gamma, bidirectional printing and seven mechanical adjustments). The values of the papers that
// are not in use live in the working file "zanto36X58X.px_" in the user's temporary folder, an
// 8-bit tag text:
//
//   <zanto>
//     <dpi360>
//       <paper01>
//         <gamma>1</gamma><bothway>1</bothway>...<mono>3</mono>
//       </paper01>
//       ... paper02 .. paper22
//     </dpi360>
//     <dpi720> ... </dpi720>
//   </zanto>
//
// Readers find tags anywhere (first occurrence counts), so line breaks, indentation and the order
// of the value tags are free in a file that is read; both writers produce the layout above.
// While a dialog is open the papers live in 44 slots (paper 1-22 x 360/720 dpi).
//
// The file may come from anywhere (Import, a hand-edited file). Every piece that a reader copies
// has a fixed limit (whole text 45056 bytes, resolution block 8192, paper block 1024, value 100,
// NUL included); a text with a piece over its limit is refused as invalid, and no operation ever
// writes outside a buffer, whatever the input.
//
// All texts are NUL-terminated 8-bit texts; a text ends at its first NUL. Nothing here throws.
// The state is process-wide and unlocked: one Custom Properties dialog at a time.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "win32/types.h"

// Buffer sizes in bytes (wide characters for the two paths), terminator included.
inline constexpr std::size_t kTempFolderLength = 2048;
inline constexpr std::size_t kWorkingFilePathLength = 1024;
inline constexpr std::size_t kDefinitionTextSize = 45056;
inline constexpr std::size_t kResolutionBlockSize = 8192;
inline constexpr std::size_t kPaperBlockSize = 1024;
inline constexpr std::size_t kPaperSlotSize = 8192;
inline constexpr std::size_t kValueTextSize = 100;
inline constexpr std::size_t kPaperLineSize = 1024;

inline constexpr int kPaperCount = 22;
inline constexpr int kPaperSlotCount = 2 * kPaperCount;
inline constexpr int kPaperValueCount = 10;

inline constexpr WCHAR kDefinitionFileName[] = u"zanto36X58X.px_";

// Length of the file that the defaults make, and of one default value line.
inline constexpr std::size_t kDefaultDefinitionTextLength = 10887;
inline constexpr std::size_t kDefaultPaperLineLength = 210;

// Module-level state of the store; zero at load, filled by OpenDefinitionStore.
struct DefinitionStore {
    WCHAR temp_folder[kTempFolderLength];             // trailing separator included; kept for Export
    WCHAR working_file_path[kWorkingFilePathLength];  // temp_folder + kDefinitionFileName
    char text[kDefinitionTextSize];                   // the file's text, read or being written
    char slots[kPaperSlotCount][kPaperSlotSize];      // block content of each paper and resolution
    int text_valid;                                   // 1 when the working file read was valid
};
extern DefinitionStore g_definition_store;

// ---- Tag search --------------------------------------------------------------------------------

// GetTagContent answers this when the tag pair is found but its content does not fit `out`.
inline constexpr int kTagContentTooLong = -2;

// Finds the first `open_tag` at or after `start` and the first `close_tag` after it. Answers 0
// and the offsets of the first content byte and of the close tag, or -1 (outputs untouched) when
// either tag is missing, when the open tag ends the text, or when `start` lies outside the text.
int FindTagSpan(const char* text, const char* open_tag, const char* close_tag, int start, int& content_begin,
                int& content_end);

// As FindTagSpan, and copies the content with a terminating NUL into `out`. Answers -1 when the
// tags are not found and kTagContentTooLong when the content and its NUL do not fit `out`; in
// both cases `out` is untouched.
int GetTagContent(const char* text, const char* open_tag, const char* close_tag, int start, int& content_begin,
                  int& content_end, std::span<char> out);

// ---- Papers ------------------------------------------------------------------------------------

// A paper: its paper type list (cartridge and colour output) and its position in that list.
struct PaperIdentity {
    int photo_black;   // 1 Photo Black, 0 Matte Black
    int position;      // 0-5 (0-3 for Photo Black in monochrome)
    int color_output;  // 1 colour, 0 monochrome
};

// Paper number 1-22 of a paper: 1-6 Matte Black colour, 7-12 Photo Black colour, 13-18 Matte
// Black monochrome, 19-22 Photo Black monochrome. Non-zero cartridge and colour flags count as
// 1; a position outside its list answers 0.
constexpr int GetPaperNumber(int photo_black, int position, int color_output)
{
    const bool photo = photo_black != 0;
    const bool color = color_output != 0;
    const int papers_in_list = (photo && !color) ? 4 : 6;
    if (position < 0 || position >= papers_in_list) {
        return 0;
    }
    return position + 1 + (photo ? 6 : 0) + (color ? 0 : 12);
}

// The paper of number 1-22; other numbers answer a position of -1.
constexpr PaperIdentity GetPaperOfNumber(int paper_number)
{
    if (paper_number < 1 || paper_number > kPaperCount) {
        return {0, -1, 0};
    }
    const int color_output = paper_number <= 12 ? 1 : 0;
    const int in_mode = paper_number - 1 - (color_output ? 0 : 12);
    const int photo_black = in_mode >= 6 ? 1 : 0;
    return {photo_black, in_mode - (photo_black ? 6 : 0), color_output};
}

// Paper defaults record number: position + 6 (Photo Black) + 40 (monochrome) + 20 (720.0 dpi).
// Any resolution other than 720.0 counts as 360 dpi; the position is not checked.
constexpr int GetPaperRecordIndex(int position, float x_resolution, int photo_black, int color_output)
{
    // Unsigned so that a wild position wraps instead of overflowing.
    const unsigned offset = (photo_black ? 6u : 0u) + (color_output ? 0u : 40u) + (x_resolution == 720.0f ? 20u : 0u);
    return static_cast<int>(static_cast<unsigned>(position) + offset);
}

// ---- Values a plot can use --------------------------------------------------------------------

// The range of each value (in value order) that a plot can use; Import refuses a file with a
// value outside it. A file from elsewhere may hold more than the dialogs produce:
// - bothway and the list positions (gamma, back tension, platen gap, mono gamma): any value,
//   since the device prints bidirectionally for any non-zero value and reads a position outside
//   its list as the list's first row;
// - the adjustments go as they are into the print-command module's quality record, which takes
//   only the printer's own ranges (an ink density factor of 512..1536, that is -50..50 %; a feed
//   adjustment of -70..70; drying time 0..50; paper thickness 1..15; one of the five suction
//   rows): a plot with any other value is refused by the module.
struct PaperValueRange {
    int min;
    int max;
};
inline constexpr PaperValueRange kAnyValue = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
inline constexpr std::array<PaperValueRange, kPaperValueCount> kPaperValueRanges = {{
    kAnyValue,  // gamma: gamma list position
    kAnyValue,  // bothway
    {-50, 50},  // inkdensity, %
    {0, 50},    // delaytime, 0.1 s
    {-70, 70},  // feedoffset, 0.01 %
    {0, 4},     // vacuum
    kAnyValue,  // rolltension: back tension list position
    {1, 15},    // paperthick, 0.1 mm
    kAnyValue,  // gap: platen gap list position
    kAnyValue,  // mono: mono gamma list position
}};

// ---- Validation and splitting ------------------------------------------------------------------

// 1 when the text has the root, both resolution blocks and all 44 paper blocks with their ten
// value tags, each piece within its limit; else 0.
int CheckDefinitionText(const char* text);

// 1 when the paper's block exists in the resolution block content and holds all ten value tags.
int CheckPaperBlock(const char* resolution_block, int photo_black, int position, int color_output);

// Copies the content of the paper's block of the named resolution block into `slot`; names come
// without brackets ("paper01".."paper22", "dpi360"/"dpi720"). 0 when found and copied, else -1
// with `slot` untouched.
int GetPaperBlock(const char* text, const char* paper_name, const char* resolution_name, std::span<char> slot);

// A value of an imported text that no plot could use.
struct UnusableValue {
    int resolution_dpi;       // 360 or 720
    int paper_number;         // 1-22
    std::size_t value_index;  // which value, in value order
    int value;                // as the slots read it
};

// 1 when CheckDefinitionText accepts the text and every value of its 44 papers (as the slots
// would read them) lies in kPaperValueRanges; else 0. Import accepts only such a text, so that a
// file from elsewhere cannot put values into the items that no plot could use. When a value is
// the reason, the first one (360 dpi first, papers and values in order) goes to `unusable`.
int CheckImportedText(const char* text, UnusableValue* unusable = nullptr);

// Names the value for a person: "<vacuum> of <paper05> in <dpi720>: 7 is outside 0..4".
std::string DescribeUnusableValue(const UnusableValue& unusable);

// Fills all 44 slots from a text that CheckDefinitionText accepted. Slots whose block is
// missing or too long (a text that was not validated) keep their content.
void SplitDefinitionText(const char* text);

// ---- Values ------------------------------------------------------------------------------------

// Reads the ten values of a paper block in value order. Each value text is optional white
// space, an optional sign and decimal digits; the first other character ends it, no digits
// read 0 and numbers beyond the 32-bit range saturate. Each output is written as soon as its tag
// is found; at the first missing tag (or a value text over 99 bytes) the operation answers 0 and
// leaves that output and all later ones untouched. 1 when all ten were read.
int ParsePaperBlock(const char* block, int& gamma, int& bothway, int& inkdensity, int& delaytime, int& feedoffset,
                    int& vacuum, int& rolltension, int& paperthick, int& gap, int& mono);

// Writes the value line "<gamma>%d</gamma>...<mono>%d</mono>" (no indentation, no line feed).
void FormatPaperBlock(std::span<char, kPaperLineSize> out, int gamma, int bothway, int inkdensity, int delaytime,
                      int feedoffset, int vacuum, int rolltension, int paperthick, int gap, int mono);

// ---- Slots and records -------------------------------------------------------------------------

// The slot (kPaperSlotSize bytes) of a paper at 360.0 or 720.0 dpi exactly; null for any other
// resolution or a position outside the list.
char* GetPaperSlot(float x_resolution, int photo_black, int position, int color_output);

// Parses the paper's slot into the outputs; does nothing when the paper has no slot.
void LoadPaperValues(int position, float x_resolution, int photo_black, int& gamma, int& bothway, int& inkdensity,
                     int& delaytime, int& feedoffset, int& vacuum, int& rolltension, int& paperthick, int& gap,
                     int& mono, int color_output);

// Replaces the paper's slot by the formatted value line; does nothing when it has no slot.
void StorePaperValues(int position, float x_resolution, int photo_black, int gamma, int bothway, int inkdensity,
                      int delaytime, int feedoffset, int vacuum, int rolltension, int paperthick, int gap, int mono,
                      int color_output);

// ---- The whole text ----------------------------------------------------------------------------

// Writes the value line of paper 1-22 at 360 or 720 dpi into `line`.
using PaperLineSource = std::function<void(int resolution_dpi, int paper_number, std::span<char, kPaperLineSize> line)>;

// Builds the advanced-definitions text in the file layout into `out`, NUL-terminated, taking
// each paper's value line from `source`. Answers the length without the NUL, or 0 (and an empty
// `out`) when the text does not fit.
std::size_t BuildDefinitionText(std::span<char> out, const PaperLineSource& source);

// Builds the default text (values from PaperDefaultsTable) into `out`; answers its length.
std::size_t BuildDefaultDefinitionText(std::span<char> out);

// The value line of paper 1-22 at 360 or 720 dpi taken from its slot: the slot is parsed and its
// values formatted again, so the line is canonical whatever spacing or number forms it held.
void SlotPaperLine(int resolution_dpi, int paper_number, std::span<char, kPaperLineSize> line);

// The default value line of paper 1-22 at 360 or 720 dpi, from its paper defaults record.
void DefaultPaperLine(int resolution_dpi, int paper_number, std::span<char, kPaperLineSize> line);

// ---- The working file --------------------------------------------------------------------------

// Installs `text` as the working file: a new file is written and moved into place, so a failure
// leaves the working file as it was (never truncated). False when the store has no working file
// (no usable temporary folder) or the text could not be written or placed.
bool SaveWorkingFile(std::string_view text);

// Builds the text in the file layout into the store's text buffer, each paper's value line from
// `source`, and saves it with SaveWorkingFile. False when it could not be saved; the text buffer
// holds the built text either way.
bool WriteWorkingFile(const PaperLineSource& source);

// ---- Opening -----------------------------------------------------------------------------------

// First step of the Custom Properties dialog's initialisation: sets the temporary folder and
// the working file path, reads and checks the working file, replaces a missing or invalid one
// by the defaults (an invalid one after a message box owned by `owner`) and fills the slots.
void OpenDefinitionStore(HWND owner);
