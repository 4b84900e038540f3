// Benchmarks of the page raster and the drawing actions, per colour system (0 index, 1 RGB,
// 2 bits): single-pixel dots, row-image actions and ConvertRowToRgb32, each reported with the
// memcpy rate of the same bytes measured in the same run (counter memcpy_bytes_per_second
// beside bytes_per_second, and their ratio percent_of_memcpy).
//
// Run: ninja -C build raster_bench && build/bench/raster_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "device/raster.h"
#include "device/rasterdraw.h"
#include "kavel/rendition.h"

namespace {

// The width of an A0 page at 720 dpi, in pixels.
constexpr int kPageWidth = 23392;
constexpr int kRows = 64;

int bits_of(std::int32_t color_system)
{
    return color_system == kColorSystemIndex8 ? 8 : color_system == kColorSystemRgb32 ? 32 : 1;
}

std::size_t row_bytes(std::int32_t color_system, int width)
{
    return (std::size_t(width) * std::size_t(bits_of(color_system)) + 7) / 8;
}

// A device with a page raster of `width` x `height` in the colour system, drawn in once so
// that its tiles exist (the steady state of a page being drawn).
std::unique_ptr<RASTER_Driver> make_device(std::int32_t color_system, int width, int height)
{
    auto device = std::unique_ptr<RASTER_Driver>(new RASTER_Driver());
    device->m_color_system = color_system;
    device->m_max_x = width - 1;
    device->m_max_y = height - 1;
    device->m_dpi = 360;
    device->m_back_color = 0xFFFFFFFFu;
    device->get_current_renderer_options().set_bitonal_format(KT_Bitonal_Format::bitonal_set_is_dark);
    if (color_system == kColorSystemIndex8) {
        Ivra::RgbColor palette[256] = {};
        device->m_raster.create_indexed_image(width, height, palette);
    } else {
        device->m_raster.create_image(
            width, height,
            color_system == kColorSystemRgb32 ? Raster_Buffer::pixel_kind_32bit : Raster_Buffer::pixel_kind_1bit, 3);
    }
    std::vector<std::uint8_t> row(row_bytes(color_system, width) + 4, 0xA5);
    for (int y = 0; y < height; ++y)
        device->m_raster.m_context->putRow(y, 0, width, row.data());
    return device;
}

// Bytes per second of memcpy of `rows` rows of `bytes` each, the bytes one iteration moves.
double memcpy_rate(std::size_t bytes, int rows)
{
    std::vector<std::uint8_t> source(bytes * std::size_t(rows), 0x5A);
    std::vector<std::uint8_t> target(bytes);
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::size_t copied = 0;
    do {
        for (int r = 0; r < rows; ++r) {
            std::memcpy(target.data(), source.data() + bytes * std::size_t(r), bytes);
            benchmark::ClobberMemory();
        }
        copied += bytes * std::size_t(rows);
    } while (clock::now() - start < std::chrono::milliseconds(100));
    return double(copied) / std::chrono::duration<double>(clock::now() - start).count();
}

void report(benchmark::State& state, std::size_t bytes_per_iteration, double memcpy_bytes_per_second)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes_per_iteration * state.iterations()));
    state.counters["memcpy_bytes_per_second"] = memcpy_bytes_per_second;
    state.counters["percent_of_memcpy"] = benchmark::Counter(
        100.0 * double(bytes_per_iteration) / memcpy_bytes_per_second, benchmark::Counter::kIsIterationInvariantRate);
}

// Dots of the single-pixel action over a 512 x 512 block, scan order.
void BM_DotAction(benchmark::State& state)
{
    const auto color_system = static_cast<std::int32_t>(state.range(0));
    constexpr int kSide = 512;
    auto device = make_device(color_system, kSide, kSide);
    KT_Plot_Status status;
    device->m_plot_status = &status;
    KT_Rendition rendition;
    std::uint32_t colour = 0x00102030u;
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const KT_DCI_Point p{x, y, 0};
                raster_plotter_draw_dci_dot(device.get(), &rendition, &p, &colour);
            }
        ++colour;
        benchmark::ClobberMemory();
    }
    const std::size_t bytes = row_bytes(color_system, kSide);
    report(state, bytes * kSide, memcpy_rate(bytes, kSide));
    state.counters["ns_per_dot"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DotAction)->Arg(0)->Arg(1)->Arg(2)->ArgName("color_system")->Unit(benchmark::kMicrosecond);

// The row-image action of the colour system over 64 A0-wide rows; range(1): colour
// substitution on (index: a conversion row; RGB: three conversion rows).
void BM_RowImageAction(benchmark::State& state)
{
    const auto color_system = static_cast<std::int32_t>(state.range(0));
    const bool substitution = state.range(1) != 0;
    auto device = make_device(color_system, kPageWidth, kRows);
    KT_Plot_Status status;
    device->m_plot_status = &status;
    if (substitution) {
        device->m_change_color = 1;
        device->m_compare_index[0] = 5;
        device->m_swap_index[0] = 9;
        for (int n = 0; n < 3; ++n) {
            device->m_convert_color[n] = 1;
            device->m_compare_rgb[n] = RasterRgb{static_cast<std::uint8_t>(n), 0, 0};
            device->m_swap_rgb[n] = RasterRgb{0, 0, static_cast<std::uint8_t>(n)};
        }
    }
    KT_Rendition rendition;
    // Host rows: one byte per pixel, four (blue, green, red, top), or packed bits.
    const std::size_t host_row =
        color_system == kColorSystemRgb32 ? std::size_t(kPageWidth) * 4 : row_bytes(color_system, kPageWidth);
    std::vector<std::uint8_t> rows(host_row * kRows);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::uint8_t>(i * 7);
    const KT_DCI_Point start{0, kRows - 1, 0};
    const KT_DCI_Point end{kPageWidth - 1, 0, 0};
    const KT_Bitonal_Format format{KT_Bitonal_Format::bitonal_set_is_dark, 1};
    const auto stride = static_cast<std::int32_t>(host_row);
    for (auto _ : state) {
        switch (color_system) {
        case kColorSystemIndex8:
            raster_plotter_draw_index8_image(device.get(), &rendition, &start, &end, stride, rows.data());
            break;
        case kColorSystemRgb32:
            raster_plotter_draw_rgb32_image(device.get(), &rendition, &start, &end, stride, rows.data());
            break;
        default:
            raster_plotter_draw_dci_bitonal_image(device.get(), &rendition, &start, &end, stride, rows.data(), &format);
            break;
        }
        benchmark::ClobberMemory();
    }
    report(state, host_row * kRows, memcpy_rate(host_row, kRows));
}
BENCHMARK(BM_RowImageAction)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"color_system", "substitution"})
    ->Unit(benchmark::kMicrosecond);

// ConvertRowToRgb32 over 64 A0-wide rows of a drawn raster, through the page's row reader;
// the bytes counted are the 32-bit words produced. range(1): the grey flag (RGB only).
void BM_ConvertRowToRgb32(benchmark::State& state)
{
    const auto color_system = static_cast<std::int32_t>(state.range(0));
    const bool grey = state.range(1) != 0;
    auto device = make_device(color_system, kPageWidth, kRows);
    const std::int32_t bits_per_pixel = color_system == kColorSystemRgb32 ? 24 : bits_of(color_system);
    const Ivra::Image& image = *device->m_raster.m_image;
    Ivra::DataBuffer buffer;
    buffer.setSize(kPageWidth * 4);
    std::vector<std::uint32_t> out(kPageWidth);
    for (auto _ : state) {
        std::unique_ptr<Ivra::RowReader> reader(image.createRowReader(image.size(), Ivra::Point{0, 0}, 0));
        while (ConvertRowToRgb32(*reader, buffer, bits_per_pixel, grey, kPageWidth, out.data()))
            benchmark::ClobberMemory();
    }
    report(state, std::size_t(kPageWidth) * 4 * kRows, memcpy_rate(std::size_t(kPageWidth) * 4, kRows));
}
BENCHMARK(BM_ConvertRowToRgb32)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->ArgNames({"color_system", "grey"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
