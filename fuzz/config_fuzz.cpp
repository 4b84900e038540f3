// Fuzz target over kavel's plotter configuration file: any bytes as a stored configuration are
// applied to a plotter definition made and loaded by the driver's own exports. A text is either
// refused with an error that names a field, leaving the definition as it was, or applied; an
// applied configuration is handed to a new device of the driver and established, which may
// refuse it only with a host exception.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "device_session.h"
#include "driver_binding.h"
#include "driver_module.h"
#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/exception.h"
#include "plotcfg/plotcfg.h"
#include "plotter_config.h"
#include "win32/text.h"

namespace {

class Quiet_Handler : public KT_Error_Handler {
protected:
    void report(const Record&) noexcept override {}
};

kavel::DriverModule* g_driver = nullptr;
kavel::DriverBinding* g_binding = nullptr;
kavel::CreateDeviceProc g_create_device = nullptr;
// One definition loaded by the driver, and its default configuration, which every input
// starts from again (loading the DRC file for each input would make the target slow).
kavel::DriverFactory* g_factory = nullptr;
KT_Smart_Pointer<KT_Error_Handler>* g_handler = nullptr;
KT_Smart_Pointer<KT_Plotter_Definition>* g_definition = nullptr;
KT_Plotter_Configuration* g_defaults = nullptr;

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_driver = new kavel::DriverModule();
    g_binding = new kavel::DriverBinding();
    if (!g_driver->load(kvwin::from_utf8(KV_FUZZ_DRIVER)) || !g_binding->bind(g_driver->handle())) {
        std::fprintf(stderr, "config_fuzz: the driver %s cannot be loaded\n", KV_FUZZ_DRIVER);
        std::abort();
    }
    g_create_device = kavel::bind_device_creator(g_driver->handle());
    g_factory = new kavel::DriverFactory(*g_binding);
    g_handler = new KT_Smart_Pointer<KT_Error_Handler>(new Quiet_Handler());
    if (!*g_handler || !g_create_device || !g_factory->create()) {
        std::abort();
    }
    g_definition = new KT_Smart_Pointer<KT_Plotter_Definition>((*g_factory)->KD_Create_Plotter_Definition(*g_handler));
    KT_Owning_Pointer<KT_Caps_Loader> loader((*g_factory)->KD_Create_Caps_Loader(*g_handler));
    if (!*g_definition || !loader || !loader->Load(*g_definition, KT_Caps_Loader::Load_All)) {
        std::abort();
    }
    g_defaults = (*g_definition)->get_plotter_configuration()->clone();
    if (!g_defaults) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    KT_Plotter_Definition& definition = **g_definition;
    definition.set_plotter_configuration(g_defaults);
    const long live = KT_Host_Allocator::live_allocations();
    {
        const KT_Smart_Pointer<KT_Error_Handler>& handler = *g_handler;

        bool applied = false;
        try {
            kavel::apply_plotter_config_text(text, definition);
            applied = true;
        } catch (const kavel::PlotterConfigError& error) {
            check(error.what()[0] != '\0');
        }
        // A refused text applies nothing; an applied one may add custom items.
        check(applied || KT_Host_Allocator::live_allocations() == live);
        if (applied) {
            const long configured = KT_Host_Allocator::live_allocations();
            kavel::PlotterDevice device;
            check(device.create(g_create_device));
            try {
                kavel::establish_device(*device.get(), handler, definition);
            } catch (KT_Exception&) {
            } catch (KT_Exception* error) {
                delete error;
            }
            device.reset();
            // The device and everything it made are gone again.
            check(KT_Host_Allocator::live_allocations() == configured);
        }
    }
    return 0;
}
