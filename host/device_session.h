// The device of a plot, made through the driver's exported KD_Create_Plotter_Device and set up
// in the host's call order: error handler, plotter definition, establish configuration.
#pragma once

#include <windows.h>

#include "kavel/smart_pointer.h"
#include "plotcfg/error_handler.h"
#include "plotcfg/plotter_definition.h"
#include "plotcfg/plotter_device_data.h"

namespace kavel {

// The exported C name of the device creator.
inline constexpr const char* kCreateDeviceSymbol = "KD_Create_Plotter_Device";
using CreateDeviceProc = KT_Plotter_Device_Data* (*)();

// The driver's device creator, or null when the driver does not export it.
CreateDeviceProc bind_device_creator(HMODULE driver);

// Owns a device the driver made and deletes it through its virtual destructor, as the host
// releases a device when the plot is over.
class PlotterDevice {
public:
    PlotterDevice() = default;
    ~PlotterDevice() { reset(); }
    PlotterDevice(const PlotterDevice&) = delete;
    PlotterDevice& operator=(const PlotterDevice&) = delete;

    // Calls the creator; false when the driver answered null (no memory).
    bool create(CreateDeviceProc creator);
    void reset() noexcept;

    KT_Plotter_Device_Data* get() const noexcept { return device_; }
    KT_Plotter_Device_Data* operator->() const noexcept { return device_; }

private:
    KT_Plotter_Device_Data* device_ = nullptr;
};

// set_error_handler, set_plotter_definition, then establish_all (establish_configuration and
// the settling of the renderer options). Answers establish_configuration's answer; the
// driver's exceptions pass to the caller.
std::int32_t establish_device(KT_Plotter_Device_Data& device, const KT_Smart_Pointer<KT_Error_Handler>& error_handler,
                              KT_Plotter_Definition& definition);

}  // namespace kavel
