// Page output throughput: 32-bit band rows through the stand-in print-command module
// (InitJob, InitPage, BandOut two rows a band, TerminatePage, DestroyJob) with the printer data
// written to /dev/null, beside the memcpy rate of the same bytes measured in the same run
// (counters memcpy_bytes_per_second and percent_of_memcpy). The bytes counted are the band
// bytes the driver hands over: width x rows x 4.
//
// Pages, range(0): 0 a CAD-like sheet (white, grid lines, a few filled areas), 1 flat colour,
// 2 noise (nothing repeats: the worst case for the row compression).
//
// Run: ninja -C build pageout_bench && build/bench/pageout_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <cstring>
#include <random>
#include <vector>

#include "module_harness.h"

namespace {

// An A0 page at 720 dpi is 23392 pixels wide; 256 rows of it per iteration.
constexpr std::int32_t kWidth = 23392;
constexpr std::int32_t kRows = 256;

int null_fd()
{
    static const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd;
}

std::int32_t PRINT_MODULE_CALL to_dev_null(std::int32_t /*context*/, const void* data, std::int32_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = write(null_fd(), bytes, static_cast<std::size_t>(length));
        if (n <= 0) {
            return 0;
        }
        bytes += n;
        length -= static_cast<std::int32_t>(n);
    }
    return 1;
}

void put(std::vector<std::uint8_t>& pixels, std::int32_t x, std::int32_t y, std::uint32_t rgb)
{
    std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    p[0] = static_cast<std::uint8_t>(rgb >> 16);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb);
    p[3] = 0;
}

pm_test::Page make_page(int kind)
{
    pm_test::Page page;
    page.width = kWidth;
    page.rows = kRows;
    page.pixels.assign(static_cast<std::size_t>(kWidth) * kRows * 4, 0);
    std::mt19937 random(11);
    for (std::int32_t y = 0; y < kRows; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint32_t rgb = 0xFFFFFF;
            if (kind == 1) {
                rgb = 0x3070B0;
            } else if (kind == 2) {
                rgb = random() & 0xFFFFFF;
            } else if (x % 283 < 4 || y % 283 < 4) {
                rgb = 0xC0C0C0;  // 10 mm grid of 0.13 mm lines
            } else if (x > 3000 && x < 9000 && y > 40 && y < 200) {
                rgb = 0xDCE6F5;  // a filled room
            } else if ((x + y) % 57 < 5 && x > 12000 && x < 16000) {
                rgb = 0xA03020;  // hatching
            }
            put(page.pixels, x, y, rgb);
        }
    return page;
}

double memcpy_rate(const pm_test::Page& page)
{
    const std::size_t row = static_cast<std::size_t>(page.width) * 4;
    std::vector<std::uint8_t> target(row * 2);
    // Thread CPU time, as the benchmark's own rate is CPU time: a loaded machine then slows
    // neither side of the ratio.
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    std::size_t copied = 0;
    do {
        for (std::int32_t y = 0; y < page.rows; y += 2) {
            std::memcpy(target.data(), page.row(y), row * 2);
            benchmark::ClobberMemory();
        }
        copied += row * static_cast<std::size_t>(page.rows);
    } while (now() - start < 0.2);
    return double(copied) / (now() - start);
}

void BM_PageOutput(benchmark::State& state)
{
    const pm_test::Page page = make_page(static_cast<int>(state.range(0)));
    pm_test::JobRecords records(pm_test::kMatteColor720Paper1, kWidth, kRows);
    records.modules.write_callback = to_dev_null;
    const pm_test::Module& module = pm_test::module();
    if (!module.init_job) {
        state.SkipWithError("Z_PNK204.DLL could not be loaded");
        return;
    }
    const std::int32_t stride = kWidth * 4;
    for (auto _ : state) {
        std::int32_t job = 0;
        bool ok =
            module.init_job(&job, &records.setup, &records.modules) == 0 && module.init_page(job, &records.color) == 0;
        for (std::int32_t y = 0; ok && y < kRows; y += 2) {
            BandRect source{0, 0, kWidth, 2};
            BandRect destination{0, y, kWidth, y + 2};
            // The band's two rows lie one after the other in the page: no copy.
            BandBitmap bitmap{stride, const_cast<std::uint8_t*>(page.row(y))};
            BandReserved reserved{};
            ok = module.band_out(job, &source, &bitmap, 0, &destination, &reserved) == 0;
        }
        ok = ok && module.terminate_page(job) == 0;
        module.destroy_job(job);
        if (!ok) {
            state.SkipWithError(module.last_refusal());
            return;
        }
    }
    const double bytes = double(stride) * kRows;
    const double memcpy_bps = memcpy_rate(page);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * double(state.iterations())));
    state.counters["memcpy_bytes_per_second"] = memcpy_bps;
    state.counters["percent_of_memcpy"] =
        benchmark::Counter(100.0 * bytes / memcpy_bps, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PageOutput)->Arg(0)->Arg(1)->Arg(2)->ArgName("page")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
