// The copy file with its chunk table and chunk checksums, and the printer-data callback that
// fills them.
#include "device/copy_file.h"

#include <algorithm>
#include <climits>
#include <new>

#include "device/raster.h"

// Copy-file state for one job. g_chunk_table holds each chunk's byte count up to and including
// g_chunk_index. g_replay_offset is the file offset where the current chunk starts, which is the
// sum of all closed chunks. A buffer passed to ReadCopyChunk must hold g_largest_chunk bytes.
HANDLE g_copy_file = INVALID_HANDLE_VALUE;
// Set when a write fails, a chunk's count would overflow or the chunks outnumber the table.
// CheckCopyFile then reports not_written.
bool g_copy_file_incomplete = false;
std::int32_t* g_chunk_table = nullptr;
std::int32_t g_chunk_table_size = 0;
std::int32_t g_chunk_index = 0;
std::int32_t g_largest_chunk = 0;
std::int64_t g_replay_offset = 0;

namespace {

// Checksum of each chunk's bytes, in step with the chunk table.
std::uint64_t* g_chunk_sums = nullptr;
// The name of a copy file of the job's own, deleted when it is closed; empty for zanto.cpy.
std::u16string g_own_copy_path;

// FNV-1a, 64 bits: the same sum whatever pieces the bytes arrive in.
constexpr std::uint64_t kSumStart = 14695981039346656037ull;
constexpr std::uint64_t kSumPrime = 1099511628211ull;

// Works byte by byte, so summing a chunk in the pieces OutputWriteCallback receives equals summing
// the whole chunk in ReadCopyChunk.
std::uint64_t AddToSum(std::uint64_t sum, const std::uint8_t* data, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length; ++i) {
        sum = (sum ^ data[i]) * kSumPrime;
    }
    return sum;
}

// Bytes of every copy file a job locks: the whole file, whatever its length.
bool LockWholeFile(HANDLE file) noexcept
{
    OVERLAPPED at{};
    // Offset 0 with length MAXDWORD:MAXDWORD covers every byte the file can have. With
    // LOCKFILE_FAIL_IMMEDIATELY, a lock held by another handle returns ERROR_LOCK_VIOLATION
    // instead of waiting.
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at) != FALSE;
}

HANDLE OpenLocked(const std::u16string& path, DWORD disposition) noexcept
{
    // A symbolic link in the copy file's place is refused, never written through.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return file;
    }
    // The lock error is saved across CloseHandle, so callers can still test for
    // ERROR_LOCK_VIOLATION.
    if (!LockWholeFile(file)) {
        const DWORD cause = GetLastError();
        CloseHandle(file);
        SetLastError(cause);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// zanto.cpy itself, locked and emptied; ERROR_LOCK_VIOLATION when another job holds it.
HANDLE OpenSharedCopyFile(const std::u16string& path) noexcept
{
    HANDLE file = OpenLocked(path, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        return file;
    }
    // A truncation failure is reported as ERROR_WRITE_FAULT, so OpenCopyFile does not mistake it
    // for a held lock and fall back to a file of its own.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0 || !SetEndOfFile(file)) {
        CloseHandle(file);
        SetLastError(ERROR_WRITE_FAULT);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// A new copy file of this job beside zanto.cpy: "zanto-<process>-<n>.cpy".
HANDLE OpenOwnCopyFile(const std::u16string& folder) noexcept
{
    // Tries up to 64 names with CREATE_NEW, moving on only when a name already exists. A path that
    // is too long or any other error stops the search. The chosen path is kept so that
    // CloseCopyFile deletes the file.
    constexpr int kAttempts = 64;
    for (int n = 1; n <= kAttempts; ++n) {
        WCHAR name[40] = {};
        swprintf_s(name, u"zanto-%u-%d.cpy", static_cast<unsigned>(GetCurrentProcessId()), n);
        const std::u16string path = folder + name;
        if (path.size() > static_cast<std::size_t>(kPlotPathMaxLength)) {
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = OpenLocked(path, CREATE_NEW);
        if (file != INVALID_HANDLE_VALUE) {
            g_own_copy_path = path;
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Frees both arrays together and zeroes the size, so the table and the sums are always present or
// absent as a pair.
void FreeChunkTables() noexcept
{
    delete[] g_chunk_table;
    delete[] g_chunk_sums;
    g_chunk_table = nullptr;
    g_chunk_sums = nullptr;
    g_chunk_table_size = 0;
}

bool AllocateChunkTables(std::int32_t rows) noexcept
{
    // Negative rows count as 0, and 10 spare entries are added: rows 100 give 110 chunks. Entry 0
    // starts as an empty chunk with the starting sum.
    const std::int64_t entries = static_cast<std::int64_t>(std::max(rows, 0)) + 10;
    if (entries > INT32_MAX) {
        return false;
    }
    g_chunk_table = new (std::nothrow) std::int32_t[static_cast<std::size_t>(entries)];
    g_chunk_sums = new (std::nothrow) std::uint64_t[static_cast<std::size_t>(entries)];
    if (!g_chunk_table || !g_chunk_sums) {
        FreeChunkTables();
        return false;
    }
    g_chunk_table_size = static_cast<std::int32_t>(entries);
    g_chunk_table[0] = 0;
    g_chunk_sums[0] = kSumStart;
    return true;
}

}  // namespace

// Any previous file and tables are released first. The file is opened before the tables, and if
// the tables cannot be allocated the file is closed again, and deleted if it is the job's own.
CopyFileOpen OpenCopyFile(const std::u16string& folder, std::int32_t rows)
{
    CloseCopyFile();
    g_copy_file_incomplete = false;
    g_chunk_index = 0;
    g_largest_chunk = 0;
    g_replay_offset = 0;
    const std::u16string path = folder + kCopyFileName;
    if (path.size() > static_cast<std::size_t>(kPlotPathMaxLength)) {
        return CopyFileOpen::unavailable;
    }
    HANDLE file = OpenSharedCopyFile(path);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_LOCK_VIOLATION) {
        // Another job is printing its copies through zanto.cpy: this job keeps its own.
        file = OpenOwnCopyFile(folder);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return CopyFileOpen::unavailable;
    }
    g_copy_file = file;
    if (!AllocateChunkTables(rows)) {
        CloseCopyFile();
        return CopyFileOpen::no_memory;
    }
    return CopyFileOpen::opened;
}

void CloseCopyFile() noexcept
{
    // The handle is closed before the job's own file is deleted.
    if (g_copy_file != INVALID_HANDLE_VALUE) {
        CloseHandle(g_copy_file);
    }
    g_copy_file = INVALID_HANDLE_VALUE;
    if (!g_own_copy_path.empty()) {
        DeleteFileW(g_own_copy_path.c_str());
        g_own_copy_path.clear();
    }
    FreeChunkTables();
}

// Without a table, only the chunk count advances. Otherwise the closed chunk's bytes move
// g_replay_offset to the start of the next chunk. Example with a table size of 110: chunk 108 can
// still close into 109, but closing 109 only marks the copy incomplete and keeps the index.
void CloseChunk() noexcept
{
    if (!g_chunk_table) {
        ++g_chunk_index;
        return;
    }
    if (g_chunk_index < 0 || g_chunk_index + 1 >= g_chunk_table_size) {
        // More chunks than a page has rows: the table cannot describe the copy any more.
        g_copy_file_incomplete = true;
        return;
    }
    g_replay_offset += g_chunk_table[g_chunk_index];
    ++g_chunk_index;
    g_chunk_table[g_chunk_index] = 0;
    g_chunk_sums[g_chunk_index] = kSumStart;
}

// Always answers 1. The data goes to the current driver first, and a failed copy write only marks
// the copy incomplete. Its bytes are still counted and summed in the current chunk.
std::int32_t PRINT_MODULE_CALL OutputWriteCallback(std::int32_t /*context*/, const void* data, std::int32_t length)
{
    if (!data || length <= 0) {
        return 1;
    }
    if (g_current_driver) {
        g_current_driver->write_output(data, length);
    }
    if (g_copy_file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD written = 0;
    if (!WriteFile(g_copy_file, data, static_cast<DWORD>(length), &written, nullptr)
        || written != static_cast<DWORD>(length)) {
        g_copy_file_incomplete = true;
    }
    if (g_chunk_table && g_chunk_index >= 0 && g_chunk_index < g_chunk_table_size) {
        std::int32_t& entry = g_chunk_table[g_chunk_index];
        // Tested as a subtraction so the check itself cannot overflow: 2147483000 plus 1000 is
        // refused.
        if (entry > INT32_MAX - length) {
            g_copy_file_incomplete = true;
        } else {
            entry += length;
            g_largest_chunk = std::max(g_largest_chunk, entry);
            g_chunk_sums[g_chunk_index] = AddToSum(g_chunk_sums[g_chunk_index], static_cast<const std::uint8_t*>(data),
                                                   static_cast<std::size_t>(length));
        }
    }
    return 1;
}

// The file is whole when its size equals the closed chunks plus the current chunk. Example: chunks
// of 100 and 200 bytes closed and 50 bytes written since gives 350.
CopyCheck CheckCopyFile() noexcept
{
    if (g_copy_file == INVALID_HANDLE_VALUE || g_copy_file_incomplete || !g_chunk_table) {
        return CopyCheck::not_written;
    }
    DWORD high = 0;
    // INVALID_FILE_SIZE is also a valid low half of a large size, so only a nonzero last error
    // marks a failure.
    SetLastError(0);
    const DWORD low = GetFileSize(g_copy_file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != 0) {
        return CopyCheck::unreadable;
    }
    const std::int64_t size = (static_cast<std::int64_t>(high) << 32) | low;
    return size == g_replay_offset + g_chunk_table[g_chunk_index] ? CopyCheck::whole : CopyCheck::changed;
}

// Moves to the start of the current chunk, or to the start of the file to replay from the first
// chunk. As with GetFileSize, only a nonzero last error marks a failure.
bool SeekCopyChunk(bool last_chunk) noexcept
{
    const std::int64_t offset = last_chunk ? g_replay_offset : 0;
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(0);
    const DWORD low = SetFilePointer(g_copy_file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != 0);
}

// Reads from the current file position, so callers must seek first and then read chunks in order.
// Each read compares the chunk's bytes with the sum recorded while writing. An empty chunk is
// whole only if its recorded sum is still the starting value.
CopyCheck ReadCopyChunk(std::int32_t index, std::uint8_t* buffer) noexcept
{
    if (!g_chunk_table || index < 0 || index > g_chunk_index) {
        return CopyCheck::unreadable;
    }
    const std::int32_t bytes = g_chunk_table[index];
    if (bytes > 0) {
        DWORD read = 0;
        if (!ReadFile(g_copy_file, buffer, static_cast<DWORD>(bytes), &read, nullptr)
            || read != static_cast<DWORD>(bytes)) {
            return CopyCheck::unreadable;
        }
    }
    const std::uint64_t sum = AddToSum(kSumStart, buffer, static_cast<std::size_t>(std::max(bytes, 0)));
    return sum == g_chunk_sums[index] ? CopyCheck::whole : CopyCheck::changed;
}
