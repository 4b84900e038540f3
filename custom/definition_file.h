// The thin file layer that every reader and writer of the advanced-definitions file uses.
// Results are those of the Win32 calls; nothing is reported.
#pragma once

#include "win32/types.h"

// Opens an existing file for reading (others may read too); INVALID_HANDLE_VALUE on failure.
HANDLE FileOpenRead(LPCWSTR path);

// Creates the file or empties an existing one, for reading and writing (others may read and
// write); INVALID_HANDLE_VALUE on failure.
HANDLE FileCreateWrite(LPCWSTR path);

// The file's size (its low 32 bits; INVALID_FILE_SIZE on failure).
DWORD FileGetSize(HANDLE file);

// One read of `count` bytes: answers `count` when exactly that many were read, else 0.
DWORD FileReadAll(HANDLE file, void* buffer, DWORD count);

// One write of `count` bytes: answers `count` when exactly that many were written, else 0.
DWORD FileWriteAll(HANDLE file, const void* buffer, DWORD count);

BOOL FileClose(HANDLE file);
