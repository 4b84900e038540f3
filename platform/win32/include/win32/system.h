// Per-thread last error, error codes, user and computer names, system version.
#pragma once

#include <string>

#include "win32/types.h"

// Error codes as GetLastError answers them.
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_READ_FAULT 30L
#define ERROR_WRITE_FAULT 29L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_PIPE_NOT_CONNECTED 233L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#define ERROR_INVALID_WINDOW_HANDLE 1400L

// Longest NetBIOS computer name, without the terminator.
#define MAX_COMPUTERNAME_LENGTH 15
// Longest user name of the user-name call, without the terminator.
#define UNLEN 256

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

KV_API DWORD GetLastError();
KV_API void SetLastError(DWORD code);

// Name of the user the process runs as. *size: characters of the buffer in; characters
// written including the terminator out, or the size needed (ERROR_INSUFFICIENT_BUFFER).
KV_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
// NetBIOS-style computer name: the host name up to its first dot, upper case, at most 15
// characters. *size: characters of the buffer in; characters written without the terminator
// out, or the size needed including the terminator (ERROR_BUFFER_OVERFLOW).
KV_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
// Answers what Windows answers a program without a compatibility manifest: NT 6.2.
// dwOSVersionInfoSize must be sizeof(OSVERSIONINFOW) (276).
KV_API BOOL GetVersionExW(LPOSVERSIONINFOW info);

// Test hook: what GetUserNameW, GetComputerNameW and GetVersionExW answer instead of the
// process's user, its host and NT 6.2, so that tests can reach the callers' handling of long
// names and of other Windows versions. An empty name (or a null `system_answers`) answers the
// real one again; a name set here is answered as given, also beyond the length Windows keeps.
namespace kvwin {
struct SystemAnswers {
    std::u16string user_name;
    std::u16string computer_name;
    bool version_set = false;
    DWORD platform_id = 0;
    DWORD major_version = 0;
    DWORD minor_version = 0;
};
KV_API void set_system_answers(const SystemAnswers* answers);
}  // namespace kvwin

KV_API DWORD GetCurrentProcessId();
KV_API HANDLE GetCurrentProcess();
