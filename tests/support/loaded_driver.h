// The built driver (KV_TEST_DRIVER_PATH) loaded with LoadLibraryW and bound by its exported
// names as kavel binds it, for the test programs that drive it through its exports. A program
// loads it once and never unloads it: host objects the driver made may outlive a test's own.
#pragma once

#include <stdexcept>
#include <string>

#include <windows.h>

#include "host/driver_binding.h"

namespace test_support {

struct LoadedDriver {
    HMODULE module = nullptr;
    kavel::DriverBinding binding;
    kavel::CreateDeviceProc create = nullptr;

    LoadedDriver()
    {
        module = LoadLibraryW(kvwin::from_utf8(KV_TEST_DRIVER_PATH).c_str());
        if (!module)
            throw std::runtime_error("the driver did not load");
        if (!binding.bind(module))
            throw std::runtime_error("the driver lacks exports");
        create = kavel::bind_device_creator(module);
        if (!create)
            throw std::runtime_error("the driver does not export KD_Create_Plotter_Device");
    }
};

// The driver's English language resource module, which every exception of the driver names.
// Call it once the driver is loaded.
inline HMODULE loaded_resource_module()
{
    std::string path = KV_TEST_DRIVER_PATH;
    path = path.substr(0, path.find_last_of('/')) + "/en-US/zanto_mr36x58x_en15_32_12Res.dll";
    return GetModuleHandleW(kvwin::from_utf8(path).c_str());
}

}  // namespace test_support
