// RASTER_Driver::end_picture as a chain of named steps over one page job, and write_output.
#include "device/page_output.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string>

#include "device/media_lists.h"
#include "device/print_module.h"
#include "device/raster.h"
#include "device/device_errors.h"
#include "device/setting_lists.h"
#include "device/spool_window.h"
#include "plotcfg/exception.h"
#include "plotcfg/plotter_definition.h"
#include "plotdef/mfcdll1.h"

std::int32_t g_grey_output = 0;
std::int32_t g_indexed_grey = 0;

namespace {

constexpr WCHAR k_end_picture_label[] = u"RASTER_Driver::end_picture";
constexpr int kMessageMemory = 100;
constexpr int kMessageOutput = 104;

// Bits per pixel of the raster's rows, as the row conversion takes them.
std::int32_t RowFormat(std::int32_t color_system) noexcept
{
    switch (color_system) {
    case kColorSystemIndex8: return 8;
    case kColorSystemBitonal: return 1;
    default: return 24;
    }
}

// The host's plot-file name of the page, split as the copy file needs it.
struct PlotFileName {
    std::u16string drive_and_folder;
    bool names_file = false;  // a file name part: the host plots to that file
    bool too_long = false;    // longer than a plot path may be
};

PlotFileName ReadPlotFileName(const KT_Plotter_Definition* definition)
{
    PlotFileName result;
    if (!definition) {
        return result;
    }
    KT_Smart_Pointer<KT_Shoebox> shoebox = definition->get_shoebox();
    KT_Smart_Pointer<KT_Plancor_Shoebox> plancor =
        shoebox ? shoebox->get_plancor_shoebox() : KT_Smart_Pointer<KT_Plancor_Shoebox>();
    const WCHAR* text = plancor ? plancor->get_plot_file_name() : nullptr;
    const std::u16string name = text ? text : u"";
    if (name.size() > static_cast<std::size_t>(kPlotPathMaxLength)) {
        result.too_long = true;
        return result;
    }
    WCHAR drive[kPlotPathMaxLength + 1] = {};
    WCHAR folder[kPlotPathMaxLength + 1] = {};
    WCHAR file[kPlotPathMaxLength + 1] = {};
    if (_wsplitpath_s(name.c_str(), drive, std::size(drive), folder, std::size(folder), file, std::size(file), nullptr,
                      0)
        != 0) {
        result.too_long = true;
        return result;
    }
    result.drive_and_folder = std::u16string(drive) + folder;
    result.names_file = file[0] != u'\0';
    return result;
}

// One page through the print-command module. Each step of end_picture is one member; what a
// step makes (module, row reader, buffers, copy file, window) is released by the destructor
// on every path. Only finish() ends the output document as complete: a page that leaves by
// an exception is abandoned, so its partial printer data never takes the place of an earlier
// plot file nor reaches a spooler as a job.
class PageOutput {
public:
    explicit PageOutput(RASTER_Driver& device) : device_(device) {}
    PageOutput(const PageOutput&) = delete;
    PageOutput& operator=(const PageOutput&) = delete;
    ~PageOutput() { end_page(false); }

    void choose_compression();
    bool cancelled_before_job();
    void read_plot_file_name();
    void require_ready_output();
    bool open_row_reader();
    void prepare_copy_file();
    void allocate_band();
    void load_module();
    void start_job();
    void open_spool_window();
    void send_page();
    void end_job();
    void replay_copies();
    // Ends the document as complete.
    void finish() noexcept { end_page(true); }

private:
    [[noreturn]] void fail(int message, const std::u16string& detail);
    [[noreturn]] void fail_with_code(std::int32_t code);
    void end_page(bool completed) noexcept;
    void step_progress();
    void send_band(std::int32_t top, std::int32_t rows);
    void send_replayed(std::int32_t bytes);
    void send_last_chunk_again();

    RASTER_Driver& device_;
    bool ended_ = false;
    std::int32_t row_format_ = 24;
    PlotFileName plot_file_;
    PrintModule module_;
    std::int32_t handle_ = 0;
    std::unique_ptr<Ivra::RowReader> reader_;
    Ivra::DataBuffer row_buffer_;
    std::unique_ptr<std::uint32_t[]> band_;
    std::unique_ptr<std::uint8_t[]> replay_buffer_;
    float step_threshold_ = 0.0f;
    std::int32_t step_counter_ = 0;
    bool stopped_ = false;  // the first pass stopped early: cancelled, or no row left
};

void PageOutput::fail(int message, const std::u16string& detail)
{
    throw KT_Error(GetResourceDll(), message, k_end_picture_label, detail.c_str(), k_raster_revision);
}

void PageOutput::fail_with_code(std::int32_t code)
{
    std::u16string text;
    PrintModuleErrorText(code, text);
    fail(kMessageOutput, text);
}

void PageOutput::end_page(bool completed) noexcept
{
    if (ended_) {
        return;
    }
    ended_ = true;
    replay_buffer_.reset();
    band_.reset();
    reader_.reset();
    module_.unload();
    CloseCopyFile();
    CloseSpoolWindow();
    if (device_.m_plotter_io) {
        if (completed) {
            device_.m_plotter_io->end_document();
        } else {
            device_.m_plotter_io->abandon_document();
        }
    }
    device_.m_plot_status = nullptr;
    device_.m_raster.release();
}

void PageOutput::choose_compression()
{
    row_format_ = RowFormat(device_.m_color_system);
    const WCHAR* compression = nullptr;
    if (device_.m_color_system == kColorSystemIndex8 || device_.m_color_system == kColorSystemRgb32) {
        compression = u"MACPAINT PACKBITS";
    } else if (device_.m_color_system == kColorSystemBitonal) {
        compression = u"UNCOMPRESSED";
    }
    // The host heap may refuse the text: the page then ends with the driver's own error.
    if (compression && !device_.m_ie_compression_type.copy(compression)) {
        fail(kMessageMemory, u"m_ie_compression_type");
    }
}

bool PageOutput::cancelled_before_job()
{
    return device_.abort_requested() != 0;
}

void PageOutput::read_plot_file_name()
{
    // A plot-file name longer than a plot path may be is refused, never cut or overrun.
    plot_file_ = ReadPlotFileName(device_.get_definition());
    if (plot_file_.too_long) {
        fail(kMessageOutput, kPlotFileNameTooLongText);
    }
}

void PageOutput::require_ready_output()
{
    if (!device_.m_plotter_io || !device_.m_plotter_io->is_ready()) {
        fail(kMessageOutput, u"m_plotter_io");
    }
}

bool PageOutput::open_row_reader()
{
    RASTER_Driver& d = device_;
    if (d.m_raster.m_image) {
        reader_.reset(
            d.m_raster.m_image->createRowReader(Ivra::Size{d.m_max_x + 1, d.m_max_y + 1}, Ivra::Point{0, 0}, 0));
    }
    if (!reader_) {
        return false;  // nothing to print
    }
    if (!row_buffer_.setSize(reader_->rowLength() * 4)) {
        fail(kMessageMemory, u"row buffer");
    }
    return true;
}

void PageOutput::prepare_copy_file()
{
    if (device_.m_copies < 2) {
        return;
    }
    if (plot_file_.names_file) {
        device_.m_copies = 1;
        return;
    }
    switch (OpenCopyFile(plot_file_.drive_and_folder, device_.m_max_y)) {
    case CopyFileOpen::opened: break;
    case CopyFileOpen::unavailable: device_.m_copies = 1; break;  // printed once rather than not at all
    case CopyFileOpen::no_memory: fail(kMessageMemory, u"chunk table");
    }
}

void PageOutput::allocate_band()
{
    // Made before the job starts, so that a page that cannot be converted sends nothing.
    const std::int64_t max_x = std::max(device_.m_max_x, 0);
    const std::int64_t band_width = std::max(device_.m_band_width, 0);
    const std::int64_t band_words = std::max<std::int64_t>(2 * max_x + 2, band_width + max_x);
    band_.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(band_words)]());
    if (!band_) {
        fail(kMessageMemory, u"band row buffer");
    }
}

void PageOutput::load_module()
{
    std::u16string failure;
    if (!module_.load(g_print_module_folder, failure)) {
        fail(kMessageOutput, failure);
    }
}

void PageOutput::start_job()
{
    RASTER_Driver& d = device_;
    JobSetupRecord setup{};
    QualityRecord quality{};
    JobIdentityRecord identity{};
    ModuleRecord modules{};
    ColorRecord color{};
    SourceOptionRecord source_option{kSourceOptionWord, 0, 0};
    MonoGammaRecord mono_gamma{};

    d.fill_setup_record(&setup);
    d.fill_quality_record(&quality);
    d.fill_identity_record(&identity);
    setup.quality = &quality;
    setup.identity = &identity;
    if (d.m_media_source == kRollPaperBorderless) {
        setup.source_option = &source_option;
    }
    d.fill_module_record(&modules);

    const bool mono_gamma_paper = PaperHasMonoGamma(d.m_cartridge, d.m_matte_paper, d.m_photo_paper);
    if ((g_grey_output != 0 || g_indexed_grey != 0 || row_format_ == 1) && !mono_gamma_paper) {
        setup.mode_col2 = 0;
    }
    if (const std::int32_t code = module_.init_job(&handle_, &setup, &modules); code != 0) {
        fail_with_code(code);
    }

    d.fill_color_record(&color);
    if (d.m_color_output == 0 && mono_gamma_paper) {
        mono_gamma.fixed_1 = 1;
        mono_gamma.mono_gamma_value = ListRow(MonoGammaList, d.m_mono_gamma_mode).value;
        color.mono_gamma = &mono_gamma;
    }
    if (const std::int32_t code = module_.init_page(handle_, &color); code != 0) {
        fail_with_code(code);
    }
}

void PageOutput::open_spool_window()
{
    RASTER_Driver& d = device_;
    const int template_id = !g_current_driver ? kSpoolDialogNothing
        : plot_file_.names_file               ? kSpoolDialogFile
                                              : kSpoolDialogPrinter;
    OpenSpoolWindow(template_id, d.m_copies, d.m_max_y);
    step_threshold_ = static_cast<float>(d.m_max_y) * static_cast<float>(d.m_copies) / 100.0f;
    step_counter_ = 0;
}

void PageOutput::step_progress()
{
    StepSpoolBar(g_page_bar);
    if (static_cast<float>(++step_counter_) >= step_threshold_) {
        step_counter_ = 0;
        if (device_.m_copies >= 2) {
            StepSpoolBar(g_copies_bar);
        }
    }
}

void PageOutput::send_band(std::int32_t top, std::int32_t rows)
{
    const std::int32_t width = device_.m_band_width;
    BandRect source{0, 0, width, rows};
    BandBitmap bitmap{width * 4, band_.get()};
    BandRect destination{0, top, width, top + rows};
    BandReserved reserved{0, 0, 0};
    if (const std::int32_t code = module_.band_out(handle_, &source, &bitmap, 0, &destination, &reserved); code != 0) {
        fail_with_code(code);
    }
    CloseChunk();
}

// The first pass: rows from raster row 0 down, two a band.
void PageOutput::send_page()
{
    RASTER_Driver& d = device_;
    CloseChunk();  // chunk 0: the data of InitJob and InitPage
    if (d.m_media_source == kRollPaperBorderless) {
        d.m_max_y -= 1;
    }
    bool second_half = false;
    std::int32_t y = 0;
    try {
        for (std::int32_t row = 0; row < d.m_max_y; ++row) {
            step_progress();
            if (d.abort_requested()) {
                d.m_copies = 1;
                stopped_ = true;
                return;
            }
            std::uint32_t* destination = second_half ? band_.get() + d.m_band_width : band_.get();
            if (!ConvertRowToRgb32(*reader_, row_buffer_, row_format_, g_grey_output != 0, d.m_max_x, destination)) {
                stopped_ = true;
                return;
            }
            if (!second_half) {
                second_half = true;
                CloseChunk();
                continue;
            }
            second_half = false;
            send_band(y, 2);
            y += 2;
        }
    } catch (const std::bad_alloc&) {
        fail(kMessageMemory, u"row buffer");
    }
    if (second_half) {
        send_band(d.m_max_y - 1, 1);  // the lone last row
    }
}

void PageOutput::end_job()
{
    band_.reset();
    // A page the module did not end is short of its last rows: the job is still destroyed, and
    // the page is abandoned with the module's error instead of passing for a printed one.
    const std::int32_t terminated = module_.terminate_page(handle_);
    module_.destroy_job(handle_);
    if (terminated != 0 && !stopped_) {
        fail_with_code(terminated);
    }
    module_.unload();
    reader_.reset();
}

void PageOutput::send_replayed(std::int32_t bytes)
{
    if (g_current_driver && bytes > 0) {
        device_.write_output(replay_buffer_.get(), bytes);
    }
}

// A replay cancelled: the printer still gets the end of the page it is in, when the file still
// holds it as written.
void PageOutput::send_last_chunk_again()
{
    if (SeekCopyChunk(true) && ReadCopyChunk(g_chunk_index, replay_buffer_.get()) == CopyCheck::whole) {
        send_replayed(g_chunk_table[g_chunk_index]);
    }
}

// Copies 2..N from the copy file, chunk by chunk, without converting the page again. Only
// bytes that this job wrote are sent: a copy file that cannot be read back whole, or that
// someone else changed, ends the page with an error instead of a short or foreign copy.
void PageOutput::replay_copies()
{
    if (device_.m_copies < 2 || !g_chunk_table) {
        return;
    }
    switch (CheckCopyFile()) {
    case CopyCheck::whole: break;
    case CopyCheck::not_written: return;  // the first copy is all there is
    case CopyCheck::unreadable: fail(kMessageOutput, kCopyFileUnreadableText);
    case CopyCheck::changed: fail(kMessageOutput, kCopyFileChangedText);
    }
    replay_buffer_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(std::max(g_largest_chunk, 1))]);
    if (!replay_buffer_) {
        fail(kMessageMemory, u"replay buffer");
    }
    for (std::int32_t copy = 2; copy <= device_.m_copies; ++copy) {
        if (!SeekCopyChunk(false)) {
            fail(kMessageOutput, kCopyFileUnreadableText);
        }
        RestartSpoolPageBar(g_chunk_index);
        step_counter_ = 0;
        for (std::int32_t i = 0; i <= g_chunk_index; ++i) {
            if (device_.abort_requested()) {
                send_last_chunk_again();
                return;
            }
            step_progress();
            switch (ReadCopyChunk(i, replay_buffer_.get())) {
            case CopyCheck::whole: break;
            case CopyCheck::changed: fail(kMessageOutput, kCopyFileChangedText);
            case CopyCheck::not_written:
            case CopyCheck::unreadable: fail(kMessageOutput, kCopyFileUnreadableText);
            }
            send_replayed(g_chunk_table[i]);
        }
    }
}

}  // namespace

std::int32_t RASTER_Driver::write_output(const void* data, std::int32_t length)
{
    if (m_write_failed) {
        return 0;
    }
    const std::int32_t written = m_plotter_io ? m_plotter_io->write(data, length) : 0;
    if (written == length) {
        return 0;
    }
    if (m_plot_status) {
        m_plot_status->request(KT_Plot_Status::request_output_failure);
    }
    m_write_failed = 1;
    return 1;
}

void RASTER_Driver::end_picture()
{
    PageOutput page(*this);
    page.choose_compression();
    if (page.cancelled_before_job()) {
        page.finish();  // nothing sent; the output knows the plot was cancelled
        return;
    }
    page.read_plot_file_name();
    page.require_ready_output();
    if (page.open_row_reader()) {
        page.prepare_copy_file();
        page.allocate_band();
        page.load_module();
        page.start_job();
        page.open_spool_window();
        page.send_page();
        page.end_job();
        page.replay_copies();
    }
    page.finish();
}
