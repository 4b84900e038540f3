// kavel configure [--config FILE] [--script FILE] [--screenshot DIR]: the driver's Custom
// Properties dialog, as the host opens it from a plotter configuration. The driver is loaded
// and its definition configured as kavel plot does; the exported CustomConfigure runs the
// dialog with kavel's own window as the parent; after OK the custom items the dialog changed
// are written back into the configuration file (atomically, the rest of the file as it was).
//
// Exit status: 0 after OK, 1 on a failure, 2 for wrong arguments, 3 after Cancel.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <windows.h>

#include "commands.h"
#include "configure_input.h"
#include "driver_binding.h"
#include "driver_module.h"
#include "host_errors.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/plotcfg.h"
#include "plotter_config.h"
#include "plotter_config_writer.h"
#include "plotter_definition.h"
#include "win32/text.h"

namespace kavel {

namespace {

constexpr int kExitCancelled = 3;

// The exported CustomConfigure of the driver's plotter definition. It is called through the
// definition object, as the host calls every virtual export; a driver that does not export it
// has no dialog of its own.
constexpr const char* kCustomConfigureSymbol = "_ZN28KT_RASTER_Plotter_Definition15CustomConfigureEP6HWND__";

struct ConfigureArgs {
    std::string config_path;
    std::string script_path;
    std::string screenshot_dir;
    bool help = false;  // --help or -h: the usage, nothing else
};

// False (after saying why) for arguments kavel configure does not take.
bool parse_args(const std::vector<std::string>& args, ConfigureArgs& parsed)
{
    struct Option {
        const char* name;
        std::string ConfigureArgs::*field;
        const char* what;
    };
    static constexpr Option kOptions[] = {
        {"--config", &ConfigureArgs::config_path, "one plotter configuration file"},
        {"--script", &ConfigureArgs::script_path, "one input script"},
        {"--screenshot", &ConfigureArgs::screenshot_dir, "one folder for the pictures"},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (is_help_option(args[i])) {
            parsed.help = true;
            return true;
        }
        const Option* option = nullptr;
        for (const Option& o : kOptions) {
            option = args[i] == o.name ? &o : option;
        }
        if (option == nullptr) {
            std::fprintf(stderr, "kavel configure: unexpected argument '%s'\n", args[i].c_str());
            return false;
        }
        std::string& value = parsed.*(option->field);
        if (i + 1 >= args.size() || !value.empty() || args[i + 1].empty()) {
            std::fprintf(stderr, "kavel configure: %s needs %s\n", option->name, option->what);
            return false;
        }
        value = args[++i];
    }
    return true;
}

// The configuration file's text; empty for a file that does not exist yet (it is created).
// Throws PlotterConfigError when it exists but cannot be read.
std::string read_config_text(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 && errno == ENOENT) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in || S_ISDIR(status.st_mode)) {
        throw PlotterConfigError(path + ": cannot be read");
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The custom configuration items as they stand (text items are not the file's business).
std::vector<CustomItemValue> custom_item_values(const KT_Plotter_Definition& definition)
{
    std::vector<CustomItemValue> values;
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    KT_Smart_Pointer<KT_Custom_Configurations> items =
        configuration ? configuration->get_custom_configuration() : KT_Smart_Pointer<KT_Custom_Configurations>();
    if (!items) {
        return values;
    }
    for (int i = 0; i < items->get_count(); ++i) {
        KT_Smart_Pointer<KT_Custom_Config_Item> item = items->get_config_item(i);
        KT_Smart_Pointer<KT_Custom_Data> data = item ? item->get_config_value() : KT_Smart_Pointer<KT_Custom_Data>();
        if (!data || data->get_data_type() == KT_Custom_Data::Text_Data) {
            continue;
        }
        CustomItemValue value{kvwin::to_utf8(item->get_name() ? item->get_name() : u""),
                              data->get_data_type() == KT_Custom_Data::Boolean_Data, 0};
        LONG number = 0;
        bool flag = false;
        if (value.is_boolean ? data->get_value(flag) : data->get_value(number)) {
            value.value = value.is_boolean ? (flag ? 1 : 0) : number;
            values.push_back(std::move(value));
        }
    }
    return values;
}

std::vector<CustomItemValue> changed_items(const std::vector<CustomItemValue>& before,
                                           const std::vector<CustomItemValue>& after)
{
    std::vector<CustomItemValue> changed;
    for (const CustomItemValue& now : after) {
        bool same = false;
        for (const CustomItemValue& was : before) {
            same = same || (was.name == now.name && was.is_boolean == now.is_boolean && was.value == now.value);
        }
        if (!same) {
            changed.push_back(now);
        }
    }
    return changed;
}

// kavel's own top-level window, the parent the host gives the dialog.
class HostWindow {
public:
    HostWindow()
    {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = &DefWindowProcW;
        window_class.lpszClassName = kClassName;
        RegisterClassW(&window_class);
        window_ = CreateWindowExW(0, kClassName, u"kavel", WS_OVERLAPPED | WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    ~HostWindow()
    {
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND handle() const { return window_; }

private:
    static constexpr const WCHAR* kClassName = u"KavelHostWindow";
    HWND window_ = nullptr;
};

// The configuration file the run may replace, named by the message of a run that stops early.
const char* g_config_path = nullptr;

// A run stopped by a signal says so; the configuration file is written only after OK, by a
// rename, so an earlier file is still whole. Only async-signal-safe calls here.
extern "C" void stop_on_signal(int signal_number)
{
    restore_terminal_on_signal();
    static const char kStopped[] = "\nkavel configure: stopped by a signal before OK; nothing was written";
    ssize_t ignored = write(STDERR_FILENO, kStopped, sizeof kStopped - 1);
    if (g_config_path != nullptr) {
        static const char kKept[] = " (the configuration file is as it was)";
        ignored = write(STDERR_FILENO, kKept, sizeof kKept - 1);
    }
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    _exit(128 + signal_number);
}

void stop_on_signals()
{
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        std::signal(signal_number, &stop_on_signal);
    }
}

void write_changes(const ConfigureArgs& args, const std::string& original, const std::vector<CustomItemValue>& changed)
{
    if (args.config_path.empty()) {
        // No file to keep them in: show them as a configuration a person can keep.
        std::printf("%s", with_custom_items("", changed).c_str());
        return;
    }
    if (changed.empty()) {
        std::printf("kavel configure: no setting changed; %s is as it was\n", args.config_path.c_str());
        return;
    }
    replace_config_file(args.config_path, with_custom_items(original, changed));
    std::printf("kavel configure: %zu setting%s written to %s\n", changed.size(), changed.size() == 1 ? "" : "s",
                args.config_path.c_str());
}

// Everything between loading the driver and freeing it.
int configure_with_driver(HMODULE module, const ConfigureArgs& args, ConfigureInput& input)
{
    DriverBinding binding;
    if (!binding.bind(module)) {
        std::fprintf(stderr, "kavel: the driver does not export what the host needs\n");
        return 1;
    }
    if (GetProcAddress(module, kCustomConfigureSymbol) == nullptr) {
        std::fprintf(stderr,
                     "kavel configure: the driver does not export "
                     "KT_RASTER_Plotter_Definition::CustomConfigure(HWND): it has no Custom Properties dialog\n");
        return 1;
    }
    KT_Smart_Pointer<KT_Error_Handler> error_handler(new Terminal_Error_Handler());
    DriverFactory factory(binding);
    if (!error_handler || !factory.create()) {
        std::fprintf(stderr, "kavel: out of memory\n");
        return 1;
    }

    try {
        const std::string original = args.config_path.empty() ? std::string() : read_config_text(args.config_path);
        KT_Smart_Pointer<KT_Plotter_Definition> definition(
            create_plotter_definition(*factory.get(), error_handler, module));
        KT_Owning_Pointer<KT_Caps_Loader> loader(factory->KD_Create_Caps_Loader(error_handler));
        if (!definition || !loader) {
            std::fprintf(stderr, "kavel: out of memory for the plotter definition\n");
            return 1;
        }
        if (!load_capabilities(*loader.get(), definition, module)) {
            std::fprintf(stderr, "kavel: the driver's capabilities loader loaded nothing\n");
            return 1;
        }
        if (!original.empty()) {
            try {
                apply_plotter_config_text(original, *definition);
            } catch (const PlotterConfigError& error) {
                throw PlotterConfigError(args.config_path + ": " + error.what());
            }
        }
        if (!definition->Custom_Config_UI_Available()) {
            std::fprintf(stderr, "kavel configure: the driver says it has no Custom Properties dialog to show\n");
            return 1;
        }

        const std::vector<CustomItemValue> before = custom_item_values(*definition);
        HostWindow window;
        if (window.handle() == nullptr) {
            std::fprintf(stderr, "kavel configure: the host window cannot be made\n");
            return 1;
        }
        bool confirmed = false;
        {
            ConfigureInput::Run run(input);
            confirmed = definition->CustomConfigure(window.handle());
        }
        if (!input.failure().empty()) {
            std::fprintf(stderr, "kavel configure: %s; nothing was written\n", input.failure().c_str());
            return 1;
        }
        if (!confirmed) {
            std::fprintf(stderr, "kavel configure: cancelled; nothing was written\n");
            return kExitCancelled;
        }
        write_changes(args, original, changed_items(before, custom_item_values(*definition)));
        return 0;
    } catch (const PlotterConfigError& error) {
        std::fprintf(stderr, "kavel configure: %s\n", error.what());
    } catch (...) {
        report_current_exception();
    }
    return 1;
}

}  // namespace

int run_configure(const HostOptions& options, const std::vector<std::string>& args)
{
    ConfigureArgs parsed;
    if (!parse_args(args, parsed)) {
        return 2;
    }
    if (parsed.help) {
        return show_command_help("configure");
    }
    std::unique_ptr<ConfigureInput> input;
    try {
        input = parsed.script_path.empty() ? terminal_input(parsed.screenshot_dir)
                                           : script_input(parsed.script_path, parsed.screenshot_dir);
    } catch (const ConfigureInputError& error) {
        std::fprintf(stderr, "kavel configure: %s\n", error.what());
        return 1;
    }

    g_config_path = parsed.config_path.empty() ? nullptr : parsed.config_path.c_str();
    stop_on_signals();
    DriverModule driver;
    if (!load_driver(options, driver)) {
        return 1;
    }
    return configure_with_driver(driver.handle(), parsed, *input);
}

}  // namespace kavel
