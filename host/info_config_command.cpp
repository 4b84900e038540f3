// kavel info [--config FILE]: what kavel info shows, and with a stored plotter configuration
// also the page the driver's device establishes for it -- the device made through the
// driver's export and set up in the host's call order up to establish configuration -- as
// the host sees it: the renderer options the device settled.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "device_session.h"
#include "driver_binding.h"
#include "driver_module.h"
#include "host_errors.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/plotcfg.h"
#include "plotter_config.h"
#include "plotter_definition.h"

namespace kavel {

namespace {

const char* color_system_name(std::int32_t color_system)
{
    switch (color_system) {
    // Only these three colour systems have names; any other value prints as "unknown".
    case KT_Renderer_Options::color_system_index8: return "8-bit palette index";
    case KT_Renderer_Options::color_system_rgb32: return "32-bit RGB";
    case KT_Renderer_Options::color_system_bitonal: return "1 bit per pixel";
    default: return "unknown";
    }
}

void print_established_page(const KT_Plotter_Device_Data& device)
{
    // Read from the device after it was established, so the values are what the device settled for
    // the configuration.
    const KT_Renderer_Options& options = device.get_current_renderer_options();
    std::printf("Established page:\n");
    std::printf("  Renderer window size: %d x %d\n", static_cast<int>(options.window_size().x),
                static_cast<int>(options.window_size().y));
    std::printf("  Colour system: %d (%s)\n", static_cast<int>(options.color_system()),
                color_system_name(options.color_system()));
    std::printf("  Pattern scale: %g\n", static_cast<double>(options.pattern_scale()));
    // The bitonal format is meaningful only for the 1-bit colour system, so it is printed only
    // then.
    if (options.color_system() == KT_Renderer_Options::color_system_bitonal) {
        std::printf("  Bitonal format: %d\n", static_cast<int>(options.bitonal_format().format));
    }
    // The palette size comes from the initial options, not from the current renderer options.
    std::printf("  Palette entries: %d\n", device.get_initial_options().palette().get_size());
}

// Everything between loading the driver and freeing it.
int establish_with_config(HMODULE module, const std::string& config_path)
{
    DriverBinding binding;
    if (!binding.bind(module)) {
        std::fprintf(stderr, "kavel: the driver does not export what the host needs\n");
        return 1;
    }
    // The device creator is a separate export, checked here on top of what DriverBinding needs.
    CreateDeviceProc create_device = bind_device_creator(module);
    if (!create_device) {
        std::fprintf(stderr, "kavel: the driver does not export %s\n", kCreateDeviceSymbol);
        return 1;
    }
    KT_Smart_Pointer<KT_Error_Handler> error_handler(new Terminal_Error_Handler());
    DriverFactory factory(binding);
    if (!error_handler || !factory.create()) {
        std::fprintf(stderr, "kavel: out of memory\n");
        return 1;
    }

    try {
        KT_Smart_Pointer<KT_Plotter_Definition> definition(
            create_plotter_definition(*factory.get(), error_handler, module));
        KT_Owning_Pointer<KT_Caps_Loader> loader(factory->KD_Create_Caps_Loader(error_handler));
        // Both objects are created before either is checked, and either being null ends the
        // command.
        if (!definition || !loader) {
            std::fprintf(stderr, "kavel: out of memory for the plotter definition\n");
            return 1;
        }
        if (!load_capabilities(*loader.get(), definition, module)) {
            std::fprintf(stderr, "kavel: the driver's capabilities loader loaded nothing\n");
            return 1;
        }
        // The stored configuration is applied only after the capabilities are loaded, so it is set
        // against the driver's own lists.
        apply_plotter_config_file(config_path, *definition);

        // The device is made only once the definition is complete, and is established from it in
        // the host's call order.
        PlotterDevice device;
        if (!device.create(create_device)) {
            std::fprintf(stderr, "kavel: the driver made no device (out of memory)\n");
            return 1;
        }
        establish_device(*device.get(), error_handler, *definition);
        std::printf("Configuration: %s\n", config_path.c_str());
        print_established_page(*device.get());
        return 0;
    } catch (...) {
        report_current_exception();
    }
    return 1;
}

}  // namespace

int run_info_command(const HostOptions& options, const std::vector<std::string>& args)
{
    std::vector<std::string> rest;
    std::string config_path;
    // Arguments other than --config are kept in order and handed to run_info, which rejects any of
    // them.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (is_help_option(args[i])) {
            return show_command_help("info");
        }
        if (args[i] != "--config") {
            rest.push_back(args[i]);
            continue;
        }
        // A missing file name or a second --config is a usage error with status 2.
        if (i + 1 >= args.size() || !config_path.empty()) {
            std::fprintf(stderr, "kavel info: --config needs one plotter configuration file\n");
            return 2;
        }
        config_path = args[++i];
    }

    // The plain info listing always runs first; the configuration part runs only if it succeeded
    // and a file was given.
    const int status = run_info(options, rest);
    if (status != 0 || config_path.empty()) {
        return status;
    }
    std::fflush(stdout);

    // run_info has freed its driver by now, so the driver is loaded afresh for establishing the
    // device.
    DriverModule driver;
    if (!load_driver(options, driver)) {
        return 1;
    }
    return establish_with_config(driver.handle(), config_path);
}

}  // namespace kavel
