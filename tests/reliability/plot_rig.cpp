/*
 * Runs one whole plot through the loaded driver inside the test process and reports how it ended,
 * with helpers that read the printer data back. run_plot makes the host's handler, factory, plot
 * status and document, then plot_stages walks the stages from definition through loading,
 * configuration, device and picture to end picture, noting each stage in the result. Every
 * exception is caught into the PlotResult, live host allocations are counted before and after for
 * leaks, and the data goes to a ".writing" file that is renamed over the plot file only when the
 * plot ended cleanly. driver() and script() are loaded once and shared by every plot.
 * decode_stream and split_copies check the data as CUPS raster copies.
 */
#include "plot_rig.h"

#include <unistd.h>

#include <cups/raster.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

#include "host/device_session.h"
#include "host/drawing_file.h"
#include "host/drawing_render.h"
#include "host/driver_binding.h"
#include "host/plotter_config.h"
#include "kavel/host_renderer.h"
#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/document_info.h"
#include "plotcfg/exception.h"
#include "plotcfg/plotcfg.h"
#include "plotcfg/plotter_io.h"
#include "tests/support/loaded_driver.h"
#include "win32/text.h"

namespace reliability {

namespace {

// Made on first call and never deleted, so no destructor runs at exit and every later plot reuses
// the same loaded driver.
test_support::LoadedDriver& driver()
{
    // Never unloaded: the sweeps run many plots in one process, as a CAD session does.
    static auto* loaded = new test_support::LoadedDriver();
    return *loaded;
}

// Looks up an exported entry of the print module and throws a runtime_error naming it when it is
// absent; the cast goes through a plain function pointer to turn FARPROC into the typed procedure.
template <class Proc>
Proc bind(HMODULE module, const char* name)
{
    FARPROC address = GetProcAddress(module, name);
    if (!address) {
        throw std::runtime_error(std::string("the print module lacks ") + name);
    }
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(address));
}

// Keeps what the driver and the plotter output report.
class Recording_Handler : public KT_Error_Handler {
public:
    std::vector<std::string> errors;

protected:
    // Only records of error severity or worse are kept. push_back is wrapped because this function
    // is noexcept and a throw would end the process; a record that cannot be stored is dropped.
    void report(const Record& record) noexcept override
    {
        if (record.severity >= severity_error) {
            try {
                errors.push_back(record.text);
            } catch (...) {
            }
        }
    }
};

// Copies the driver exception's message id, severity, module and text, and marks the outcome as a
// host exception.
void describe(const KT_Exception& error, PlotResult& result)
{
    result.outcome = PlotResult::Outcome::host_exception;
    result.message_id = error.get_message_id();
    result.severity = error.severity();
    result.module = error.get_module();
    result.what = error.what();
}

// The working folder while a plot runs; the previous one again afterwards.
class Folder_Guard {
public:
    // When getcwd fails, previous_ stays empty and the destructor does not change folder. A failed
    // chdir throws before construction ends, so no destructor runs.
    explicit Folder_Guard(const std::string& folder)
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) {
            previous_ = buffer;
        }
        if (chdir(folder.c_str()) != 0) {
            throw std::runtime_error("cannot enter " + folder);
        }
    }
    ~Folder_Guard()
    {
        // Aborts rather than let later plots run in the wrong folder.
        if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
            std::abort();
        }
    }
    Folder_Guard(const Folder_Guard&) = delete;
    Folder_Guard& operator=(const Folder_Guard&) = delete;

private:
    std::string previous_;
};

// An empty spec.output plots to out.prn in the work folder.
std::string final_output(const PlotSpec& spec)
{
    return spec.output.empty() ? work_folder() + "/out.prn" : spec.output;
}

// With direct_output the driver writes straight to the plot file; otherwise beside it, e.g.
// ".../cancel.prn" becomes ".../cancel.prn.writing".
std::string temporary_output(const PlotSpec& spec)
{
    return spec.direct_output ? final_output(spec) : final_output(spec) + ".writing";
}

// The plot after the host's own objects exist; fills `result` as far as it gets.
void plot_stages(const PlotSpec& spec, const kavel::Drawing& drawing, kavel::DriverFactory& factory,
                 const KT_Smart_Pointer<KT_Error_Handler>& handler, KT_Plot_Status& status, KT_Document_Info& document,
                 PlotResult& result)
{
    // result.stage always holds the last stage entered, so after an exception it tells where the
    // plot stopped.
    result.stage = "definition";
    KT_Smart_Pointer<KT_Plotter_Definition> definition(factory->KD_Create_Plotter_Definition(handler));
    if (!definition) {
        result.outcome = PlotResult::Outcome::null_definition;
        return;
    }
    result.stage = "loader";
    KT_Owning_Pointer<KT_Caps_Loader> loader(factory->KD_Create_Caps_Loader(handler));
    if (!loader) {
        result.outcome = PlotResult::Outcome::null_loader;
        return;
    }
    result.stage = "load";
    if (!loader->Load(definition, KT_Caps_Loader::Load_All)) {
        result.outcome = PlotResult::Outcome::load_failed;
        return;
    }
    result.stage = "configure";
    try {
        kavel::apply_plotter_config_text(spec.config, *definition);
    } catch (const kavel::PlotterConfigError& error) {
        result.outcome = PlotResult::Outcome::config_refused;
        result.what = error.what();
        return;
    }
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition->get_plotter_configuration();
    KT_Smart_Pointer<KT_Media_Configuration> media = configuration->get_media_configuration();
    KT_Smart_Pointer<KT_Plotter_IO_Configuration> io = configuration->get_io_configuration();
    if (!media || !io) {
        result.outcome = PlotResult::Outcome::config_refused;
        result.what = "no media or output configuration";
        return;
    }
    // Set after the configuration text, so spec.copies is the count the plot gets.
    media->set_number_of_copies(spec.copies);
    // Bounds change only when both sizes are positive; the 20 m page test sets both to 20000.
    if (spec.width_mm > 0 && spec.height_mm > 0) {
        media->set_printable_bounds(KT_Media_Bounds{0.0f, spec.width_mm, 0.0f, spec.height_mm});
    }
    // Written beside the plot file and put in place by the host only when the plot succeeded,
    // as kavel does.
    const std::string output = temporary_output(spec);
    io->set_plot_to_file(true);
    // The port name is the temporary file, so a failed plot never writes under the final name
    // unless direct_output is set.
    if (!io->set_port_name(kvwin::from_utf8(output).c_str())) {
        result.outcome = PlotResult::Outcome::config_refused;
        result.what = "the port name was not copied";
        return;
    }
    KT_Smart_Pointer<KT_Shoebox> shoebox = definition->get_shoebox();
    KT_Smart_Pointer<KT_Plancor_Shoebox> plancor =
        shoebox ? shoebox->get_plancor_shoebox() : KT_Smart_Pointer<KT_Plancor_Shoebox>();
    if (!plancor) {
        result.outcome = PlotResult::Outcome::config_refused;
        result.what = "no shoebox";
        return;
    }
    // The status the caller may have cancelled or armed reaches the driver through the shoebox.
    plancor->set_plot_status(&status);

    result.stage = "device";
    kavel::PlotterDevice device;
    if (!device.create(driver().create)) {
        result.outcome = PlotResult::Outcome::null_device;
        return;
    }
    result.stage = "establish";
    kavel::establish_device(*device.get(), handler, *definition);
    // Runs after the device is established and before begin_picture_all, which lets a test cancel
    // before any picture starts.
    if (spec.before_picture) {
        spec.before_picture();
    }

    kavel::RenderTarget target;
    const KT_Renderer_Options& options = device->get_current_renderer_options();
    target.dpi = 360.0;
    target.color_system = options.color_system();
    target.palette = options.palette();

    result.stage = "begin picture";
    device->begin_picture_all(&document);
    result.stage = "drawing";
    KT_Host_Renderer renderer(device.get());
    kavel::render_drawing(drawing, renderer, target);
    // Runs after the drawing is rendered and before end_picture_all.
    if (spec.before_end) {
        spec.before_end();
    }
    result.stage = "end picture";
    device->end_picture_all();
    // Reached only when no stage threw.
    result.stage = "done";
}

}  // namespace

const char* outcome_name(PlotResult::Outcome outcome)
{
    switch (outcome) {
    case PlotResult::Outcome::ok: return "ok";
    case PlotResult::Outcome::null_definition: return "null definition";
    case PlotResult::Outcome::null_loader: return "null loader";
    case PlotResult::Outcome::load_failed: return "load failed";
    case PlotResult::Outcome::config_refused: return "configuration refused";
    case PlotResult::Outcome::null_device: return "null device";
    case PlotResult::Outcome::host_exception: return "host exception";
    case PlotResult::Outcome::bad_alloc: return "bad_alloc";
    case PlotResult::Outcome::other_exception: return "other exception";
    }
    // Only for a value outside the listed outcomes.
    return "?";
}

HMODULE driver_module()
{
    return driver().module;
}

HMODULE resource_module()
{
    // Loads the driver first so the resource module is known.
    driver();
    return test_support::loaded_resource_module();
}

ModuleScript& script()
{
    // Loads Z_PNK204.DLL from the drv folder beside the test program, e.g.
    // "/b/bin/reliability_sweep_test" gives "/b/bin/drv/Z_PNK204.DLL". With no slash in the path,
    // find_last_of returns npos and npos + 1 is 0, leaving a relative "drv/Z_PNK204.DLL". A throw
    // leaves the static uninitialised, so the next call tries again.
    static ModuleScript* loaded = [] {
        auto* s = new ModuleScript();
        WCHAR program[2048] = {};
        GetModuleFileNameW(nullptr, program, 2048);
        std::u16string path = program;
        path = path.substr(0, path.find_last_of(u'/') + 1) + u"drv/Z_PNK204.DLL";
        HMODULE module = LoadLibraryW(path.c_str());
        if (!module) {
            throw std::runtime_error("the print module did not load");
        }
        s->reset = bind<PnkScriptResetProc>(module, kPnkScriptResetName);
        s->fail_call = bind<PnkScriptFailCallProc>(module, kPnkScriptFailCallName);
        s->set_piece_size = bind<PnkScriptSetPieceSizeProc>(module, kPnkScriptSetPieceSizeName);
        s->set_silent = bind<PnkScriptSetSilentProc>(module, kPnkScriptSetSilentName);
        s->call_count = bind<PnkScriptCallCountProc>(module, kPnkScriptCallCountName);
        s->last_refusal = bind<PnkScriptLastRefusalProc>(module, kPnkScriptLastRefusalName);
        return s;
    }();
    return *loaded;
}

const std::string& work_folder()
{
    // One temporary folder per process, removed at exit. The atexit callback cannot capture, so
    // the path is kept in a second static it can reach.
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "reliability-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("no work folder");
        }
        static const std::string removed = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return pattern;
    }();
    return folder;
}

PlotResult run_plot(const PlotSpec& spec)
{
    PlotResult result;
    driver();
    script();
    // A drawing the reader refuses throws out of run_plot uncaught, before the working folder
    // changes.
    const kavel::Drawing drawing = kavel::parse_drawing(spec.drawing, "sweep.json", work_folder());
    Folder_Guard folder(work_folder());

    // The count after the inner block closes, once the handler, factory, status and document are
    // released, so any difference is a leak.
    const long live_before = KT_Host_Allocator::live_allocations();
    {
        Recording_Handler* recorder = new Recording_Handler();
        KT_Smart_Pointer<KT_Error_Handler> handler(recorder);
        kavel::DriverFactory factory(driver().binding);
        KT_Plot_Status* status = new KT_Plot_Status();
        KT_Document_Info* document = new KT_Document_Info(u"C:\\dwg\\Sweep.dwg", u"out.prn");
        if (!recorder || !factory.create() || !status || !document) {
            throw std::runtime_error("the host's own objects could not be made");
        }
        document->set_first_page(true);
        document->set_last_page(true);
        document->set_plot_to_file(true);
        if (spec.on_status) {
            // Runs before any stage, so a cancel here is set from the start of the plot.
            spec.on_status(*status);
        }

        // The allocation fault is armed only around plot_stages and disarmed right after, whatever
        // happened.
        KT_Host_Allocator::fail_allocation(spec.fail_allocation);
        try {
            plot_stages(spec, drawing, factory, handler, *status, *document, result);
        } catch (KT_Exception& error) {
            describe(error, result);
        } catch (KT_Exception* error) {
            if (error) {
                describe(*error, result);
                delete error;
            } else {
                result.outcome = PlotResult::Outcome::other_exception;
            }
        } catch (const std::bad_alloc&) {
            result.outcome = PlotResult::Outcome::bad_alloc;
        } catch (const std::exception& error) {
            result.outcome = PlotResult::Outcome::other_exception;
            result.what = error.what();
        }
        // True when a fault was armed and the allocator reports none still pending.
        result.fault_fired = spec.fail_allocation != 0 && KT_Host_Allocator::pending_fault() == 0;
        KT_Host_Allocator::fail_allocation(0);
        result.errors = recorder->errors;
        result.cancelled = status->is_cancelled();
        result.output_failed = status->has_output_failed();
        delete document;
        delete status;
    }
    result.leaked = KT_Host_Allocator::live_allocations() - live_before;

    const std::string written = temporary_output(spec);
    // The data is read even from a failed plot, so tests can see what reached the output.
    result.written = read_file(written);
    if (spec.direct_output) {
        // With direct_output nothing is renamed or removed; the file stays as the driver left it.
        return result;
    }
    std::error_code ignored;
    // Renamed into place only when the plot ended ok with no reported errors, no cancellation, no
    // output failure and a file to move; put_in_place is true only if the rename succeeded.
    // Otherwise the temporary file is removed so nothing is left beside the earlier plot.
    if (result.outcome == PlotResult::Outcome::ok && result.errors.empty() && !result.cancelled && !result.output_failed
        && file_exists(written)) {
        std::filesystem::rename(written, final_output(spec), ignored);
        result.put_in_place = !ignored;
    } else {
        std::filesystem::remove(written, ignored);
    }
    return result;
}

// The first three stages of plot_stages, throwing instead of setting an outcome; used where a test
// needs only a loaded definition.
KT_Smart_Pointer<KT_Plotter_Definition> loaded_definition()
{
    KT_Smart_Pointer<KT_Error_Handler> handler(new Recording_Handler());
    kavel::DriverFactory factory(driver().binding);
    if (!handler || !factory.create()) {
        throw std::runtime_error("no handler or factory");
    }
    KT_Smart_Pointer<KT_Plotter_Definition> definition(factory->KD_Create_Plotter_Definition(handler));
    KT_Owning_Pointer<KT_Caps_Loader> loader(factory->KD_Create_Caps_Loader(handler));
    if (!definition || !loader || !loader->Load(definition, KT_Caps_Loader::Load_All)) {
        throw std::runtime_error("the definition was not loaded");
    }
    return definition;
}

namespace {

struct MemoryReader {
    const std::string* data;
    std::size_t offset = 0;
};

// Copies at most `length` bytes from the current offset and advances it; at the end it returns 0,
// which ends the raster stream.
ssize_t read_memory(void* context, unsigned char* buffer, std::size_t length)
{
    auto* reader = static_cast<MemoryReader*>(context);
    const std::size_t n = std::min(reader->data->size() - reader->offset, length);
    std::memcpy(buffer, reader->data->data() + reader->offset, n);
    reader->offset += n;
    return static_cast<ssize_t>(n);
}

}  // namespace

// Reads only the first page: its header, then every row into pixels sized bytes_per_line times
// height, e.g. 100 bytes by 50 rows is 5000 bytes. False when the stream, the header or any row is
// short.
bool decode_stream(const std::string& stream, Page& page)
{
    MemoryReader reader{&stream};
    cups_raster_t* raster = cupsRasterOpenIO(read_memory, &reader, CUPS_RASTER_READ);
    if (!raster) {
        return false;
    }
    cups_page_header2_t header;
    bool ok = cupsRasterReadHeader2(raster, &header) != 0;
    if (ok) {
        page.width = header.cupsWidth;
        page.height = header.cupsHeight;
        page.bytes_per_line = header.cupsBytesPerLine;
        page.bits_per_pixel = header.cupsBitsPerPixel;
        page.pixels.assign(static_cast<std::size_t>(page.bytes_per_line) * page.height, 0);
        for (unsigned y = 0; ok && y < page.height; ++y) {
            ok = cupsRasterReadPixels(raster, page.pixels.data() + static_cast<std::size_t>(y) * page.bytes_per_line,
                                      page.bytes_per_line)
                == page.bytes_per_line;
        }
    }
    cupsRasterClose(raster);
    return ok;
}

// The data must split into `copies` equal pieces, each matching the first, and the first must
// begin with "RaS2". For 2 copies, 6000 bytes gives pieces of 3000; 6001 bytes, empty data or
// fewer than one copy give false.
bool split_copies(const std::string& data, int copies, std::string& first)
{
    if (copies < 1 || data.empty() || data.size() % static_cast<std::size_t>(copies) != 0) {
        return false;
    }
    const std::size_t size = data.size() / static_cast<std::size_t>(copies);
    first = data.substr(0, size);
    for (int i = 1; i < copies; ++i) {
        if (data.compare(static_cast<std::size_t>(i) * size, size, first) != 0) {
            return false;
        }
    }
    return first.compare(0, 4, "RaS2") == 0;
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path)
{
    // A path that cannot be checked counts as absent.
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace reliability
