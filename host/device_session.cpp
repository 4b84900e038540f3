// Making and setting up the driver's device as the host does.
#include "device_session.h"

namespace kavel {

CreateDeviceProc bind_device_creator(HMODULE driver)
{
    // Answers null when the driver exports no symbol of that name.
    FARPROC address = GetProcAddress(driver, kCreateDeviceSymbol);
    if (!address) {
        return nullptr;
    }
    // The FARPROC passes through a plain function pointer type before it is cast to the creator's
    // type.
    return reinterpret_cast<CreateDeviceProc>(reinterpret_cast<void (*)()>(address));
}

bool PlotterDevice::create(CreateDeviceProc creator)
{
    // Any device already held is deleted first, so a failed create leaves the object empty and not
    // holding the old device.
    reset();
    device_ = creator ? creator() : nullptr;
    return device_ != nullptr;
}

void PlotterDevice::reset() noexcept
{
    delete device_;
    device_ = nullptr;
}

std::int32_t establish_device(KT_Plotter_Device_Data& device, const KT_Smart_Pointer<KT_Error_Handler>& error_handler,
                              KT_Plotter_Definition& definition)
{
    device.set_error_handler(error_handler);
    device.set_plotter_definition(&definition);
    return device.establish_all();
}

}  // namespace kavel
