// The print-command module misbehaving: every entry point answering each of its error codes at
// its first and at a later call, and printer data delivered in pieces of every small size.
// A refused InitJob, InitPage, BandOut or TerminatePage ends the page with the driver's output
// error naming the module's error text (a page the module did not end is short of rows);
// DestroyJob's answer comes after a whole page, so the page must still be whole. Nothing leaks and the earlier plot file stays unless the page
// is whole.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/print_records.h"
#include "sweep_support.h"

namespace reliability {
namespace {

struct CodeText {
    int code;
    const char* text;  // the beginning of the module error text the driver reports
};

const CodeText kCodes[] = {
    {kPrintModuleProcedureViolation, "API Call Procedure Violation"},
    {kPrintModuleMemoryWriteFailed, "Failed to write to memory."},
    {kPrintModuleBadHandle, "Incorrect handle used."},
    {kPrintModuleUnknownError, "An error has occurred."},
    {kPrintModuleSpoolerError, "Spooler Error"},
};

struct EntryCase {
    const char* entry;
    bool ends_page;  // a refusal ends the page with an error
    int later_call;  // a later call within one plot (0: the call of the next plot)
};

const EntryCase kEntries[] = {
    {"InitJob", true, 0},       {"InitPage", true, 0},    {"BandOut", true, 40},
    {"TerminatePage", true, 0}, {"DestroyJob", false, 0},
};

TEST(ReliabilityModuleFaults, EveryEntryPointAnsweringEachErrorCode)
{
    reference_copy();
    const std::string output = work_folder() + "/module.prn";
    int cases = 0;
    for (const EntryCase& entry : kEntries) {
        for (const CodeText& code : kCodes) {
            for (const bool later : {false, true}) {
                SCOPED_TRACE(std::string(entry.entry) + " answering " + std::to_string(code.code)
                             + (later ? " at a later call" : " at its first call"));
                ++cases;
                script().reset();
                const int nth = later ? (entry.later_call ? entry.later_call : 2) : 1;
                ASSERT_EQ(script().fail_call(entry.entry, nth, code.code), 0);
                PlotSpec spec;
                spec.output = output;
                if (later && entry.later_call == 0) {
                    // The first plot makes the first call and is whole.
                    write_earlier_plot(output);
                    const PlotResult first = run_plot(spec);
                    EXPECT_EQ(first.outcome, PlotResult::Outcome::ok) << describe(first);
                    EXPECT_TRUE(holds_reference(output, 2));
                }
                write_earlier_plot(output);
                const PlotResult result = run_plot(spec);
                SCOPED_TRACE(describe(result));
                EXPECT_EQ(result.leaked, 0);
                EXPECT_EQ(script().call_count(entry.entry), nth);
                if (entry.ends_page) {
                    EXPECT_EQ(result.outcome, PlotResult::Outcome::host_exception);
                    EXPECT_EQ(result.message_id, 104);
                    EXPECT_EQ(result.module, resource_module());
                    EXPECT_NE(result.what.find(code.text), std::string::npos);
                    EXPECT_TRUE(kept_earlier_plot(output));
                } else if (result.put_in_place) {
                    EXPECT_TRUE(holds_reference(output, 2));
                } else {
                    EXPECT_TRUE(kept_earlier_plot(output));
                }
            }
        }
    }
    std::printf("module fault cases: %d\n", cases);

    // A plot after all that is whole.
    script().reset();
    expect_whole_plot(output);
}

// Without a host that writes under a name of its own (as kavel does), a page the driver
// abandons after the first printer data must not put the partial plot file in place of the
// earlier one.
TEST(ReliabilityModuleFaults, AnAbandonedPageNeverReplacesThePlotFile)
{
    reference_copy();
    const std::string output = work_folder() + "/direct.prn";
    for (const char* entry : {"InitPage", "BandOut", "TerminatePage"}) {
        SCOPED_TRACE(entry);
        script().reset();
        ASSERT_EQ(script().fail_call(entry, 1, kPrintModuleSpoolerError), 0);
        write_earlier_plot(output);
        PlotSpec spec;
        spec.output = output;
        spec.direct_output = true;
        const PlotResult result = run_plot(spec);
        EXPECT_EQ(result.outcome, PlotResult::Outcome::host_exception) << describe(result);
        EXPECT_TRUE(kept_earlier_plot(output));
    }
    script().reset();
}

TEST(ReliabilityModuleFaults, PrinterDataInPiecesOfEverySize)
{
    reference_copy();
    const std::string output = work_folder() + "/pieces.prn";
    std::vector<int> sizes;
    for (int size = 1; size <= 64; ++size) {
        sizes.push_back(size);
    }
    for (int size : {100, 1000, 1795, 1796, 1797, 4096, 65535}) {
        sizes.push_back(size);
    }
    for (int size : sizes) {
        SCOPED_TRACE("pieces of " + std::to_string(size) + " bytes");
        script().reset();
        ASSERT_EQ(script().set_piece_size(size), 0);
        expect_whole_plot(output);
    }
    std::printf("piece sizes: %zu\n", sizes.size());
    script().reset();
}

}  // namespace
}  // namespace reliability
