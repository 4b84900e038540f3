// The tests' host for the device: the built driver loaded once with LoadLibraryW and bound by
// its exported names as kavel binds it, a plotter definition made through the exported class
// factory and filled by the exported capabilities loader from the DRC file, and a device made
// through KD_Create_Plotter_Device. The device's members are read through its class
// definition; every operation runs in the driver module.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "device/raster.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/plotcfg.h"

namespace device_test {

// The loaded driver module (loaded at the first call, kept for the whole run).
HMODULE driver_module();
// Its language resource module, which every exception of the driver names.
HMODULE resource_module();

// A plotter definition as the host holds it: made by the driver's factory and loaded from the
// DRC file with every capability and the default configuration.
KT_Smart_Pointer<KT_Plotter_Definition> loaded_definition(const KT_Smart_Pointer<KT_Error_Handler>& handler);

// A new device made through the export; null when the driver answered null.
RASTER_Driver* create_device();

// What a call into the driver threw, if anything.
struct Thrown {
    bool threw = false;
    bool host_exception = false;
    int message_id = 0;
    int severity = 0;
    HINSTANCE module = nullptr;
    std::u16string location;
    std::u16string detail;
    std::u16string revision;
};
Thrown capture(const std::function<void()>& call);

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh definition and device, for tables of cases within one test.
    void reset();

    // Applies a stored configuration text to the host's definition.
    void configure(const std::string& json_text);
    // Sets or adds a custom item of the host's configuration.
    void set_long(const WCHAR* name, LONG value);
    void set_bool(const WCHAR* name, bool value);
    // Removes a custom item from the host's configuration.
    void remove_item(const WCHAR* name);
    // Removes every custom item.
    void remove_all_items();
    // Sets the configured printable bounds and media description units.
    void set_bounds(float x_min, float x_max, float y_min, float y_max);
    void set_units(BYTE units);
    void set_resolution_xy(float x, float y);
    void set_color_system(LONG kind);

    // The host's call order: error handler, plotter definition (device's own copy).
    void set_up_device();
    // set_up_device, then establish_configuration.
    void establish();

    KT_Smart_Pointer<KT_Error_Handler> handler_;
    KT_Smart_Pointer<KT_Plotter_Definition> definition_;
    RASTER_Driver* device_ = nullptr;
};

}  // namespace device_test
