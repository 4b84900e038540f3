// The small plot of two copies repeated with the host allocator refusing its n-th allocation,
// for every n until the plot no longer reaches the refusal. Each refusal must end in what the
// driver promises for it: a creator answers null, the loader loads nothing, or a host
// exception of the driver's own message ids (or the host libraries' "no memory") is thrown. Never a crash, never a leaked host
// block, never a replaced earlier plot file; and the same process then plots the page again.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "sweep_support.h"

namespace reliability {
namespace {

bool promised(const PlotResult& result)
{
    using Outcome = PlotResult::Outcome;
    switch (result.outcome) {
    case Outcome::null_definition:
    case Outcome::null_loader:
    case Outcome::load_failed:
    case Outcome::null_device: return true;
    case Outcome::config_refused:
        // The host's own reading of its configuration, refused by the host heap.
        return result.what.find("out of memory") != std::string::npos
            || result.what.find("not copied") != std::string::npos;
    case Outcome::host_exception:
        // The driver's exceptions name its language resource module: 100 no memory, 101
        // establish or picture setup, 102 a severe failure, 103 the DRC file, 104 the output.
        // The host libraries' own "no memory" error names no module.
        if (result.module == resource_module()) {
            return result.message_id >= 100 && result.message_id <= 104;
        }
        return result.module == nullptr && result.message_id == 100;
    default: return false;
    }
}

TEST(ReliabilityAllocationSweep, EveryRefusedHostAllocationOfAPlotEndsAsPromised)
{
    reference_copy();
    const std::string output = work_folder() + "/sweep.prn";
    std::map<std::string, int> outcomes;
    // RELIABILITY_SWEEP_FROM=n starts the sweep at allocation n (to look at one refusal).
    const char* from = std::getenv("RELIABILITY_SWEEP_FROM");
    unsigned long n = from ? std::strtoul(from, nullptr, 10) : 1;
    n = n == 0 ? 1 : n;
    int failures = 0;
    for (;; ++n) {
        script().reset();
        write_earlier_plot(output);
        PlotSpec spec;
        spec.output = output;
        spec.fail_allocation = n;
        const PlotResult result = run_plot(spec);
        SCOPED_TRACE("allocation " + std::to_string(n) + ": " + describe(result));
        EXPECT_EQ(result.leaked, 0);
        if (!result.fault_fired) {
            // The plot made fewer than n host allocations: it must have succeeded completely.
            EXPECT_EQ(result.outcome, PlotResult::Outcome::ok);
            EXPECT_TRUE(holds_reference(output, 2));
            break;
        }
        ++outcomes[std::string(outcome_name(result.outcome)) + " at " + result.stage
                   + (result.message_id ? " (" + std::to_string(result.message_id) + ")" : "")];
        if (result.outcome == PlotResult::Outcome::ok && result.errors.empty()) {
            // A refusal the driver worked around: the page must still be right.
            EXPECT_TRUE(holds_reference(output, 2));
        } else {
            EXPECT_TRUE(result.outcome == PlotResult::Outcome::ok || promised(result));
            EXPECT_TRUE(kept_earlier_plot(output));
        }
        if (::testing::Test::HasFailure() && ++failures > 20) {
            break;
        }
        ASSERT_LT(n, 100000UL) << "the sweep does not end";
    }
    std::printf("allocations swept: %lu\n", n - 1);
    for (const auto& [what, count] : outcomes) {
        std::printf("  %4d  %s\n", count, what.c_str());
    }
    ::testing::Test::RecordProperty("allocations_swept", static_cast<int>(n - 1));

    // The same process plots the page correctly afterwards.
    script().reset();
    write_earlier_plot(output);
    expect_whole_plot(output);
}

}  // namespace
}  // namespace reliability
