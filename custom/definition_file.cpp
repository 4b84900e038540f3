// The file layer of the advanced-definitions store over the Win32 file calls.
#include "custom/definition_file.h"

#include <windows.h>

HANDLE FileOpenRead(LPCWSTR path)
{
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE FileCreateWrite(LPCWSTR path)
{
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_ALWAYS, 0, nullptr);
}

DWORD FileGetSize(HANDLE file)
{
    return GetFileSize(file, nullptr);
}

DWORD FileReadAll(HANDLE file, void* buffer, DWORD count)
{
    DWORD moved = 0;
    if (!ReadFile(file, buffer, count, &moved, nullptr) || moved != count) {
        return 0;
    }
    return count;
}

DWORD FileWriteAll(HANDLE file, const void* buffer, DWORD count)
{
    DWORD moved = 0;
    if (!WriteFile(file, buffer, count, &moved, nullptr) || moved != count) {
        return 0;
    }
    return count;
}

BOOL FileClose(HANDLE file)
{
    return CloseHandle(file);
}
