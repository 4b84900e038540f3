// The thin file layer that every reader and writer of the advanced-definitions file uses.
// Results are those of the Win32 calls; nothing is reported.
#pragma once

#include "win32/types.h"

// Opens an existing file for reading (others may read too); INVALID_HANDLE_VALUE on failure.
HANDLE FileOpenRead(LPCWSTR path);

// Creates the file or empties an existing one, for reading and writing (others may read and
// write); INVALID_HANDLE_VALUE on failure.
HANDLE FileCreateWrite(LPCWSTR path);

// The file's size; INVALID_FILE_SIZE on failure and for a file of 4 GiB or more, whose size
// the answer cannot hold (the store holds far less).
DWORD FileGetSize(HANDLE file);

// One read of `count` bytes: answers `count` when exactly that many were read, else 0.
DWORD FileReadAll(HANDLE file, void* buffer, DWORD count);

// One write of `count` bytes: answers `count` when exactly that many were written, else 0.
DWORD FileWriteAll(HANDLE file, const void* buffer, DWORD count);

BOOL FileClose(HANDLE file);

// ---- Whole files -------------------------------------------------------------------------------

#include <span>
#include <string_view>

// What reading a whole advanced-definitions file came to.
enum class DefinitionFileRead {
    Read,        // the text is in the buffer, NUL-terminated
    CannotOpen,  // missing, not readable, or not a plain file (a pipe or a device)
    TooLarge,    // larger than the buffer can hold with its NUL, or of unknown size
    ReadFailed,  // the read moved fewer bytes than the file holds
};

// Reads the whole file into `text` (NUL-terminated). A file is read only when what was opened
// is a plain file (opening never waits on a pipe) and its size, taken before anything is read,
// leaves room for the NUL; on every other answer `text` holds the empty text.
DefinitionFileRead ReadDefinitionFile(LPCWSTR path, std::span<char> text);

// Replaces the file at `path` by `text`: writes a new file beside it and moves it into place, so
// the file holds either its old text or the whole new one, never a part. False when the new
// text could not be written or placed; the old file is then untouched.
bool ReplaceDefinitionFile(LPCWSTR path, std::string_view text);

// ---- Which file a path names -------------------------------------------------------------------

#include <cstdint>
#include <optional>

// The identity of the file or folder a path names (links followed, as opening does): two paths
// name the same file exactly when their identities are equal, whatever their spelling.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t index;
    bool plain_file;  // a regular file, not a folder, pipe or device
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what `path` names; nothing when it names nothing that can be looked at.
std::optional<FileIdentity> IdentifyFile(LPCWSTR path);
