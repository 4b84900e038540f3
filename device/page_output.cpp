// RASTER_Driver::end_picture with all its exits, write_output, the printer-data callback, the
// copy file with its chunk table, and the replay of copies 2..N.
#include "device/page_output.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "device/media_lists.h"
#include "device/print_module.h"
#include "device/raster.h"
#include "device/setting_lists.h"
#include "device/spool_window.h"
#include "plotcfg/exception.h"
#include "plotcfg/plotter_definition.h"
#include "plotdef/mfcdll1.h"

std::int32_t g_grey_output = 0;
std::int32_t g_indexed_grey = 0;
HANDLE g_copy_file = INVALID_HANDLE_VALUE;
bool g_copy_file_incomplete = false;
std::int32_t* g_chunk_table = nullptr;
std::int32_t g_chunk_table_size = 0;
std::int32_t g_chunk_index = 0;
std::int32_t g_largest_chunk = 0;
std::int64_t g_replay_offset = 0;

namespace {

constexpr WCHAR k_revision[] = u"$Workfile: raster $ $Revision: 37 $";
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
    bool names_file = false;   // a file name part: the host plots to that file
    bool too_long = false;     // longer than a plot path may be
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
    if (_wsplitpath_s(name.c_str(), drive, std::size(drive), folder, std::size(folder), file, std::size(file), nullptr, 0) != 0) {
        result.too_long = true;
        return result;
    }
    result.drive_and_folder = std::u16string(drive) + folder;
    result.names_file = file[0] != u'\0';
    return result;
}

void CloseCopyFile() noexcept
{
    if (g_copy_file != INVALID_HANDLE_VALUE) {
        CloseHandle(g_copy_file);
    }
    g_copy_file = INVALID_HANDLE_VALUE;
}

void FreeChunkTable() noexcept
{
    delete[] g_chunk_table;
    g_chunk_table = nullptr;
    g_chunk_table_size = 0;
}

// What one job holds. Whatever is still held when the job ends, on any path, is released.
struct PageJob {
    PrintModule module;
    std::unique_ptr<Ivra::RowReader> reader;
    Ivra::DataBuffer row_buffer;
    std::unique_ptr<std::uint32_t[]> band;
    std::unique_ptr<std::uint8_t[]> replay_buffer;

    PageJob() = default;
    PageJob(const PageJob&) = delete;
    PageJob& operator=(const PageJob&) = delete;
    ~PageJob() { release(); }

    void release() noexcept
    {
        replay_buffer.reset();
        band.reset();
        reader.reset();
        module.unload();
        CloseCopyFile();
        FreeChunkTable();
    }
};

bool SeekCopyFile(HANDLE file, std::int64_t offset) noexcept
{
    LONG high = static_cast<LONG>(offset >> 32);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != 0);
}

// Reads exactly `bytes` bytes; false when fewer could be read (they are then not sent).
bool ReadChunk(HANDLE file, std::uint8_t* buffer, std::int32_t bytes) noexcept
{
    if (bytes <= 0) {
        return bytes == 0;
    }
    DWORD read = 0;
    return ReadFile(file, buffer, static_cast<DWORD>(bytes), &read, nullptr) && read == static_cast<DWORD>(bytes);
}

// The copy file holds exactly the chunks of the first copy; anything else cannot be replayed.
bool CopyFileIsWhole(HANDLE file) noexcept
{
    if (g_copy_file_incomplete || !g_chunk_table) {
        return false;
    }
    DWORD high = 0;
    SetLastError(0);
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != 0) {
        return false;
    }
    const std::int64_t size = (static_cast<std::int64_t>(high) << 32) | low;
    return size == g_replay_offset + g_chunk_table[g_chunk_index];
}

// Copies 2..N from the copy file, chunk by chunk. A copy file that cannot be opened again or
// does not hold the whole first copy gives no further copies; a chunk that cannot be read in
// full is never sent, and the replay stops there.
void ReplayCopies(RASTER_Driver& device, const std::u16string& copy_path, std::uint8_t* buffer, float step_threshold)
{
    g_copy_file = CreateFileW(copy_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (g_copy_file == INVALID_HANDLE_VALUE || !CopyFileIsWhole(g_copy_file)) {
        CloseCopyFile();
        return;
    }
    auto send = [&device, buffer](std::int32_t bytes) {
        if (g_current_driver && bytes > 0) {
            device.write_output(buffer, bytes);
        }
    };
    std::int32_t step_counter = 0;
    for (std::int32_t copy = 2; copy <= device.m_copies; ++copy) {
        if (!SeekCopyFile(g_copy_file, 0)) {
            break;
        }
        RestartSpoolPageBar(g_chunk_index);
        step_counter = 0;
        for (std::int32_t i = 0; i <= g_chunk_index; ++i) {
            if (device.abort_requested()) {
                // The printer still gets the end of the page it is in.
                const std::int32_t last = g_chunk_table[g_chunk_index];
                if (SeekCopyFile(g_copy_file, g_replay_offset) && ReadChunk(g_copy_file, buffer, last)) {
                    send(last);
                }
                CloseCopyFile();
                return;
            }
            StepSpoolBar(g_page_bar);
            if (static_cast<float>(++step_counter) >= step_threshold) {
                step_counter = 0;
                StepSpoolBar(g_copies_bar);
            }
            if (!ReadChunk(g_copy_file, buffer, g_chunk_table[i])) {
                CloseCopyFile();
                return;
            }
            send(g_chunk_table[i]);
        }
    }
    CloseCopyFile();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Chunks and the callback
// ---------------------------------------------------------------------------------------------

void CloseChunk() noexcept
{
    if (!g_chunk_table) {
        ++g_chunk_index;
        return;
    }
    if (g_chunk_index < 0 || g_chunk_index + 1 >= g_chunk_table_size) {
        // More chunks than a page has rows: the table cannot describe the copy any more.
        g_copy_file_incomplete = true;
        return;
    }
    g_replay_offset += g_chunk_table[g_chunk_index];
    ++g_chunk_index;
    g_chunk_table[g_chunk_index] = 0;
}

std::int32_t PRINT_MODULE_CALL OutputWriteCallback(std::int32_t /*context*/, const void* data, std::int32_t length)
{
    if (!data || length <= 0) {
        return 1;
    }
    if (g_current_driver) {
        g_current_driver->write_output(data, length);
    }
    if (g_copy_file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (!WriteFile(g_copy_file, data, static_cast<DWORD>(length), &written, nullptr) ||
            written != static_cast<DWORD>(length)) {
            g_copy_file_incomplete = true;
        }
        if (g_chunk_table && g_chunk_index >= 0 && g_chunk_index < g_chunk_table_size) {
            std::int32_t& entry = g_chunk_table[g_chunk_index];
            if (entry > INT32_MAX - length) {
                g_copy_file_incomplete = true;
            } else {
                entry += length;
                g_largest_chunk = std::max(g_largest_chunk, entry);
            }
        }
    }
    return 1;
}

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

// ---------------------------------------------------------------------------------------------
// end_picture
// ---------------------------------------------------------------------------------------------

void RASTER_Driver::end_picture()
{
    const std::int32_t row_format = RowFormat(m_color_system);
    const WCHAR* compression = nullptr;
    if (m_color_system == kColorSystemIndex8 || m_color_system == kColorSystemRgb32) {
        compression = u"MACPAINT PACKBITS";
    } else if (m_color_system == kColorSystemBitonal) {
        compression = u"UNCOMPRESSED";
    }
    // The host heap may refuse the text: the page then ends as on every other lack of memory
    // here, with the driver's own error rather than a std::bad_alloc, and nothing sent.
    if (compression && !m_ie_compression_type.copy(compression)) {
        m_raster.release();
        m_plot_status = nullptr;
        throw KT_Error(GetResourceDll(), kMessageMemory, k_end_picture_label, u"m_ie_compression_type", k_revision);
    }

    // Cancelled before the job: nothing is sent, and the document begin_picture opened is
    // ended so that the output is not left open.
    if (abort_requested()) {
        m_plot_status = nullptr;
        m_raster.release();
        if (m_plotter_io) {
            m_plotter_io->end_document();
        }
        return;
    }

    // A plot-file name longer than a plot path may be is refused, never cut or overrun.
    const PlotFileName plot_file = ReadPlotFileName(m_plotter_definition);
    if (plot_file.too_long) {
        m_raster.release();
        m_plot_status = nullptr;
        if (m_plotter_io) {
            m_plotter_io->end_document();
        }
        throw KT_Error(GetResourceDll(), kMessageOutput, k_end_picture_label, kPlotFileNameTooLongText, k_revision);
    }

    if (!m_plotter_io || !m_plotter_io->is_ready()) {
        m_raster.release();
        m_plot_status = nullptr;
        throw KT_Error(GetResourceDll(), kMessageOutput, k_end_picture_label, u"m_plotter_io", k_revision);
    }

    PageJob job;
    // Ends the page: everything of the job released, the window closed, the document ended,
    // the raster freed. A page given up on ends its document as failed, so that its partial
    // printer data never takes the place of an earlier plot file or reaches a spooler as a job.
    auto finish_page = [this, &job](bool completed = true) noexcept {
        job.release();
        CloseSpoolWindow();
        if (m_plotter_io) {
            if (completed) {
                m_plotter_io->end_document();
            } else {
                m_plotter_io->abandon_document();
            }
        }
        m_plot_status = nullptr;
        m_raster.release();
    };
    auto abandon_page = [&finish_page](int message, const std::u16string& detail) {
        finish_page(false);
        throw KT_Error(GetResourceDll(), message, k_end_picture_label, detail.c_str(), k_revision);
    };

    if (m_raster.m_image) {
        job.reader.reset(m_raster.m_image->createRowReader(Ivra::Size{m_max_x + 1, m_max_y + 1}, Ivra::Point{0, 0}, 0));
    }
    if (!job.reader) {
        finish_page();
        return;
    }
    if (!job.row_buffer.setSize(job.reader->rowLength() * 4)) {
        abandon_page(kMessageMemory, u"row buffer");
    }

    // Copy file and chunk table, for a job of two or more copies that goes to no named file.
    CloseCopyFile();
    FreeChunkTable();
    g_copy_file_incomplete = false;
    g_chunk_index = 0;
    g_largest_chunk = 0;
    g_replay_offset = 0;
    const std::u16string copy_path = plot_file.drive_and_folder + kCopyFileName;
    if (m_copies >= 2) {
        if (plot_file.names_file || copy_path.size() > static_cast<std::size_t>(kPlotPathMaxLength)) {
            m_copies = 1;
        } else {
            g_copy_file = CreateFileW(copy_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, CREATE_ALWAYS, 0, nullptr);
            if (g_copy_file == INVALID_HANDLE_VALUE) {
                // No copy file: the page is printed once rather than not at all.
                m_copies = 1;
            } else {
                const std::int64_t entries = static_cast<std::int64_t>(std::max(m_max_y, 0)) + 10;
                g_chunk_table = entries <= INT32_MAX ? new (std::nothrow) std::int32_t[entries] : nullptr;
                if (!g_chunk_table) {
                    abandon_page(kMessageMemory, u"chunk table");
                }
                g_chunk_table_size = static_cast<std::int32_t>(entries);
                g_chunk_table[0] = 0;
            }
        }
    }

    // The band row buffer is made before the job starts, so that a page that cannot be
    // converted sends nothing at all.
    const std::int64_t max_x = std::max(m_max_x, 0);
    const std::int64_t band_width = std::max(m_band_width, 0);
    const std::int64_t band_words = std::max<std::int64_t>(2 * max_x + 2, band_width + max_x);
    job.band.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(band_words)]());
    if (!job.band) {
        abandon_page(kMessageMemory, u"band row buffer");
    }

    std::u16string failure;
    if (!job.module.load(g_print_module_folder, failure)) {
        abandon_page(kMessageOutput, failure);
    }

    JobSetupRecord setup{};
    QualityRecord quality{};
    JobIdentityRecord identity{};
    ModuleRecord modules{};
    ColorRecord color{};
    SourceOptionRecord source_option{kSourceOptionWord, 0, 0};
    MonoGammaRecord mono_gamma{};

    fill_setup_record(&setup);
    fill_quality_record(&quality);
    fill_identity_record(&identity);
    setup.quality = &quality;
    setup.identity = &identity;
    if (m_media_source == kRollPaperBorderless) {
        setup.source_option = &source_option;
    }
    fill_module_record(&modules);

    const bool mono_gamma_paper = PaperHasMonoGamma(m_cartridge, m_matte_paper, m_photo_paper);
    if ((g_grey_output != 0 || g_indexed_grey != 0 || row_format == 1) && !mono_gamma_paper) {
        setup.mode_col2 = 0;
    }

    std::u16string code_text;
    std::int32_t handle = 0;
    std::int32_t code = job.module.init_job(&handle, &setup, &modules);
    if (code != 0) {
        PrintModuleErrorText(code, code_text);
        abandon_page(kMessageOutput, code_text);
    }

    fill_color_record(&color);
    if (m_color_output == 0 && mono_gamma_paper) {
        mono_gamma.fixed_1 = 1;
        mono_gamma.mono_gamma_value = ListRow(MonoGammaList, m_mono_gamma_mode).value;
        color.mono_gamma = &mono_gamma;
    }
    code = job.module.init_page(handle, &color);
    if (code != 0) {
        PrintModuleErrorText(code, code_text);
        abandon_page(kMessageOutput, code_text);
    }

    const int template_id = !g_current_driver     ? kSpoolDialogNothing
                          : plot_file.names_file ? kSpoolDialogFile
                                                 : kSpoolDialogPrinter;
    OpenSpoolWindow(template_id, m_copies, m_max_y);
    const float step_threshold = static_cast<float>(m_max_y) * static_cast<float>(m_copies) / 100.0f;
    std::int32_t step_counter = 0;
    auto step_progress = [&]() {
        StepSpoolBar(g_page_bar);
        ++step_counter;
        if (static_cast<float>(step_counter) >= step_threshold) {
            step_counter = 0;
            if (m_copies >= 2) {
                StepSpoolBar(g_copies_bar);
            }
        }
    };

    CloseChunk();

    if (m_media_source == kRollPaperBorderless) {
        m_max_y -= 1;
    }

    // First pass: rows from raster row 0 down, two a band.
    std::uint32_t* const band = job.band.get();
    BandReserved reserved{0, 0, 0};
    auto send_band = [&](std::int32_t top, std::int32_t rows) {
        BandRect source{0, 0, m_band_width, rows};
        BandBitmap bitmap{m_band_width * 4, band};
        BandRect destination{0, top, m_band_width, top + rows};
        const std::int32_t answer = job.module.band_out(handle, &source, &bitmap, 0, &destination, &reserved);
        if (answer != 0) {
            PrintModuleErrorText(answer, code_text);
            abandon_page(kMessageOutput, code_text);
        }
        CloseChunk();
    };
    bool second_half = false;
    bool stopped = false;
    std::int32_t y = 0;
    try {
        for (std::int32_t row = 0; row < m_max_y; ++row) {
            step_progress();
            if (abort_requested()) {
                m_copies = 1;
                stopped = true;
                break;
            }
            std::uint32_t* destination = second_half ? band + m_band_width : band;
            if (!ConvertRowToRgb32(*job.reader, job.row_buffer, row_format, g_grey_output != 0, m_max_x, destination)) {
                stopped = true;
                break;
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
        if (!stopped && second_half) {
            send_band(m_max_y - 1, 1);
        }
    } catch (const std::bad_alloc&) {
        abandon_page(kMessageMemory, u"row buffer");
    }

    job.band.reset();
    // A page the module did not end is short of its last rows: the job is still destroyed, and
    // the page is abandoned with the module's error instead of passing for a printed one.
    const std::int32_t terminated = job.module.terminate_page(handle);
    job.module.destroy_job(handle);
    if (terminated != 0 && !stopped) {
        PrintModuleErrorText(terminated, code_text);
        abandon_page(kMessageOutput, code_text);
    }
    job.module.unload();
    job.reader.reset();
    CloseCopyFile();

    if (m_copies >= 2 && g_chunk_table) {
        const std::int32_t largest = std::max(g_largest_chunk, 1);
        job.replay_buffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(largest)]);
        if (!job.replay_buffer) {
            abandon_page(kMessageMemory, u"replay buffer");
        }
        ReplayCopies(*this, copy_path, job.replay_buffer.get(), step_threshold);
    }

    finish_page();
}
