/*
 * Loads the module once with dlopen and resolves its entry points and script controls, and
 * collects its output in one process-wide Sink through a write callback. It also fills job records
 * that point into their own string buffers, sends pages as two-row bands, and reads the delivered
 * stream back with libcups. Module and Sink are function-local statics, so every test shares one
 * loaded module and one sink, and reset_module clears both between tests. JobRecords must run
 * point() again after any of its strings change, because the records hold raw pointers into them.
 */
#include "module_harness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace pm_test {

namespace {

// A missing name adds a non-fatal failure and yields a null pointer, so load_module goes on and
// reports every missing name in one run.
template <class T>
T lookup(void* handle, const char* name)
{
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr)
        ADD_FAILURE() << "Z_PNK204.DLL does not export " << name;
    return reinterpret_cast<T>(symbol);
}

Module load_module()
{
    Module m;
    const std::string path = drv_dir() + kPrintModuleFileA;
    // RTLD_NOW resolves every symbol at load time, so an unresolvable import fails here and not at
    // the first call; RTLD_LOCAL keeps the module's symbols out of the global lookup.
    m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m.handle == nullptr) {
        ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
        // The Module comes back with a null handle and null entry points, which the fixtures'
        // ASSERT_NE on the handle catches.
        return m;
    }
    m.init_job = lookup<InitJobProc>(m.handle, kInitJobName);
    m.init_page = lookup<InitPageProc>(m.handle, kInitPageName);
    m.band_out = lookup<BandOutProc>(m.handle, kBandOutName);
    m.terminate_page = lookup<TerminatePageProc>(m.handle, kTerminatePageName);
    m.destroy_job = lookup<DestroyJobProc>(m.handle, kDestroyJobName);
    m.reset_job = lookup<ResetJobProc>(m.handle, kResetJobName);
    m.terminate_page_ex = lookup<TerminatePageExProc>(m.handle, kTerminatePageExName);
    m.script_reset = lookup<PnkScriptResetProc>(m.handle, kPnkScriptResetName);
    m.fail_call = lookup<PnkScriptFailCallProc>(m.handle, kPnkScriptFailCallName);
    m.set_piece_size = lookup<PnkScriptSetPieceSizeProc>(m.handle, kPnkScriptSetPieceSizeName);
    m.set_silent = lookup<PnkScriptSetSilentProc>(m.handle, kPnkScriptSetSilentName);
    m.set_dump_path = lookup<PnkScriptSetDumpPathProc>(m.handle, kPnkScriptSetDumpPathName);
    m.call_count = lookup<PnkScriptCallCountProc>(m.handle, kPnkScriptCallCountName);
    m.last_refusal = lookup<PnkScriptLastRefusalProc>(m.handle, kPnkScriptLastRefusalName);
    m.set_band_path = lookup<PnkScriptSetBandPathProc>(m.handle, kPnkScriptSetBandPathName);
    return m;
}

// Every job delivers here, whatever its context: each piece is appended to the one sink, counted
// and measured, and the answer is s.answer (1 after clear()), so a test can change what the module
// sees from its writes.
std::int32_t PRINT_MODULE_CALL collect(std::int32_t /*context*/, const void* data, std::int32_t length)
{
    Sink& s = sink();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    s.bytes.insert(s.bytes.end(), bytes, bytes + length);
    ++s.calls;
    s.largest_piece = std::max(s.largest_piece, length);
    return s.answer;
}

struct Reader {
    const std::vector<std::uint8_t>* data;
    std::size_t offset = 0;
};

// Hands libcups at most the bytes left and clips the length, so offset never passes size; a return
// of 0 at the end of the data tells libcups the stream has ended.
ssize_t read_bytes(void* context, unsigned char* buffer, size_t length)
{
    auto* r = static_cast<Reader*>(context);
    length = std::min(length, r->data->size() - r->offset);
    std::memcpy(buffer, r->data->data() + r->offset, length);
    r->offset += length;
    return static_cast<ssize_t>(length);
}

}  // namespace

const Module& module()
{
    // Initialised once, on the first call, and never unloaded, so every test in the process shares
    // the module's internal state.
    static const Module m = load_module();
    return m;
}

std::string drv_dir()
{
    return std::string(KV_TEST_BIN_DIR) + "/drv/";
}

Sink& sink()
{
    static Sink s;
    return s;
}

void clear_script_environment()
{
    // unsetenv of a name that is not set is not an error, so this can run before every test.
    for (const char* name : {kPnkFailEnv, kPnkPieceEnv, kPnkSilentEnv, kPnkDumpEnv, kPnkLogEnv})
        unsetenv(name);
}

void reset_module()
{
    clear_script_environment();
    module().script_reset();
    sink().clear();
}

OutputWriteCallbackProc sink_callback()
{
    return &collect;
}

// scale is col4 / 360 in integer division, so 360 gives 1 and 720 gives 2. For width 7 at 360, the
// paper is 7 + 84 = 91 dots wide and margin_2 is 42, half the paper's excess.
JobRecords::JobRecords(const Mode& mode, std::int32_t width, std::int32_t height)
{
    const std::int32_t scale = mode.col4 / 360;
    setup.version = kJobSetupRecordVersion;
    setup.mode_col1 = mode.col1;
    setup.mode_col2 = mode.col2;
    setup.mode_col3 = mode.col3;
    setup.mode_col4 = mode.col4;
    setup.mode_col5 = mode.col5;
    setup.mode_col6 = mode.col6;
    setup.mode_col7 = mode.col7;
    setup.media_code = mode.media_code;
    setup.mode_col9 = mode.col9;
    setup.mode_flags = mode.flags;
    setup.fixed_1 = 1;
    setup.fixed_ffff = kJobSetupFixedFFFF;
    // A user-defined roll paper page of width x height dots.
    setup.image_width = setup.printable_width = width;
    setup.image_height = setup.printable_height = height;
    setup.paper_width = width + 84 * scale;
    setup.paper_height = height + 84 * scale;
    setup.margin_2 = 42 * scale;
    setup.page_flags = static_cast<std::int32_t>(0x80000000u);
    setup.page_kind = 530;
    setup.paper_id = 256;

    quality.version = kQualityRecordVersion;
    quality.fixed_1759 = kQualityFixed1759;
    quality.density_factor = 1126;
    quality.feed_offset = 0xFFFB;
    quality.pass_delay = 10;
    quality.paper_thickness = 3;
    quality.suction_percent = 84;
    quality.platen_gap = 2;
    quality.back_tension = 1;

    identity.version = kJobIdentityRecordVersion;
    modules.path_list_count = 1;
    modules.write_callback = sink_callback();
    color.version = kColorRecordVersion;
    color.fixed_3 = 3;
    // make_color sets the pointer fields of color, and set_folder ends in point(), which fills
    // every other pointer field.
    make_color();
    // The folder as the driver builds it: the program's folder (POSIX) and "drv\".
    set_folder(std::string(KV_TEST_BIN_DIR) + "/drv\\");
}

void JobRecords::make_color()
{
    color.color_value = 2;
    color.gamma_value = 220;
    // Nulled so that a record turned from grey back to colour no longer points at the mono gamma
    // record.
    color.mono_gamma = nullptr;
}

void JobRecords::make_grey()
{
    color.color_value = 7;
    color.gamma_value = 0;
    // Reset to a value-initialised record first, so no field from an earlier call survives.
    mono_gamma = MonoGammaRecord{};
    mono_gamma.fixed_1 = 1;
    mono_gamma.mono_gamma_value = 200;
    // color now points into this object, one reason copies are deleted.
    color.mono_gamma = &mono_gamma;
}

void JobRecords::make_black()
{
    color.color_value = 4;
    color.gamma_value = 180;
    color.mono_gamma = nullptr;
}

void JobRecords::make_borderless()
{
    setup.page_kind = 531;
    setup.page_flags = static_cast<std::int32_t>(0x80000431u);
    setup.margin_2 = 0;
    // The margin moves from margin_2 to margin_3 with the same 42 * scale value as the normal
    // setup.
    setup.margin_3 = 42 * (setup.mode_col4 / 360);
    source_option = SourceOptionRecord{kSourceOptionWord, 0, 0};
    setup.source_option = &source_option;
}

void JobRecords::make_color10()
{
    // list_path now names the sibling file, and point() must run again because the string's buffer
    // may have moved.
    list_path = folder + kColor10SiblingFileA;
    identity.color10_word = 0;
    point();
}

void JobRecords::set_folder(const std::string& new_folder)
{
    folder = new_folder;
    module_path = folder + kPrintModuleFileA;
    first_path = folder + kFirstSiblingFileA;
    second_path = folder + kSecondSiblingFileA;
    // Outside colour 10 mode, the list holds the folder alone.
    list_path = folder;
    point();
}

void JobRecords::point()
{
    setup.module_path = module_path.c_str();
    setup.quality = &quality;
    setup.identity = &identity;
    modules.first_module_path = first_path.c_str();
    modules.second_module_path = second_path.c_str();
    // A one-path list ended by a null pointer; its strings stay valid only until the owning
    // std::string changes.
    path_list = {list_path.c_str(), nullptr};
    modules.module_path_list = path_list.data();
    identity.user_name = user_name.c_str();
    identity.user_name_length = static_cast<std::int32_t>(user_name.size());
    identity.job_name = job_name.c_str();
    identity.job_name_length = static_cast<std::int32_t>(job_name.size());
    identity.computer_name = computer_name.c_str();
    identity.computer_name_length = static_cast<std::int32_t>(computer_name.size());
    identity.driver_id = kDriverIdText;
    identity.driver_id_length = kDriverIdLength;
    identity.os_text = os_text.c_str();
    identity.os_text_length = static_cast<std::int32_t>(os_text.size());
}

// Bytes come from a std::mt19937 with a fixed seed, so the same seed always gives the same page;
// the cast keeps the low 8 bits of each draw and byte 3 stays 0.
Page random_page(std::int32_t width, std::int32_t rows, std::uint32_t seed)
{
    Page page;
    page.width = width;
    page.rows = rows;
    page.pixels.resize(static_cast<std::size_t>(width) * rows * 4);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < page.pixels.size(); ++i) {
        page.pixels[i] = i % 4 == 3 ? 0 : static_cast<std::uint8_t>(random());
    }
    return page;
}

std::int32_t send_page(std::int32_t job, const Page& page, std::int32_t stride_pad)
{
    const std::int32_t stride = page.width * 4 + stride_pad;
    // The band buffer holds two strided rows filled with 0xEE, so stride padding carries a marker.
    // A lone last band leaves the second row holding the row before it; for 5 rows the bands start
    // at y 0, 2 and 4, and the last has rows = 1.
    std::vector<std::uint8_t> band(static_cast<std::size_t>(stride) * 2, 0xEE);
    for (std::int32_t y = 0; y < page.rows; y += 2) {
        const std::int32_t rows = std::min(2, page.rows - y);
        for (std::int32_t r = 0; r < rows; ++r)
            std::memcpy(band.data() + r * stride, page.row(y + r), page.width * 4);
        BandRect source{0, 0, page.width, rows};
        // The destination's bottom is y + rows, one past the last row of the band.
        BandRect destination{0, y, page.width, y + rows};
        BandBitmap bitmap{stride, band.data()};
        BandReserved reserved{};
        const std::int32_t answer = module().band_out(job, &source, &bitmap, 0, &destination, &reserved);
        if (answer != 0)
            return answer;
    }
    return 0;
}

// An ASSERT failure returns only from run_job, so the caller must check HasFatalFailure() to stop.
void run_job(JobRecords& records, const Page& page)
{
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0) << module().last_refusal();
    ASSERT_EQ(module().init_page(job, &records.color), 0) << module().last_refusal();
    ASSERT_EQ(send_page(job, page), 0) << module().last_refusal();
    ASSERT_EQ(module().terminate_page(job), 0) << module().last_refusal();
    ASSERT_EQ(module().destroy_job(job), 0) << module().last_refusal();
}

// Each header is followed by its rows read one at a time; a short read stops decoding at that
// page.
Decoded decode(const std::vector<std::uint8_t>& data, bool keep_rows)
{
    Decoded d;
    Reader reader{&data};
    cups_raster_t* raster = cupsRasterOpenIO(read_bytes, &reader, CUPS_RASTER_READ);
    if (raster == nullptr)
        return d;
    cups_page_header2_t header;
    while (cupsRasterReadHeader2(raster, &header)) {
        std::vector<std::vector<std::uint8_t>> rows;
        std::vector<std::uint8_t> row(header.cupsBytesPerLine);
        unsigned y = 0;
        for (; y < header.cupsHeight; ++y) {
            if (cupsRasterReadPixels(raster, row.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine)
                break;
            if (keep_rows && d.pages == 0)
                rows.push_back(row);
        }
        // A page shorter than its header makes the loop stop, so that page and any after it are
        // not counted.
        if (y < header.cupsHeight)
            break;
        // pages counts only complete pages, and only the first one's header and rows are kept.
        if (d.pages++ == 0) {
            d.header = header;
            d.rows = std::move(rows);
            d.first_page_rows = y;
        }
    }
    cupsRasterClose(raster);
    // ok needs at least one complete page and every input byte consumed, so trailing bytes or a
    // truncated page make it false.
    d.ok = d.pages > 0 && reader.offset == data.size();
    return d;
}

}  // namespace pm_test
