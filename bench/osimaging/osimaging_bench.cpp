// Benchmarks of the imaging library: single-pixel writes, row writes and row reads per data
// model, each with the memcpy rate of the same bytes measured in the same run (counter
// memcpy_bytes_per_second beside bytes_per_second), and the memory of an A0 page at 720 dpi
// (counters allocated_bytes, dense_bytes, percent_of_dense).
//
// Run: ninja -C build osimaging_bench && build/bench/osimaging_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <ivra/ivra.h>

namespace {

using namespace Ivra::DataModelAttributes;

// A0 at 720 dpi as the device sizes it (page plus margins), in pixels.
constexpr int kA0Width = 23392;
constexpr int kA0Height = 33110;

std::unique_ptr<Ivra::Image> makeImage(int bits, int width, int height)
{
    std::unique_ptr<Ivra::DataModel> model;
    if (bits == 1) {
        model = std::make_unique<Ivra::DataModel>(UnsignedInteger, Bits1, 1);
    } else if (bits == 8) {
        Ivra::RgbColor palette[256] = {};
        model = std::make_unique<Ivra::RgbPaletteModel>(256, palette);
    } else {
        model = std::make_unique<Ivra::DataModel>(UnsignedInteger, Bits32, 32);
    }
    Ivra::ImagePixel zero(model->pixelType());
    zero.setToZero();
    auto image =
        std::make_unique<Ivra::Image>(Ivra::Size{width, height}, model.get(), zero, Ivra::Image::DefaultTileSize);
    image->setClearValue(zero);
    image->clear();
    return image;
}

std::size_t rowBytes(int bits, int width)
{
    return (std::size_t(width) * bits + 7) / 8;
}

// Bytes per second of memcpy over `rows` rows of `row_bytes` from a dense block, the same
// bytes that one iteration of the library operation moves.
double memcpyRate(std::size_t row_bytes, int rows)
{
    std::vector<std::uint8_t> source(row_bytes * std::size_t(rows), 0x5A);
    std::vector<std::uint8_t> target(row_bytes);
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    std::size_t copied = 0;
    do {
        for (int r = 0; r < rows; ++r) {
            std::memcpy(target.data(), source.data() + row_bytes * std::size_t(r), row_bytes);
            benchmark::ClobberMemory();
        }
        copied += row_bytes * std::size_t(rows);
    } while (clock::now() - start < std::chrono::milliseconds(100));
    const double seconds = std::chrono::duration<double>(clock::now() - start).count();
    return double(copied) / seconds;
}

void reportBesideMemcpy(benchmark::State& state, std::size_t bytes_per_iteration, double memcpy_rate)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes_per_iteration * state.iterations()));
    state.counters["memcpy_bytes_per_second"] = memcpy_rate;
}

// Writes a 512 x 512 block pixel by pixel, scan order, into tiles that already exist.
void BM_PutPixel(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    constexpr int kSide = 512;
    auto image = makeImage(bits, kSide, kSide);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    unsigned value = 1;
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                switch (bits) {
                case 1: context->put1(x, y, static_cast<int>(value & 1)); break;
                case 8: context->put8(x, y, static_cast<unsigned char>(value)); break;
                default: context->put32(x, y, value); break;
                }
            }
        }
        ++value;
        benchmark::ClobberMemory();
    }
    const std::size_t row = rowBytes(bits, kSide);
    reportBesideMemcpy(state, row * kSide, memcpyRate(row, kSide));
    state.counters["ns_per_pixel"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PutPixel)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// Writes 64 full rows of an A0-wide image with putRow.
void BM_PutRow(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    constexpr int kRows = 64;
    auto image = makeImage(bits, kA0Width, kRows);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    const std::size_t row = rowBytes(bits, kA0Width);
    std::vector<std::uint8_t> source(row * kRows, 0xA5);
    for (auto _ : state) {
        for (int y = 0; y < kRows; ++y) {
            context->putRow(y, 0, kA0Width, source.data() + row * std::size_t(y));
        }
        benchmark::ClobberMemory();
    }
    reportBesideMemcpy(state, row * kRows, memcpyRate(row, kRows));
}
BENCHMARK(BM_PutRow)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// Reads 64 full rows of an A0-wide image through a row reader; range(1): 1 drawn, 0 blank.
void BM_ReadRow(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    const bool drawn = state.range(1) != 0;
    constexpr int kRows = 64;
    auto image = makeImage(bits, kA0Width, kRows);
    const std::size_t row = rowBytes(bits, kA0Width);
    if (drawn) {
        std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
        std::vector<std::uint8_t> source(row, 0xA5);
        for (int y = 0; y < kRows; ++y) {
            context->putRow(y, 0, kA0Width, source.data());
        }
    }
    Ivra::DataBuffer buffer;
    buffer.setSize(kA0Width * 4);
    for (auto _ : state) {
        std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(image->size(), {0, 0}, 0));
        while (reader->readRow(buffer)) {
            benchmark::ClobberMemory();
        }
    }
    reportBesideMemcpy(state, row * kRows, memcpyRate(row, kRows));
}
BENCHMARK(BM_ReadRow)->ArgsProduct({{1, 8, 32}, {1, 0}})->ArgNames({"bits", "drawn"})->Unit(benchmark::kMicrosecond);

void reportMemory(benchmark::State& state, const Ivra::Image& image)
{
    const double dense = double(image.width()) * image.height() * image.bitsPerPixel() / 8;
    state.counters["allocated_bytes"] = double(image.allocatedBytes());
    state.counters["allocated_tiles"] = double(image.allocatedTiles());
    state.counters["dense_bytes"] = dense;
    state.counters["percent_of_dense"] = 100.0 * double(image.allocatedBytes()) / dense;
}

// A sparse line drawing: a frame, 20 horizontal and 20 vertical lines and both diagonals,
// one pixel wide, as single-pixel writes.
void drawSparseLines(Ivra::ImageContext& context, int w, int h)
{
    for (int i = 0; i <= 20; ++i) {
        const int y = std::min(h - 1, i * (h / 20));
        const int x = std::min(w - 1, i * (w / 20));
        for (int k = 0; k < w; ++k) {
            context.put32(k, y, 0x000000FFu);
        }
        for (int k = 0; k < h; ++k) {
            context.put32(x, k, 0x0000FF00u);
        }
    }
    for (int k = 0; k < h; ++k) {
        const int x = static_cast<int>(std::int64_t(k) * (w - 1) / (h - 1));
        context.put32(x, k, 0x00FF0000u);
        context.put32(w - 1 - x, k, 0x00FF0000u);
    }
}

// One colour over the whole page, row by row, as a solid fill reaches the raster.
void drawDenseFill(Ivra::ImageContext& context, int w, int h)
{
    const std::vector<std::uint32_t> colour(std::size_t(w), 0x00336699u);
    for (int y = 0; y < h; ++y) {
        context.putRow(y, 0, w, colour.data());
    }
}

// Memory of an A0 page at 720 dpi in 32-bit colour; range(0): 0 nothing drawn, 1 sparse
// lines, 2 one fill over the whole page.
void BM_A0PageMemory(benchmark::State& state)
{
    const int drawing = static_cast<int>(state.range(0));
    std::unique_ptr<Ivra::Image> image;
    for (auto _ : state) {
        image = makeImage(32, kA0Width, kA0Height);
        std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
        if (drawing == 1) {
            drawSparseLines(*context, kA0Width, kA0Height);
        } else if (drawing == 2) {
            drawDenseFill(*context, kA0Width, kA0Height);
        }
    }
    reportMemory(state, *image);
}
BENCHMARK(BM_A0PageMemory)->Arg(0)->Arg(1)->Arg(2)->ArgName("drawing")->Iterations(1)->Unit(benchmark::kMillisecond);

// Streams every row of the sparse A0 page, as the page output does.
void BM_A0PageRead(benchmark::State& state)
{
    auto image = makeImage(32, kA0Width, kA0Height);
    {
        std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
        drawSparseLines(*context, kA0Width, kA0Height);
    }
    Ivra::DataBuffer buffer;
    buffer.setSize(kA0Width * 4);
    for (auto _ : state) {
        std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(image->size(), {0, 0}, 0));
        while (reader->readRow(buffer)) {
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(double(kA0Width) * 4 * kA0Height * double(state.iterations())));
    reportMemory(state, *image);
}
BENCHMARK(BM_A0PageRead)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
