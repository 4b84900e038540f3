/*
 * Works out which driver module file to load, loads and frees it through the Windows loader, and
 * lists the modules the process has loaded. installed_driver_path and driver_path_from_argument
 * each yield a path for DriverModule::load, which keeps the handle, the path and the loader's
 * error code until free or destruction. load_error_text turns that error code into a phrase for a
 * message, and loaded_module_paths lets a caller check which other modules the driver pulled in.
 */
#include "driver_module.h"

#include <filesystem>
#include <vector>

namespace kavel {

std::u16string installed_driver_path()
{
    WCHAR program[MAX_PATH] = {};
    // A return of MAX_PATH means the name was cut, so only 1 to MAX_PATH - 1 is a usable full
    // name; otherwise the bare file name is returned and the loader searches for it.
    DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return kDriverFileName;
    }
    std::filesystem::path bin = std::filesystem::path(kvwin::to_utf8(program)).parent_path();
    std::filesystem::path driver = bin.parent_path() / "lib" / "kdx" / kvwin::to_utf8(kDriverFileName);
    return kvwin::from_utf8(driver.lexically_normal().string());
}

std::u16string driver_path_from_argument(const std::string& argument)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(argument, ec);
    // When the path cannot be made absolute, the argument is passed on as given.
    return kvwin::from_utf8(ec ? argument : absolute.lexically_normal().string());
}

DriverModule::~DriverModule()
{
    free();
}

bool DriverModule::load(const std::u16string& path)
{
    // Loading again releases any module this object already holds, so one object never holds two
    // handles.
    free();
    path_ = path;
    module_ = LoadLibraryW(path.c_str());
    // The error is cleared on success, so error() only describes the latest load.
    error_ = module_ == nullptr ? GetLastError() : 0;
    return module_ != nullptr;
}

void DriverModule::free()
{
    if (module_ != nullptr) {
        FreeLibrary(module_);
        module_ = nullptr;
    }
}

// What the loader's error code means for a person.
const char* load_error_text(DWORD error)
{
    switch (error) {
    case ERROR_MOD_NOT_FOUND: return "the module, or a module it needs, was not found";
    case ERROR_DLL_INIT_FAILED: return "its start-up failed";
    case ERROR_BAD_EXE_FORMAT: return "it is not a loadable module";
    case ERROR_ACCESS_DENIED: return "access denied";
    default: return "load failure";
    }
}

std::vector<std::u16string> loaded_module_paths()
{
    // Starts with room for 64 handles and grows to what EnumProcessModules says it needs, retrying
    // because modules may be loaded between calls.
    std::vector<HMODULE> modules(64);
    DWORD needed = 0;
    for (;;) {
        DWORD bytes = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (!EnumProcessModules(GetCurrentProcess(), modules.data(), bytes, &needed)) {
            return {};
        }
        if (needed <= bytes) {
            break;
        }
        modules.resize(needed / sizeof(HMODULE));
    }
    // Trims to the handles actually returned: a needed value of 800 bytes with 8-byte handles
    // keeps 100.
    modules.resize(needed / sizeof(HMODULE));

    std::vector<std::u16string> paths;
    for (HMODULE m : modules) {
        std::vector<WCHAR> buffer(1024);
        DWORD n = GetModuleFileNameW(m, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A count equal to the buffer size means the name was cut, so the buffer doubles (1024,
        // 2048, ...) until the whole name fits.
        while (n == buffer.size()) {  // cut: try a bigger buffer
            buffer.resize(buffer.size() * 2);
            n = GetModuleFileNameW(m, buffer.data(), static_cast<DWORD>(buffer.size()));
        }
        // Modules whose name cannot be read are left out.
        if (n > 0) {
            paths.emplace_back(buffer.data(), n);
        }
    }
    return paths;
}

}  // namespace kavel
