/*
 * Wraps the driver's two calls that read its DRC file, so that a KT_Exception either raises comes
 * back as a DefinitionError. That error holds the driver's message, then, on an indented new line,
 * the DRC file's path and why it cannot be opened when that fails. The path comes from the driver
 * module's own file name plus the current language folder.
 */
#include "plotter_definition.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "host_errors.h"
#include "kcreg/kcreg.h"
#include "win32/path.h"

namespace kavel {

namespace {

namespace fs = std::filesystem;

// "the driver's DRC file PATH", with what is wrong with it when the host can tell.
std::string drc_file_note(HMODULE driver)
{
    const std::string path = driver_drc_path(driver);
    if (path.empty()) {
        return "the driver's DRC file cannot be located (the driver's own path is unknown)";
    }
    // The file is opened only to test it. ENOENT is worded plainly; any other error uses
    // strerror's text.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        const char* cause = errno == ENOENT ? "does not exist" : std::strerror(errno);
        return "the driver's DRC file " + path + ": " + cause;
    }
    close(file);
    return "in the driver's DRC file " + path;
}

DefinitionError with_drc_file(const KT_Exception& error, HMODULE driver)
{
    return DefinitionError(exception_text(error) + "\n  " + drc_file_note(driver));
}

}  // namespace

std::string driver_drc_path(HMODULE driver)
{
    WCHAR module_path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(driver, module_path, MAX_PATH);
    // A result of 0 means failure and MAX_PATH means the name was cut short; both give an empty
    // path. For drv.dll with language enu, the result is enu/drv.DRC in the driver's folder.
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    const fs::path driver_file(kvwin::to_posix_path(module_path));
    const WCHAR* language = GetLanguage();
    fs::path folder = driver_file.parent_path();
    if (language != nullptr && *language != u'\0') {
        folder /= kvwin::to_posix_path(language);
    }
    return (folder / (driver_file.stem().string() + ".DRC")).string();
}

KT_Plotter_Definition* create_plotter_definition(KT_Plotter_Class_Factory& factory,
                                                 KT_Smart_Pointer<KT_Error_Handler> error_handler, HMODULE driver)
{
    try {
        return factory.KD_Create_Plotter_Definition(error_handler);
    } catch (KT_Exception& error) {
        throw with_drc_file(error, driver);
    }
}

bool load_capabilities(KT_Caps_Loader& loader, KT_Smart_Pointer<KT_Plotter_Definition> definition, HMODULE driver)
{
    try {
        return loader.Load(definition, KT_Caps_Loader::Load_All);
    } catch (KT_Exception& error) {
        throw with_drc_file(error, driver);
    }
}

}  // namespace kavel
