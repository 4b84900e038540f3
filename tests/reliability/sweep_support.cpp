/*
 * Holds the checks the sweeps share. The first call to reference_copy runs a clean one-copy plot
 * and keeps its printer data for the process. holds_reference splits a plot file into its copies
 * and compares the first with that reference. write_earlier_plot and kept_earlier_plot mark a plot
 * file beforehand and later confirm that a failed plot left it alone. describe turns a PlotResult
 * into message text.
 */
#include "sweep_support.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace reliability {

const std::string& reference_copy()
{
    // A function-local static made by a lambda: it is built once. If the lambda throws, the static
    // stays unset, and the next call tries the plot again.
    static const std::string copy = [] {
        script().reset();
        PlotSpec spec;
        // One copy, so the file holds a single stream that can be compared directly with the first
        // stream split from a multi-copy plot.
        spec.copies = 1;
        const std::string path = work_folder() + "/reference.prn";
        spec.output = path;
        const PlotResult result = run_plot(spec);
        if (result.outcome != PlotResult::Outcome::ok || !result.errors.empty()) {
            throw std::runtime_error("the clean small plot failed: " + describe(result));
        }
        std::string data = read_file(path);
        Page page;
        if (!decode_stream(data, page)) {
            throw std::runtime_error("the clean small plot does not decode");
        }
        // The drawing reached the page: some pixels are not paper white.
        std::size_t inked = 0;
        for (std::uint8_t byte : page.pixels) {
            // A byte of 0xFF counts as paper white. An all-white page gives 0 inked bytes and is
            // rejected below.
            inked += byte != 0xFF;
        }
        if (page.width < 200 || page.height < 100 || inked < 100) {
            throw std::runtime_error("the clean small plot is not the drawing: " + std::to_string(page.width) + " x "
                                     + std::to_string(page.height) + ", " + std::to_string(inked) + " inked bytes");
        }
        std::printf("reference page: %u x %u dots, %zu bytes of printer data per copy\n", page.width, page.height,
                    data.size());
        return data;
    }();
    return copy;
}

void write_earlier_plot(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << kEarlierPlot;
}

::testing::AssertionResult kept_earlier_plot(const std::string& path)
{
    const std::string data = read_file(path);
    if (data == kEarlierPlot) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << path << " holds " << data.size() << " bytes, not the earlier plot";
}

void expect_whole_plot(const std::string& output)
{
    PlotSpec spec;
    spec.output = output;
    const PlotResult result = run_plot(spec);
    EXPECT_EQ(result.outcome, PlotResult::Outcome::ok) << describe(result);
    EXPECT_EQ(result.leaked, 0);
    // Two copies, because PlotSpec's default copies is 2.
    EXPECT_TRUE(holds_reference(output, 2));
}

::testing::AssertionResult holds_reference(const std::string& path, int copies)
{
    const std::string data = read_file(path);
    std::string first;
    if (!split_copies(data, copies, first)) {
        return ::testing::AssertionFailure()
            << path << " (" << data.size() << " bytes) is not " << copies << " identical streams";
    }
    // The first call here may itself run the reference plot, which can throw.
    if (first != reference_copy()) {
        Page page;
        const bool decodes = decode_stream(first, page);
        return ::testing::AssertionFailure() << "the page differs from the reference (" << first.size() << " bytes, "
                                             << (decodes ? "decodes" : "does not decode") << ")";
    }
    return ::testing::AssertionSuccess();
}

std::string describe(const PlotResult& result)
{
    // For example: "ok at loader, message 12: text | first error".
    std::string text = std::string(outcome_name(result.outcome)) + " at " + result.stage;
    if (result.message_id != 0) {
        text += ", message " + std::to_string(result.message_id);
    }
    if (!result.what.empty()) {
        text += ": " + result.what;
    }
    for (const std::string& error : result.errors) {
        text += " | " + error;
    }
    return text;
}

}  // namespace reliability
