// File layer: handles over POSIX file descriptors.
//
// Sharing modes are accepted and not enforced: processes that must not use one file at the
// same time take a lock on it (LockFileEx). Creating or truncating a file never follows a
// symbolic link at the last component of the path; FILE_FLAG_OPEN_REPARSE_POINT refuses such
// a link for every disposition. Opening never waits for the other end of a pipe (FIFO), as on
// Windows; reads and writes on the handle wait as usual.
#pragma once

#include "win32/types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u

#define MAXDWORD 0xFFFFFFFFu

#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002

#define INVALID_FILE_SIZE (static_cast<DWORD>(0xFFFFFFFF))
#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(-1))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

using PLONG = LONG*;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Only the offset fields are used, by LockFileEx and UnlockFileEx.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// INVALID_HANDLE_VALUE on failure. CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS
// when the file was there, 0 otherwise. A pipe opened for writing only while nobody reads it
// is refused with ERROR_PIPE_NOT_CONNECTED; opened for reading it answers at once.
KV_API HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE template_file);
// Synchronous only: an OVERLAPPED answers ERROR_INVALID_PARAMETER. Reading at the end of
// the file succeeds with 0 bytes.
KV_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
KV_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped);
KV_API DWORD GetFileSize(HANDLE file, LPDWORD size_high);
// What the handle is open on: FILE_TYPE_DISK (a plain file or a disk device), FILE_TYPE_CHAR
// (a character device such as a terminal), FILE_TYPE_PIPE (a FIFO or a socket),
// FILE_TYPE_UNKNOWN (anything else, last error NO_ERROR; or not an open file handle,
// ERROR_INVALID_HANDLE).
KV_API DWORD GetFileType(HANDLE file);
KV_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method);
KV_API BOOL FlushFileBuffers(HANDLE file);
// Cuts or extends the file at the current file position.
KV_API BOOL SetEndOfFile(HANDLE file);
// Locks bytes [Offset, Offset + length) of the file for this handle: exclusive with
// LOCKFILE_EXCLUSIVE_LOCK (the handle needs write access), else shared (read access). A
// range held by another handle, in this process or another, makes the call wait, or with
// LOCKFILE_FAIL_IMMEDIATELY answer FALSE with ERROR_LOCK_VIOLATION. Locks go with the
// handle: closing it, or the end of the process however it ends, releases them. Unlike
// Windows the lock only keeps out other lockers; reads and writes are not refused.
KV_API BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD length_low, DWORD length_high,
                       LPOVERLAPPED overlapped);
// Releases a range locked through this handle with the same offset and length.
KV_API BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD length_low, DWORD length_high, LPOVERLAPPED overlapped);
KV_API BOOL CloseHandle(HANDLE object);
// Copies through a temporary file beside the target and renames it into place, so a failed
// copy never leaves a partial target nor harms an existing one.
KV_API BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists);
KV_API BOOL DeleteFileW(LPCWSTR name);
KV_API DWORD GetFileAttributesW(LPCWSTR name);
// The user's private temporary folder with a trailing separator: $TMPDIR when set, else a
// per-user folder under /tmp created with mode 0700 (refused when it is a symbolic link or
// not owned by the user). Answers the length without the terminator, or the size needed
// including the terminator when the buffer is too small, or 0 on failure.
KV_API DWORD GetTempPathW(DWORD buffer_size, LPWSTR buffer);
