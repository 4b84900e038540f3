// kavel plot DRAWING [--config PLOTTER.json] [-o OUT | --spooler PROGRAM [ARG...]] [--copies N]
//
// Plots a drawing file as the host does: the driver loaded and bound by its exported names,
// the plotter definition from the exported class factory filled by the exported capabilities
// loader and the stored configuration, the device from KD_Create_Plotter_Device given the
// error handler and the definition, established, then one picture: begin picture, the drawing
// through the device's installed actions (KT_Host_Renderer), end picture. The device sends the
// page through the print-command module to the plotter output; the terminal display backend
// shows its Print Spool Status window as a live line. Ctrl-C cancels through the plot status.
//
// A plot file is written beside its final name and moved into place only when the whole plot
// succeeded, so a failed or cancelled plot never replaces an earlier file.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "device_session.h"
#include "drawing_file.h"
#include "drawing_render.h"
#include "driver_binding.h"
#include "driver_module.h"
#include "host_errors.h"
#include "kavel/host_renderer.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/document_info.h"
#include "plotcfg/plot_status.h"
#include "plotcfg/plotcfg.h"
#include "plotcfg/plotter_io.h"
#include "plotter_config.h"
#include "plotter_definition.h"
#include "win32/text.h"

namespace kavel {

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

struct PlotRequest {
    std::string drawing_path;
    std::string config_path;
    std::string output;                // -o
    std::vector<std::string> spooler;  // --spooler PROGRAM ARG...
    long copies = 0;                   // 0: the configuration's
};

// Keeps what the driver and the plotter output report during the plot, so that a failed plot
// ends with one message; warnings are shown at once.
class Plot_Error_Handler : public KT_Error_Handler {
public:
    const std::vector<std::string>& errors() const noexcept { return errors_; }

protected:
    void report(const Record& record) noexcept override
    {
        try {
            if (record.severity >= severity_error) {
                errors_.push_back(record.text);
            } else {
                std::fprintf(stderr, "kavel: %s\n", record.text.c_str());
            }
        } catch (...) {
            std::fprintf(stderr, "kavel: %s\n", record.text.c_str());
        }
    }

private:
    std::vector<std::string> errors_;
};

// Ctrl-C: the plot status of every plot of the process answers "cancelled"; a second Ctrl-C
// ends the program the ordinary way.
extern "C" void on_interrupt(int)
{
    KT_Plot_Status::signal_cancel();
}

class Interrupt_Guard {
public:
    Interrupt_Guard()
    {
        KT_Plot_Status::clear_signal_cancel();
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = on_interrupt;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        installed_ = sigaction(SIGINT, &action, &previous_) == 0;
    }
    ~Interrupt_Guard()
    {
        if (installed_) {
            sigaction(SIGINT, &previous_, nullptr);
        }
    }
    Interrupt_Guard(const Interrupt_Guard&) = delete;
    Interrupt_Guard& operator=(const Interrupt_Guard&) = delete;

private:
    struct sigaction previous_;
    bool installed_ = false;
};

bool cancelled_by_signal()
{
    return KT_Plot_Status::is_signal_cancelled();
}

// Where the printer data goes, as the host's configuration holds it.
struct Output_Plan {
    std::string final_path;            // plot file: its final name; empty otherwise
    std::string temporary_path;        // plot file: where the plot is written first
    std::string describe;              // for the summary line
    bool driver_makes_copies = false;  // no Plancor plot-file name: the driver prints every copy
};

bool is_plot_file_target(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return true;  // a new file
    }
    return S_ISREG(info.st_mode);
}

// A plot file is written in its folder first (beside its final name): a folder that is not
// there or cannot be written is reported by its own name before anything is drawn.
void check_plot_folder(const std::string& path)
{
    const fs::path folder = fs::path(path).parent_path();
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    struct stat info;
    int cause = 0;
    if (stat(name.c_str(), &info) != 0) {
        cause = errno;
    } else if (!S_ISDIR(info.st_mode)) {
        cause = ENOTDIR;
    } else if (access(name.c_str(), W_OK | X_OK) != 0) {
        cause = errno;
    }
    if (cause != 0) {
        throw PlotterConfigError(path + ": cannot write in the folder " + name + ": " + std::strerror(cause));
    }
}

// A name beside `path` for writing the plot before it is complete.
std::string temporary_beside(const std::string& path)
{
    const fs::path final_path(path);
    const std::string name =
        '.' + final_path.filename().string() + ".kavel-" + std::to_string(static_cast<long>(getpid())) + ".plot";
    return (final_path.parent_path() / name).string();
}

// Configures the output in the definition that the device will copy: the plot file or device
// of -o, or a spooler command, through the plotter IO configuration (the Plancor plot-file
// name is cleared, so the page is printed with all its copies); without either, what the
// stored configuration says.
Output_Plan plan_output(const PlotRequest& request, KT_Plotter_Definition& definition)
{
    Output_Plan plan;
    KT_Smart_Pointer<KT_Shoebox> shoebox = definition.get_shoebox();
    KT_Smart_Pointer<KT_Plancor_Shoebox> plancor =
        shoebox ? shoebox->get_plancor_shoebox() : KT_Smart_Pointer<KT_Plancor_Shoebox>();
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    KT_Smart_Pointer<KT_Plotter_IO_Configuration> io =
        configuration ? configuration->get_io_configuration() : KT_Smart_Pointer<KT_Plotter_IO_Configuration>();
    if (!plancor || !io) {
        throw PlotterConfigError("the plotter definition has no shoebox or output configuration");
    }

    std::u16string port;
    bool to_file = false;
    if (!request.spooler.empty()) {
        port = u"|" + kvwin::from_utf8(KT_Plotter_IO::join_command(request.spooler));
        plan.describe = "the spooler " + request.spooler[0];
    } else if (!request.output.empty() && request.output[0] == '|') {
        port = kvwin::from_utf8(request.output);
        plan.describe = "the spooler command " + request.output.substr(1);
    } else if (!request.output.empty()) {
        plan.describe = request.output;
        std::error_code ec;
        if (fs::is_directory(request.output, ec)) {
            throw PlotterConfigError(request.output + ": is a folder, not a plot file");
        }
        if (is_plot_file_target(request.output)) {
            check_plot_folder(request.output);
            plan.final_path = request.output;
            plan.temporary_path = temporary_beside(request.output);
            port = kvwin::from_utf8(plan.temporary_path);
            to_file = true;
        } else {
            port = kvwin::from_utf8(request.output);  // a device: written in place
        }
    } else {
        const std::string stored = kvwin::to_utf8(plancor->get_plot_file_name());
        if (!stored.empty()) {
            // The configuration's plot file, as the host names it (the page is printed once);
            // written under a temporary name in the same folder, like -o.
            plan.describe = stored;
            if (is_plot_file_target(stored)) {
                check_plot_folder(stored);
                plan.final_path = stored;
                plan.temporary_path = temporary_beside(stored);
                plancor->set_plot_file_name(kvwin::from_utf8(plan.temporary_path).c_str());
            }
            return plan;
        }
        const std::string stored_port = kvwin::to_utf8(io->get_port_name());
        if (stored_port.empty()) {
            throw PlotterConfigError("no output: give -o OUT (a plot file, a device or '|spooler command'), "
                                     "--spooler PROGRAM ARG..., or plot_file in the plotter configuration");
        }
        plan.describe = stored_port;
        return plan;
    }
    plancor->set_plot_file_name(u"");
    plan.driver_makes_copies = true;
    if (!io->set_port_name(port.c_str())) {
        throw std::bad_alloc();
    }
    io->set_plot_to_file(to_file);
    return plan;
}

void remove_quietly(const std::string& path)
{
    if (!path.empty()) {
        std::error_code ec;
        fs::remove(path, ec);
    }
}

// The device's resolution in dots per inch, as it establishes it: the configured resolution
// for media measured in millimetres, else the nominal 100.
double configured_dpi(const KT_Plotter_Definition& definition)
{
    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = definition.get_plotter_capabilities();
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    if (!capabilities || !configuration) {
        return 100.0;
    }
    KT_Smart_Pointer<KT_Media_Capabilities> media = capabilities->get_media_capabilities();
    KT_Smart_Pointer<KT_Media_Configuration> media_configuration = configuration->get_media_configuration();
    if (media && media_configuration) {
        KT_Smart_Pointer<KT_Media_Size> size = media->find_media_size(media_configuration->get_media_size_name());
        KT_Smart_Pointer<KT_Media_Description> description = size
            ? media->find_media_description(size->get_media_description_name())
            : KT_Smart_Pointer<KT_Media_Description>();
        if (description && description->get_units() != KT_MEDIA_UNITS_MM) {
            return 100.0;
        }
    }
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm = capabilities->get_res_color_mem_capabilities();
    KT_Smart_Pointer<KT_ResColorMem_Configuration> chosen = configuration->get_res_color_mem_configuration();
    if (!rcm || !chosen) {
        return 100.0;
    }
    KT_Smart_Pointer<KT_ResColorMem> entry = rcm->get_res_color_mem(chosen->get_res_color_mem_index());
    KT_Smart_Pointer<KT_Resolution> resolution =
        entry ? entry->get_resolution(chosen->get_resolution_index()) : KT_Smart_Pointer<KT_Resolution>();
    if (!resolution || !(resolution->get_resolution_xy().x > 0)) {
        return 100.0;
    }
    return static_cast<double>(resolution->get_resolution_xy().x);
}

// Copies the configuration asks for (at least 1).
long asked_copies(const KT_Plotter_Definition& definition)
{
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    KT_Smart_Pointer<KT_Media_Configuration> media =
        configuration ? configuration->get_media_configuration() : KT_Smart_Pointer<KT_Media_Configuration>();
    return media ? std::max<long>(1, media->get_number_of_copies()) : 1;
}

// Whether the file holds `copies` identical streams back to back, as the printer data of a
// page printed `copies` times does.
bool holds_copies(const std::string& path, long copies)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0 || size % static_cast<std::uintmax_t>(copies) != 0) {
        return false;
    }
    const std::uintmax_t stream = size / static_cast<std::uintmax_t>(copies);
    std::ifstream first(path, std::ios::binary);
    std::ifstream later(path, std::ios::binary);
    std::vector<char> a(1 << 16);
    std::vector<char> b(1 << 16);
    for (long copy = 1; copy < copies; ++copy) {
        first.seekg(0);
        later.seekg(static_cast<std::streamoff>(stream * static_cast<std::uintmax_t>(copy)));
        for (std::uintmax_t done = 0; done < stream;) {
            const auto n = static_cast<std::streamsize>(std::min<std::uintmax_t>(a.size(), stream - done));
            if (!first.read(a.data(), n) || !later.read(b.data(), n) || std::memcmp(a.data(), b.data(), n) != 0) {
                return false;
            }
            done += static_cast<std::uintmax_t>(n);
        }
    }
    return true;
}

// The driver prints a single copy when it cannot make or use its copy file, and says nothing
// of it: the person asked for more, so the host tells them what they got.
void warn_of_missing_copies(const Output_Plan& output, long asked)
{
    if (!output.driver_makes_copies || output.final_path.empty() || asked < 2
        || holds_copies(output.temporary_path, asked)) {
        return;
    }
    std::fprintf(stderr,
                 "kavel: warning: %ld copies were asked for, but the driver sent the page once "
                 "(it could not make or use its copy file)\n",
                 asked);
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

// Everything between loading the driver and freeing it; exceptions are reported here, while
// the driver (whose string table holds the texts) is still loaded.
int plot_with_driver(HMODULE module, const PlotRequest& request, const Drawing& drawing)
{
    DriverBinding binding;
    if (!binding.bind(module)) {
        std::string names;
        for (const std::string& name : binding.missing()) {
            names += "\n  " + name;
        }
        std::fprintf(stderr, "kavel: the driver does not export what the host needs:%s\n", names.c_str());
        return kExitFailure;
    }
    CreateDeviceProc create_device = bind_device_creator(module);
    if (!create_device) {
        std::fprintf(stderr, "kavel: the driver does not export %s\n", kCreateDeviceSymbol);
        return kExitFailure;
    }
    Plot_Error_Handler* handler = new Plot_Error_Handler();
    KT_Smart_Pointer<KT_Error_Handler> error_handler(handler);
    DriverFactory factory(binding);
    if (!error_handler || !factory.create()) {
        std::fprintf(stderr, "kavel: out of memory\n");
        return kExitFailure;
    }

    KT_Plot_Status* status = new KT_Plot_Status();
    if (status == nullptr) {
        std::fprintf(stderr, "kavel: out of memory\n");
        return kExitFailure;
    }
    struct Status_Owner {
        KT_Plot_Status* status;
        ~Status_Owner() { delete status; }
    } status_owner{status};

    Output_Plan output;
    struct Temporary_Cleanup {
        Output_Plan& plan;
        ~Temporary_Cleanup() { remove_quietly(plan.temporary_path); }
    } cleanup{output};

    try {
        KT_Smart_Pointer<KT_Plotter_Definition> definition(
            create_plotter_definition(*factory.get(), error_handler, module));
        KT_Owning_Pointer<KT_Caps_Loader> loader(factory->KD_Create_Caps_Loader(error_handler));
        if (!definition || !loader) {
            std::fprintf(stderr, "kavel: out of memory for the plotter definition\n");
            return kExitFailure;
        }
        if (!load_capabilities(*loader.get(), definition, module)) {
            std::fprintf(stderr, "kavel: the driver's capabilities loader loaded nothing\n");
            return kExitFailure;
        }
        if (!request.config_path.empty()) {
            apply_plotter_config_file(request.config_path, *definition);
        }
        if (request.copies > 0) {
            KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition->get_plotter_configuration();
            KT_Smart_Pointer<KT_Media_Configuration> media =
                configuration ? configuration->get_media_configuration() : KT_Smart_Pointer<KT_Media_Configuration>();
            if (media) {
                media->set_number_of_copies(static_cast<LONG>(request.copies));
            }
        }
        output = plan_output(request, *definition);
        // The device copies the shoebox when it is given the definition: the plot status must
        // be in it by then.
        definition->get_shoebox()->get_plancor_shoebox()->set_plot_status(status);

        PlotterDevice device;
        if (!device.create(create_device)) {
            std::fprintf(stderr, "kavel: the driver made no device (out of memory)\n");
            return kExitFailure;
        }
        establish_device(*device.get(), error_handler, *definition);
        if (!handler->errors().empty()) {
            std::fprintf(stderr, "kavel: %s\n", handler->errors().front().c_str());
            return kExitFailure;
        }

        RenderTarget target;
        target.dpi = configured_dpi(*definition);
        target.color_system = device->get_current_renderer_options().color_system();
        target.palette = device->get_current_renderer_options().palette();

        KT_Document_Info document(kvwin::from_utf8(drawing.name.empty() ? drawing.path : drawing.name).c_str(),
                                  kvwin::from_utf8(output.describe).c_str());
        document.set_plot_to_file(!output.final_path.empty());
        document.set_first_page(true);
        document.set_last_page(true);

        Interrupt_Guard interrupt;
        device->begin_picture_all(&document);
        KT_Host_Renderer renderer(device.get());
        render_drawing(drawing, renderer, target, &cancelled_by_signal);
        device->end_picture_all();

        if (status->is_cancelled()) {
            std::fprintf(stderr, "kavel: plot cancelled; the plot to %s was not completed\n", output.describe.c_str());
            return kExitCancelled;
        }
        if (!handler->errors().empty()) {
            std::fprintf(stderr, "kavel: the plot failed: %s%s\n", handler->errors().front().c_str(),
                         joined({handler->errors().begin() + 1, handler->errors().end()}).c_str());
            return kExitFailure;
        }
        if (status->has_output_failed()) {
            std::fprintf(stderr, "kavel: the plot failed: the output took only part of the printer data\n");
            return kExitFailure;
        }
        if (!output.final_path.empty()) {
            std::error_code ec;
            if (!fs::exists(output.temporary_path, ec)) {
                std::fprintf(stderr, "kavel: the plot failed: the driver sent no printer data to %s\n",
                             output.final_path.c_str());
                return kExitFailure;
            }
            warn_of_missing_copies(output, asked_copies(*definition));
            fs::rename(output.temporary_path, output.final_path, ec);
            if (ec) {
                std::fprintf(stderr, "kavel: the plot failed: %s cannot be put in place: %s\n",
                             output.final_path.c_str(), ec.message().c_str());
                return kExitFailure;
            }
            output.temporary_path.clear();
        }
        const KT_Int_XY size = device->get_current_renderer_options().window_size();
        std::printf("Plotted %s to %s: %d x %d dots at %g dpi\n", drawing.path.c_str(), output.describe.c_str(),
                    static_cast<int>(size.x) + 1, static_cast<int>(size.y) + 1, target.dpi);
        return 0;
    } catch (...) {
        if (status->is_cancelled()) {
            std::fprintf(stderr, "kavel: plot cancelled; the plot to %s was not completed\n", output.describe.c_str());
            return kExitCancelled;
        }
        report_current_exception();
        // What the driver and the output reported before the exception, under its message.
        for (const std::string& line : handler->errors()) {
            std::fprintf(stderr, "  %s\n", line.c_str());
        }
    }
    return kExitFailure;
}

int usage_error(const std::string& text)
{
    std::fprintf(stderr, "kavel plot: %s\n", text.c_str());
    print_command_usage("plot", stderr);
    return kExitUsage;
}

}  // namespace

int run_plot(const HostOptions& options, const std::vector<std::string>& args)
{
    PlotRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (is_help_option(arg)) {
            return show_command_help("plot");
        }
        if (arg == "--config" || arg == "-o" || arg == "--output" || arg == "--copies") {
            if (!has_value) {
                return usage_error(arg + " needs a value");
            }
            const std::string& value = args[++i];
            if (arg == "--config") {
                if (!request.config_path.empty()) {
                    return usage_error("--config given twice");
                }
                request.config_path = value;
            } else if (arg == "--copies") {
                char* end = nullptr;
                errno = 0;
                const long copies = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || errno != 0 || copies < 1 || copies > 9999) {
                    return usage_error("--copies takes a whole number 1..9999, not \"" + value + "\"");
                }
                request.copies = copies;
            } else {
                if (!request.output.empty()) {
                    return usage_error("-o given twice");
                }
                if (value.empty()) {
                    return usage_error("-o needs an output");
                }
                request.output = value;
            }
        } else if (arg == "--spooler") {
            request.spooler.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            if (request.spooler.empty() || request.spooler[0].empty()) {
                return usage_error("--spooler needs a program (and its arguments)");
            }
            break;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usage_error("unknown option " + arg);
        } else if (request.drawing_path.empty()) {
            request.drawing_path = arg;
        } else {
            return usage_error("one drawing at a time (\"" + arg + "\" is a second one)");
        }
    }
    if (request.drawing_path.empty()) {
        return usage_error("which drawing?");
    }
    if (!request.output.empty() && !request.spooler.empty()) {
        return usage_error("-o and --spooler both name the output");
    }

    Drawing drawing;
    try {
        drawing = read_drawing_file(request.drawing_path);
    } catch (const DrawingError& error) {
        std::fprintf(stderr, "kavel: %s\n", error.what());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kavel: %s: out of memory\n", request.drawing_path.c_str());
        return kExitFailure;
    }

    DriverModule driver;
    if (!load_driver(options, driver)) {
        return kExitFailure;
    }
    return plot_with_driver(driver.handle(), request, drawing);
}

}  // namespace kavel
