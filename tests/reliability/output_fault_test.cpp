// The plotter output misbehaving under the driver: not ready, or taking only part of the k-th
// write, or failing it with a full disk or an I/O error, for every write of the small plot of
// two copies. A plot whose output lost data never counts as done: the driver or the plotter
// output reports it, the earlier plot file stays, and nothing leaks.
#include <cerrno>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "plotcfg/plotter_io.h"
#include "sweep_support.h"

namespace reliability {
namespace {

class ReliabilityOutputFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        reference_copy();
        script().reset();
        KT_Plotter_IO::clear_faults();
    }
    void TearDown() override { KT_Plotter_IO::clear_faults(); }

    // Runs the plot with the fault `arm` sets; true when the fault made a difference (the plot
    // did not end whole).
    bool plot_with(const std::function<void()>& arm, const std::string& what)
    {
        SCOPED_TRACE(what);
        write_earlier_plot(output_);
        KT_Plotter_IO::clear_faults();
        arm();
        PlotSpec spec;
        spec.output = output_;
        const PlotResult result = run_plot(spec);
        KT_Plotter_IO::clear_faults();
        SCOPED_TRACE(describe(result));
        EXPECT_EQ(result.leaked, 0);
        if (result.put_in_place) {
            // Only a plot whose every byte arrived is put in place.
            EXPECT_TRUE(holds_reference(output_, 2));
            return false;
        }
        EXPECT_TRUE(kept_earlier_plot(output_));
        EXPECT_TRUE(result.outcome != PlotResult::Outcome::ok || !result.errors.empty() || result.output_failed)
            << "a failed output must be reported";
        return true;
    }

    std::string output_ = work_folder() + "/output.prn";
};

TEST_F(ReliabilityOutputFaults, OutputNotReady)
{
    EXPECT_TRUE(plot_with([] { KT_Plotter_IO::fault_not_ready(true); }, "not ready"));
}

TEST_F(ReliabilityOutputFaults, ShortAndFailedWriteAtEveryWrite)
{
    int cases = 0;
    struct Fault {
        const char* name;
        std::function<void(unsigned long)> arm;
    };
    const Fault faults[] = {
        {"takes 1 byte", [](unsigned long k) { KT_Plotter_IO::fault_short_write(k, 1); }},
        {"takes 0 bytes", [](unsigned long k) { KT_Plotter_IO::fault_short_write(k, 0); }},
        {"disk full", [](unsigned long k) { KT_Plotter_IO::fault_failed_write(k, ENOSPC); }},
        {"I/O error", [](unsigned long k) { KT_Plotter_IO::fault_failed_write(k, EIO); }},
    };
    for (const Fault& fault : faults) {
        unsigned long k = 1;
        for (; k < 100000; ++k) {
            ++cases;
            if (!plot_with([&] { fault.arm(k); }, std::string(fault.name) + " at write " + std::to_string(k))) {
                break;  // the plot makes fewer than k writes
            }
            if (HasFailure()) {
                break;
            }
        }
        std::printf("%s: writes swept %lu\n", fault.name, k - 1);
        EXPECT_GT(k, 2UL) << fault.name;
    }
    std::printf("output fault cases: %d\n", cases);
}

}  // namespace
}  // namespace reliability
