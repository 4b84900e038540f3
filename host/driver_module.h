// Loading the driver the way the host does: LoadLibraryW on the .kdx, which runs the driver's
// start-up; the module is freed when the object goes.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace kavel {

// File name of the driver module for this host version and language.
inline constexpr const char16_t* kDriverFileName = u"zanto_mr36x58x_en15_32_12.kdx";

// The installed driver: lib/kdx/ beside the program's bin/ folder.
std::u16string installed_driver_path();

// A path given on the command line, made absolute against the current directory, so that the
// module loader never searches for it.
std::u16string driver_path_from_argument(const std::string& argument);

class DriverModule {
public:
    DriverModule() = default;
    ~DriverModule();
    DriverModule(const DriverModule&) = delete;
    DriverModule& operator=(const DriverModule&) = delete;

    // Loads the driver; false (with the loader's error code in error()) when its start-up
    // refused or the file is missing.
    bool load(const std::u16string& path);
    void free();

    HMODULE handle() const { return module_; }
    const std::u16string& path() const { return path_; }
    DWORD error() const { return error_; }

private:
    HMODULE module_ = nullptr;
    std::u16string path_;
    DWORD error_ = 0;
};

// What a loader error code (DriverModule::error) means, for a message to a person.
const char* load_error_text(DWORD error);

// Full paths of the modules the process has loaded through LoadLibraryW, in load order.
std::vector<std::u16string> loaded_module_paths();

}  // namespace kavel
