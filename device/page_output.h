// The page output: end_picture sends the page raster, two rows a band, through Z_PNK204;
// OutputWriteCallback takes the printer data back and writes it to the plotter output of the
// current device and, for a job of two or more copies, to the copy file "zanto.cpy", whose
// chunks are then replayed for copies 2..N.
//
// Process-global state (one plot per process at a time), all none or zero when the driver is
// loaded.
#pragma once

#include <cstdint>

#include <windows.h>

#include "device/print_records.h"

// Grey flags of the page (begin_picture): colour system 1 printed in grey; colour system 0
// with a grey page colour table.
extern std::int32_t g_grey_output;
extern std::int32_t g_indexed_grey;

// The copy file of the current job; INVALID_HANDLE_VALUE when none is open.
extern HANDLE g_copy_file;
// Set when a write to the copy file did not take all its bytes: the file then cannot give
// the further copies and the replay is left out.
extern bool g_copy_file_incomplete;
// Byte counts of the printer data per chunk, in the order the data arrived; null when none.
extern std::int32_t* g_chunk_table;
extern std::int32_t g_chunk_table_size;
extern std::int32_t g_chunk_index;     // the chunk the callback adds to
extern std::int32_t g_largest_chunk;   // bytes of the largest chunk so far
extern std::int64_t g_replay_offset;   // copy-file offset of the current chunk

// Name of the copy file, in the folder of the plot-file name.
inline constexpr char16_t kCopyFileName[] = u"zanto.cpy";
// Longest plot-file name and copy path, in characters without the terminator.
inline constexpr int kPlotPathMaxLength = 259;

// The printer-data callback handed to the module: writes to the current device and the copy
// file, counts the chunk. Answers 1.
std::int32_t PRINT_MODULE_CALL OutputWriteCallback(std::int32_t context, const void* data, std::int32_t length);

// Closes the current chunk: its bytes move into the replay offset and the next chunk starts
// at 0. The index never passes the last entry of the table.
void CloseChunk() noexcept;

// Texts of the page output's own refusals.
inline constexpr char16_t kPlotFileNameTooLongText[] = u"The plot file name is too long.";
