// The file layer of the advanced-definitions store over the Win32 file calls.
#include "custom/definition_file.h"

#include <sys/stat.h>

#include <string>

#include <windows.h>

#include "win32/path.h"

HANDLE FileOpenRead(LPCWSTR path)
{
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE FileCreateWrite(LPCWSTR path)
{
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       0, nullptr);
}

DWORD FileGetSize(HANDLE file)
{
    // Without the high part a file of 4 GiB or more would pass for its low 32 bits.
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    return high == 0 ? low : INVALID_FILE_SIZE;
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

namespace {

// Closes a file of the file layer when it goes out of scope.
class ScopedFile {
public:
    explicit ScopedFile(HANDLE file) : file_(file) {}
    ~ScopedFile()
    {
        if (is_open()) {
            FileClose(file_);
        }
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;

    bool is_open() const { return file_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return file_; }

private:
    HANDLE file_;
};

}  // namespace

std::optional<FileIdentity> IdentifyFile(LPCWSTR path)
{
    if (!path || path[0] == u'\0') {
        return std::nullopt;
    }
    // The file calls map a Windows path to the POSIX one the same way.
    const std::string posix = kvwin::to_posix_path(path);
    struct stat st {};
    if (stat(posix.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        S_ISREG(st.st_mode)};
}

DefinitionFileRead ReadDefinitionFile(LPCWSTR path, std::span<char> text)
{
    if (text.empty()) {
        return DefinitionFileRead::TooLarge;
    }
    text[0] = '\0';
    // The open never waits for the other end of a pipe, and the type is that of what was
    // opened: a check by path before the open could be outrun by a pipe put in its place.
    const ScopedFile file(FileOpenRead(path));
    if (!file.is_open() || GetFileType(file.get()) != FILE_TYPE_DISK) {
        return DefinitionFileRead::CannotOpen;
    }
    const DWORD size = FileGetSize(file.get());
    if (size == INVALID_FILE_SIZE || size >= text.size()) {
        return DefinitionFileRead::TooLarge;
    }
    if (size > 0 && FileReadAll(file.get(), text.data(), size) != size) {
        text[0] = '\0';
        return DefinitionFileRead::ReadFailed;
    }
    text[size] = '\0';
    return DefinitionFileRead::Read;
}

bool ReplaceDefinitionFile(LPCWSTR path, std::string_view text)
{
    if (!path || path[0] == u'\0' || text.size() > 0xFFFFFFFFu) {
        return false;
    }
    // The new text goes to a file of its own beside the target first; the copy then puts it in
    // place in one step (the platform's CopyFileW replaces the target only once it is complete).
    const std::u16string fresh = std::u16string(path) + u".new";
    bool written = false;
    {
        const ScopedFile file(FileCreateWrite(fresh.c_str()));
        if (!file.is_open()) {
            return false;
        }
        const auto count = static_cast<DWORD>(text.size());
        written = FileWriteAll(file.get(), text.data(), count) == count;
        written = FlushFileBuffers(file.get()) && written;
    }
    const bool placed = written && CopyFileW(fresh.c_str(), path, FALSE);
    DeleteFileW(fresh.c_str());
    return placed;
}
