// Checks shared by the sweeps: the reference page of the small plot, and what a failed or a
// finished plot must have left in the plot file.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "plot_rig.h"

namespace reliability {

// The printer data of one copy of the clean small plot (made once per process).
const std::string& reference_copy();

// Marks the plot file as an earlier plot, so that a failed plot can be seen not to replace it.
inline constexpr const char* kEarlierPlot = "an earlier plot";
void write_earlier_plot(const std::string& path);

// The plot file after a plot that reported failure: still the earlier plot.
::testing::AssertionResult kept_earlier_plot(const std::string& path);
// The plot file after a plot that succeeded: `copies` copies of the reference page.
::testing::AssertionResult holds_reference(const std::string& path, int copies);

// Plots the small page with the print module as scripted and checks that it came out whole,
// two copies and nothing left on the host heap; after a sweep, with script().reset() first, it
// shows that a process that went through failures plots as before.
void expect_whole_plot(const std::string& output);

// A text for messages: outcome, stage, message id, what.
std::string describe(const PlotResult& result);

}  // namespace reliability
