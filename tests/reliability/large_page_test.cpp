// Large pages. An A0 page at 720 dpi in each colour system plotted by kavel in a process of its
// own, with its peak memory (the child's largest resident set) set against the dense raster of
// the page (about 20 s in all; skipped in a sanitizer build, whose shadow memory and quarantine
// say nothing about the driver's memory). Run alone:
//
//   <build>/tests/reliability/reliability_sweep_test --gtest_filter='*LargePage*'
//
// And a page larger than any machine could hold densely, which must fail with the driver's
// message instead of an abort.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "sweep_support.h"

namespace reliability {
namespace {

struct ChildRun {
    int status = -1;
    long peak_kib = 0;
    double seconds = 0;
};

ChildRun run_kavel(const std::vector<std::string>& args, const std::string& log)
{
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::FILE* out = std::freopen(log.c_str(), "w", stderr);
        (void)out;
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    struct rusage usage {};
    int status = 0;
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        run.status = status;
        run.peak_kib = usage.ru_maxrss;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

TEST(ReliabilityLargePage, A0At720DpiInEachColourSystem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory means nothing under AddressSanitizer";
#endif
    const std::string folder = work_folder();
    const std::string drawing = std::string(KV_TEST_EXAMPLES) + "/drawings/cad_plan.json";
    struct System {
        const char* entry;
        int bytes_per_pixel;
    };
    for (const System& system : {System{"Palette_Color", 1}, System{"True_Color", 4}, System{"Monochrome", 1},
                                 System{"Palette_Grayscale", 1}, System{"True_Grayscale", 4}}) {
        SCOPED_TRACE(system.entry);
        const std::string config = folder + "/a0.json";
        std::ofstream(config)
            << R"json({"media_source": "P0", "media_size": "A0_Roll_Paper_Portrait_(841.0_x_1189.0_MM)", )json"
            << R"("res_color_mem": ")" << system.entry << R"(", "resolution": 1, "copies": 1})";
        const std::string output = folder + "/a0.prn";
        const ChildRun run =
            run_kavel({KV_TEST_KAVEL, "plot", drawing, "--config", config, "-o", output}, folder + "/a0.log");
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << read_file(folder + "/a0.log");
        const std::string data = read_file(output);
        // The page header alone tells the size; the rows are checked by the sweeps.
        const double dense_mib = 23181.0 * 33685.0 * system.bytes_per_pixel / (1024.0 * 1024.0);
        std::printf("A0 720 dpi %-18s printer data %8.1f MiB, peak %7.1f MiB, dense raster %7.1f MiB, %.1f s\n",
                    system.entry, data.size() / (1024.0 * 1024.0), run.peak_kib / 1024.0, dense_mib, run.seconds);
        EXPECT_LT(run.peak_kib / 1024.0, dense_mib / 4);
    }
}

TEST(ReliabilityLargePage, APageNoMachineCouldHoldDenselyFailsWithAMessage)
{
    reference_copy();
    const std::string output = work_folder() + "/huge.prn";
    write_earlier_plot(output);
    PlotSpec spec;
    spec.output = output;
    spec.copies = 1;
    // 20 m by 20 m at 360 dpi: 283,465 dots square, about 300 GiB as a dense raster.
    spec.width_mm = 20000.0f;
    spec.height_mm = 20000.0f;
    spec.drawing = R"({"elements": [{"type": "line", "from": [1, 1], "to": [50, 50], "width": 1}]})";
    ::testing::internal::CaptureStderr();
    const PlotResult result = run_plot(spec);
    const std::string module_report = ::testing::internal::GetCapturedStderr();
    SCOPED_TRACE(describe(result));
    std::printf("a 20 m square page: %s\n%s", describe(result).c_str(), module_report.c_str());
    // The driver passes on the module's error code; the module's report names the field.
    EXPECT_NE(module_report.find("image_width is 283478"), std::string::npos) << module_report;
    EXPECT_EQ(result.outcome, PlotResult::Outcome::host_exception);
    EXPECT_EQ(result.module, resource_module());
    EXPECT_FALSE(result.what.empty());
    EXPECT_EQ(result.leaked, 0);
    EXPECT_TRUE(kept_earlier_plot(output));
}

}  // namespace
}  // namespace reliability
