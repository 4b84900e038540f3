// The copy file of a job of two or more copies: the printer data of the first copy, kept
// chunk by chunk as the print-command module delivered it, then read back for copies 2..N.
//
// The file is "zanto.cpy" in the folder of the plot-file name. A job holds an exclusive lock
// on it from creation to the end of its replay, so two jobs (in one process or in two) never
// share it: a job that finds it locked writes a copy file of its own beside it, which it
// deletes afterwards. The lock goes with the handle, so a crashed job leaves none behind.
// Every chunk carries a checksum; the replay sends only chunks whose bytes are still the ones
// this job wrote.
//
// Process-global state (one plot per process at a time), none or zero when the driver is
// loaded.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include "device/print_records.h"

// The copy file of the current job; INVALID_HANDLE_VALUE when none is open.
extern HANDLE g_copy_file;
// Set when a write to the copy file did not take all its bytes, or the chunks outgrew the
// table: the file then cannot give the further copies.
extern bool g_copy_file_incomplete;
// Byte counts of the printer data per chunk, in the order the data arrived; null when none.
extern std::int32_t* g_chunk_table;
extern std::int32_t g_chunk_table_size;
extern std::int32_t g_chunk_index;    // the chunk the callback adds to
extern std::int32_t g_largest_chunk;  // bytes of the largest chunk so far
extern std::int64_t g_replay_offset;  // copy-file offset of the current chunk

// Name of the shared copy file, in the folder of the plot-file name.
inline constexpr char16_t kCopyFileName[] = u"zanto.cpy";
// Longest plot-file name and copy path, in characters without the terminator.
inline constexpr int kPlotPathMaxLength = 259;

enum class CopyFileOpen {
    opened,       // the copy file is open, locked and empty; the chunk table starts at chunk 0
    unavailable,  // no copy file could be made: the page is printed once
    no_memory,    // the chunk table could not be allocated (nothing stays open)
};
// Opens the copy file of `folder` (drive and folder, may be empty) for a page of `rows` rows.
CopyFileOpen OpenCopyFile(const std::u16string& folder, std::int32_t rows);
// Closes the copy file (its lock goes with it), deletes a job's own copy file, and frees the
// chunk table. Nothing when none is open.
void CloseCopyFile() noexcept;

// Closes the current chunk: its bytes move into the replay offset and the next chunk starts
// at 0. The index never passes the last entry of the table.
void CloseChunk() noexcept;

// The printer-data callback handed to the module: writes to the current device and the copy
// file, counts the chunk. Answers 1.
std::int32_t PRINT_MODULE_CALL OutputWriteCallback(std::int32_t context, const void* data, std::int32_t length);

enum class CopyCheck {
    whole,        // the file holds, byte for byte, what this job wrote
    not_written,  // this job could not write the whole first copy: there is nothing to replay
    unreadable,   // the file gave fewer bytes than it should hold
    changed,      // the file no longer holds what this job wrote
};
// Whether the copy file holds exactly the first copy that this job wrote (its state and size).
CopyCheck CheckCopyFile() noexcept;
// Moves the file position to the start of the first copy (chunk 0) or of the last chunk.
bool SeekCopyChunk(bool last_chunk) noexcept;
// Reads chunk `index` from the file position into `buffer` (largest-chunk bytes) and checks
// it against what this job wrote.
CopyCheck ReadCopyChunk(std::int32_t index, std::uint8_t* buffer) noexcept;
