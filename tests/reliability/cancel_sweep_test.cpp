// Cancellation at every stage of the small plot and at every cancellation query of it (each
// row of the page, each replayed copy): the plot ends as cancelled, sends nothing that could
// pass for a whole plot, leaves the earlier plot file, leaks nothing, and the next plot of the
// same process is whole.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "sweep_support.h"

namespace reliability {
namespace {

class ReliabilityCancel : public ::testing::Test {
protected:
    void SetUp() override
    {
        reference_copy();
        script().reset();
    }

    void expect_cancelled(const PlotResult& result)
    {
        EXPECT_EQ(result.leaked, 0);
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.put_in_place);
        EXPECT_TRUE(kept_earlier_plot(output_));
        // The module was never left with an open job.
        EXPECT_EQ(script().call_count("InitJob"), script().call_count("DestroyJob"));
    }

    std::string output_ = work_folder() + "/cancel.prn";
};

TEST_F(ReliabilityCancel, AtEveryStage)
{
    KT_Plot_Status* status = nullptr;
    struct Stage {
        const char* name;
        bool before_picture;
    };
    for (const Stage& stage : {Stage{"before the picture", true}, Stage{"before end picture", false}}) {
        SCOPED_TRACE(stage.name);
        script().reset();
        write_earlier_plot(output_);
        PlotSpec spec;
        spec.output = output_;
        spec.on_status = [&status](KT_Plot_Status& s) { status = &s; };
        (stage.before_picture ? spec.before_picture : spec.before_end) = [&status] { status->cancel(); };
        const PlotResult result = run_plot(spec);
        SCOPED_TRACE(describe(result));
        expect_cancelled(result);
        EXPECT_EQ(script().call_count("InitJob"), 0);
    }
    // Cancelled before anything: the plot status says so from the start.
    script().reset();
    write_earlier_plot(output_);
    PlotSpec spec;
    spec.output = output_;
    spec.on_status = [](KT_Plot_Status& s) { s.cancel(); };
    const PlotResult result = run_plot(spec);
    SCOPED_TRACE(describe(result));
    expect_cancelled(result);
}

TEST_F(ReliabilityCancel, AtEveryQueryOfTheRowsAndTheCopies)
{
    unsigned long q = 1;
    for (; q < 100000; ++q) {
        script().reset();
        write_earlier_plot(output_);
        PlotSpec spec;
        spec.output = output_;
        spec.on_status = [q](KT_Plot_Status& s) { s.cancel_after_queries(q); };
        const PlotResult result = run_plot(spec);
        SCOPED_TRACE("cancelled at query " + std::to_string(q) + ": " + describe(result));
        if (!result.cancelled) {
            // The plot asks fewer than q times: it is whole.
            EXPECT_TRUE(result.put_in_place);
            EXPECT_TRUE(holds_reference(output_, 2));
            break;
        }
        expect_cancelled(result);
        if (HasFailure()) {
            break;
        }
    }
    std::printf("cancellation queries swept: %lu\n", q - 1);
    EXPECT_GT(q, 100UL);

    script().reset();
    expect_whole_plot(output_);
}

}  // namespace
}  // namespace reliability
