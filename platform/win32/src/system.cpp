// Last error per thread, user and computer names, system version.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "win32/system.h"
#include "win32/text.h"

namespace {

// Each thread has its own error code, starting at 0.
thread_local DWORD t_last_error = 0;

// What the test hook asks the calls to answer instead of the real values.
kvwin::SystemAnswers g_answers;

// Copies text with its terminator when it fits in *size characters.
BOOL answer_name(const std::u16string& name, LPWSTR buffer, LPDWORD size, bool count_terminator, DWORD too_small_error)
{
    // Sizes count characters including the terminator. For "PC", *size 2 fails with the given
    // error and sets *size to 3; *size 3 succeeds and leaves 3, or 2 when count_terminator is
    // false. A null buffer only reports the size needed.
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        SetLastError(too_small_error);
        return FALSE;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = u'\0';
    *size = count_terminator ? needed : needed - 1;
    return TRUE;
}

}  // namespace

DWORD GetLastError()
{
    return t_last_error;
}

void SetLastError(DWORD code)
{
    t_last_error = code;
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    // Non-empty test answers replace the system's name.
    if (!g_answers.user_name.empty()) {
        return answer_name(g_answers.user_name, buffer, size, true, ERROR_INSUFFICIENT_BUFFER);
    }
    std::string name;
    // If the password lookup fails, the numeric effective user id is used instead.
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found != nullptr
        && found->pw_name != nullptr) {
        name = found->pw_name;
    } else {
        name = std::to_string(geteuid());
    }
    return answer_name(kvwin::from_utf8(name), buffer, size, true, ERROR_INSUFFICIENT_BUFFER);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size)
{
    if (!g_answers.computer_name.empty()) {
        return answer_name(g_answers.computer_name, buffer, size, false, ERROR_BUFFER_OVERFLOW);
    }
    // The zero-filled buffer and the size passed less one keep the name terminated even when
    // gethostname truncates it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        std::strcpy(host, "LOCALHOST");
    }
    std::string name(host);
    // Only the part before the first dot is kept, cut to MAX_COMPUTERNAME_LENGTH and upper-cased
    // byte by byte: "host.lan" becomes "HOST".
    name = name.substr(0, name.find('.'));
    if (name.size() > MAX_COMPUTERNAME_LENGTH) {
        name.resize(MAX_COMPUTERNAME_LENGTH);
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return answer_name(kvwin::from_utf8(name), buffer, size, false, ERROR_BUFFER_OVERFLOW);
}

BOOL GetVersionExW(LPOSVERSIONINFOW info)
{
    // Only the exact OSVERSIONINFOW size is accepted; any other size or a null pointer fails.
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Without test answers the result is 6.2 build 9200; with them the build number is 0.
    info->dwMajorVersion = g_answers.version_set ? g_answers.major_version : 6;
    info->dwMinorVersion = g_answers.version_set ? g_answers.minor_version : 2;
    info->dwBuildNumber = g_answers.version_set ? 0 : 9200;
    info->dwPlatformId = g_answers.version_set ? g_answers.platform_id : VER_PLATFORM_WIN32_NT;
    std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), u'\0');
    return TRUE;
}

void kvwin::set_system_answers(const SystemAnswers* answers)
{
    // A null pointer restores a default-constructed SystemAnswers.
    g_answers = answers ? *answers : SystemAnswers{};
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

HANDLE GetCurrentProcess()
{
    // The constant pseudo-handle -1 stands for the current process, as on Windows.
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}
