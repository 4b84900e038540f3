#include "pageout_fixture.h"

#include <unistd.h>

#include <cups/raster.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "plotcfg/document_info.h"
#include "plotcfg/plotcfg.h"

namespace pageout_test {

namespace {

// Looks up a module export by name and throws a runtime_error naming it when it is absent, so a
// module missing a hook fails at load rather than at the call.
template <class Proc>
Proc bind(HMODULE module, const char* name)
{
    auto address = GetProcAddress(module, name);
    if (!address)
        throw std::runtime_error(std::string("the print module lacks ") + name);
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

ModuleScript& script()
{
    // Function-local static: the module is loaded on the first call only and is never freed. If
    // the lambda throws, the static stays uninitialised and the next call tries the load again.
    static ModuleScript* loaded = [] {
        auto* s = new ModuleScript();
        WCHAR program[2048] = {};
        GetModuleFileNameW(nullptr, program, 2048);
        std::u16string path = program;
        // Keeps everything up to and including the last '/', so "/opt/t/prog" becomes
        // "/opt/t/drv/Z_PNK204.DLL". With no '/', npos + 1 wraps to 0 and the path is the relative
        // "drv/Z_PNK204.DLL".
        path = path.substr(0, path.find_last_of(u'/') + 1) + u"drv/Z_PNK204.DLL";
        s->module = LoadLibraryW(path.c_str());
        if (!s->module)
            throw std::runtime_error("the print module did not load");
        s->reset = bind<PnkScriptResetProc>(s->module, kPnkScriptResetName);
        s->fail_call = bind<PnkScriptFailCallProc>(s->module, kPnkScriptFailCallName);
        s->set_piece_size = bind<PnkScriptSetPieceSizeProc>(s->module, kPnkScriptSetPieceSizeName);
        s->set_silent = bind<PnkScriptSetSilentProc>(s->module, kPnkScriptSetSilentName);
        s->set_dump_path = bind<PnkScriptSetDumpPathProc>(s->module, kPnkScriptSetDumpPathName);
        s->call_count = bind<PnkScriptCallCountProc>(s->module, kPnkScriptCallCountName);
        s->last_refusal = bind<PnkScriptLastRefusalProc>(s->module, kPnkScriptLastRefusalName);
        return s;
    }();
    return *loaded;
}

SpoolSnapshot snapshot_spool_window()
{
    SpoolSnapshot shot;
    // rfind at position 0 is a prefix test on the caption. Each match resets the snapshot, so when
    // several spool dialogs exist the last one listed wins.
    for (HWND window : kvwin::top_level_windows()) {
        std::optional<kvwin::WindowInfo> info = kvwin::window_info(window);
        if (!info || !info->is_dialog || info->text.rfind(u"Print Spool Status", 0) != 0)
            continue;
        shot = SpoolSnapshot{};
        shot.exists = true;
        shot.caption = info->text;
        for (HWND child : info->children) {
            std::optional<kvwin::WindowInfo> control = kvwin::window_info(child);
            if (!control)
                continue;
            if (control->id == 1041)
                shot.upper_text = control->text;
            else if (control->id == 1042)
                shot.lower_text = control->text;
            // A progress control adds a bar in child order. An image control overwrites
            // picture_left, so the last picture's left edge is kept.
            if (control->progress)
                shot.bars.push_back({control->rect, *control->progress});
            else if (control->image)
                shot.picture_left = control->rect.left;
        }
    }
    return shot;
}

std::int32_t ProbeStatus::request(std::int32_t code)
{
    // The base has not counted this query yet, hence the + 1 that numbers queries from 1. The hook
    // runs before the base gives its answer.
    if (code == request_query_cancel && on_query)
        on_query(query_count() + 1);
    return KT_Plot_Status::request(code);
}

namespace {

struct MemoryReader {
    const std::string* data;
    std::size_t offset = 0;
};

// cupsRasterOpenIO read callback: copies at most `length` bytes from the current offset and
// advances it. It returns 0 once the string is used up.
ssize_t read_memory(void* context, unsigned char* buffer, std::size_t length)
{
    auto* reader = static_cast<MemoryReader*>(context);
    const std::size_t left = reader->data->size() - reader->offset;
    const std::size_t n = std::min(left, length);
    std::memcpy(buffer, reader->data->data() + reader->offset, n);
    reader->offset += n;
    return static_cast<ssize_t>(n);
}

}  // namespace

// Only the first page header is read. Any refused open, header or short row makes the result
// false; the raster is closed on every path once it has been opened.
bool decode_stream(const std::string& stream, DecodedPage& page)
{
    MemoryReader reader{&stream};
    cups_raster_t* raster = cupsRasterOpenIO(read_memory, &reader, CUPS_RASTER_READ);
    if (!raster)
        return false;
    cups_page_header2_t header;
    bool ok = cupsRasterReadHeader2(raster, &header) != 0;
    if (ok) {
        page.width = header.cupsWidth;
        page.height = header.cupsHeight;
        page.bytes_per_line = header.cupsBytesPerLine;
        // Bytes per pixel, for example 24 bits gives 3 (RGB) and 8 bits gives 1 (black ink).
        page.colors = header.cupsBitsPerPixel / 8;
        page.pixels.assign(static_cast<std::size_t>(page.bytes_per_line) * page.height, 0);
        for (unsigned y = 0; ok && y < page.height; ++y)
            ok = cupsRasterReadPixels(raster, page.pixels.data() + static_cast<std::size_t>(y) * page.bytes_per_line,
                                      page.bytes_per_line)
                == page.bytes_per_line;
    }
    cupsRasterClose(raster);
    return ok;
}

void PageOutTest::SetUp()
{
    DeviceTest::SetUp();
    char buffer[4096] = {};
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    // The old folder is saved so that TearDown can return to it before deleting the temporary one.
    old_cwd_ = buffer;
    std::string pattern = (std::filesystem::temp_directory_path() / "pageout-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The copy file of a plot without a plot-file name lands in the current folder.
    ASSERT_EQ(chdir(dir_.c_str()), 0);

    configure(R"json({"media_source": "P0", "media_size": "A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)",
                  "res_color_mem": "Palette_Color", "resolution": 0, "copies": 1})json");

    // The fixture owns this status and deletes it in TearDown.
    status_ = new ProbeStatus();
    definition_->get_shoebox()->get_plancor_shoebox()->set_plot_status(status_);
    output_path_ = path("out.prn");
    KT_Smart_Pointer<KT_Plotter_IO_Configuration> io = definition_->get_plotter_configuration()->get_io_configuration();
    // With no IO configuration, a fresh one is set and then read back through the plotter
    // configuration, so `io` refers to the stored one.
    if (!io) {
        KT_Plotter_IO_Configuration fresh;
        definition_->get_plotter_configuration()->set_io_configuration(&fresh);
        io = definition_->get_plotter_configuration()->get_io_configuration();
    }
    ASSERT_TRUE(io);
    io->set_plot_to_file(true);
    ASSERT_TRUE(io->set_port_name(kvwin::from_utf8(output_path_).c_str()));

    // Clears script state, message-box records and IO faults that earlier tests left behind. The
    // dump path must be accepted (0) for dump() to find anything.
    script().reset();
    ASSERT_EQ(script().set_dump_path(path("dump.jsonl").c_str()), 0);
    kvwin::headless_backend().clear();
    KT_Plotter_IO::clear_faults();
}

void PageOutTest::TearDown()
{
    script().reset();
    KT_Plotter_IO::clear_faults();
    DeviceTest::TearDown();
    // The status is deleted only after the base teardown has run.
    delete status_;
    status_ = nullptr;
    if (!old_cwd_.empty()) {
        // The original folder is restored before the temporary one is removed; removal errors are
        // ignored.
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void PageOutTest::set_plot_file_name(const std::u16string& name)
{
    definition_->get_shoebox()->get_plancor_shoebox()->set_plot_file_name(name.c_str());
    // An empty name leaves output() on out.prn. A non-empty one makes output() read the named plot
    // file instead.
    if (!name.empty())
        output_path_ = kvwin::to_posix_path(name);
}

void PageOutTest::set_copies(LONG copies)
{
    definition_->get_plotter_configuration()->get_media_configuration()->set_number_of_copies(copies);
}

void PageOutTest::prepare(std::int32_t band_width, std::int32_t max_y)
{
    establish();
    device_->m_band_width = band_width;
    // Nine columns beyond the band: a width of 40 gives m_max_x 49, so columns 0..48 can be
    // written.
    device_->m_max_x = band_width + 9;
    device_->m_max_y = max_y;
}

void PageOutTest::begin(const WCHAR* document)
{
    KT_Document_Info info(document);
    device_->begin_picture(&info);
}

void PageOutTest::draw_clear()
{
    const KT_Renderer_Action* action = device_->get_action(kActionClear);
    ASSERT_TRUE(action && action->function);
    // The action's function is called with the device as its renderer data, as the driver's own
    // actions are.
    reinterpret_cast<void (*)(KT_Renderer_Data*)>(action->function)(device_);
}

void PageOutTest::put8(int x, int row, std::uint8_t value)
{
    device_->m_raster.m_context->put8(x, row, value);
}

void PageOutTest::put32(int x, int row, std::uint32_t value)
{
    device_->m_raster.m_context->put32(x, row, value);
}

void PageOutTest::put1(int x, int row, bool set)
{
    device_->m_raster.m_context->put1(x, row, set ? 1 : 0);
}

device_test::Thrown PageOutTest::end()
{
    return device_test::capture([this] { device_->end_picture(); });
}

std::string PageOutTest::read_file(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool PageOutTest::exists(const std::string& file)
{
    std::error_code ignored;
    // symlink_status does not follow links, so a symbolic link counts as existing even when its
    // target is missing.
    return std::filesystem::exists(std::filesystem::symlink_status(file, ignored));
}

std::string PageOutTest::output() const
{
    return read_file(output_path_);
}

std::vector<nlohmann::json> PageOutTest::dump() const
{
    std::vector<nlohmann::json> lines;
    // A missing dump file yields an empty list. Blank lines are skipped, and a malformed line
    // makes parse throw.
    std::ifstream in(path("dump.jsonl"));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(nlohmann::json::parse(line));
    return lines;
}

}  // namespace pageout_test
