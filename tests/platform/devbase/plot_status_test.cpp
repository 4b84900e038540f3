// The plot status: request codes, the cancel countdown, the signal flag, output failures, and
// the document information.
#include <gtest/gtest.h>

#include <signal.h>

#include "plotcfg/document_info.h"
#include "plotcfg/plot_status.h"
#include "plotcfg/shoebox.h"

namespace {

class DevbasePlotStatus : public ::testing::Test {
protected:
    // The signal-cancel flag is shared by every KT_Plot_Status in the process. Clearing it before
    // and after each test keeps a raised flag from leaking into other tests.
    void SetUp() override { KT_Plot_Status::clear_signal_cancel(); }
    void TearDown() override { KT_Plot_Status::clear_signal_cancel(); }
};

TEST_F(DevbasePlotStatus, RequestCodes)
{
    KT_Plot_Status status;
    struct Step {
        std::int32_t code;
        std::int32_t answer;
    };
    // In order: each step sees what the earlier ones did.
    const Step steps[] = {
        {0, 0},  {3, 0},    // not cancelled, no failure
        {2, 1},  {3, 1},    // a failure reported, and asked about
        {0, 0},             // a failure does not cancel by default
        {7, -1}, {-1, -1},  // unknown codes
        {1, 1},  {0, 1},    // cancel, then asked about
        {0, 1},             // stays cancelled
    };
    // As these steps show, code 0 asks whether the plot is cancelled, 1 cancels, 2 reports an
    // output failure and answers 1, and 3 asks whether output has failed. Any other code answers
    // -1.
    for (const Step& step : steps)
        EXPECT_EQ(status.request(step.code), step.answer) << "code " << step.code;
    // Only code 0 counts as a query. The table has four 0 steps; its two 3 steps are not counted.
    EXPECT_EQ(status.query_count(), 4u);
    EXPECT_EQ(status.output_failure_count(), 1u);
    // The two unknown codes here are 7 and -1.
    EXPECT_EQ(status.unknown_request_count(), 2u);
    EXPECT_TRUE(status.is_cancelled());
    EXPECT_TRUE(status.has_output_failed());
}

TEST_F(DevbasePlotStatus, CountdownCancelsAtTheNthQueryAndStaysCancelled)
{
    KT_Plot_Status status;
    // The countdown counts only code-0 requests. The third one answers 1, and every query after it
    // keeps answering 1.
    status.cancel_after_queries(3);
    EXPECT_EQ(status.request(0), 0);
    EXPECT_EQ(status.request(2), 1);  // other codes do not count down
    EXPECT_EQ(status.request(0), 0);
    // is_cancelled only reads the state and does not move the countdown.
    EXPECT_FALSE(status.is_cancelled());  // looking does not count
    EXPECT_EQ(status.request(0), 1);
    EXPECT_EQ(status.request(0), 1);

    KT_Plot_Status next;
    next.cancel_after_queries(1);
    // A countdown of 1 cancels at the very first query.
    EXPECT_EQ(next.request(0), 1);

    KT_Plot_Status off;
    off.cancel_after_queries(2);
    // A countdown of 0 turns off the one set just before it, so no query ever cancels.
    off.cancel_after_queries(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(off.request(0), 0);
}

TEST_F(DevbasePlotStatus, OutputFailureCancelsWhenAskedTo)
{
    KT_Plot_Status status;
    status.set_cancel_on_output_failure(true);
    EXPECT_EQ(status.request(0), 0);
    EXPECT_EQ(status.request(2), 1);
    // Once this switch is on, a failure report cancels the plot, so the next query answers 1.
    EXPECT_EQ(status.request(0), 1);
}

TEST_F(DevbasePlotStatus, ResetStartsAfresh)
{
    KT_Plot_Status status;
    status.cancel_after_queries(5);
    status.request(2);
    status.request(0);
    status.cancel();
    // reset clears the cancel, the failure, the counters and the countdown. Without the countdown,
    // six queries in a row all answer 0.
    status.reset();
    EXPECT_FALSE(status.is_cancelled());
    EXPECT_FALSE(status.has_output_failed());
    EXPECT_EQ(status.query_count(), 0u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(status.request(0), 0);  // the countdown went with the reset
}

// extern "C" gives the handler C linkage for sigaction. It only sets the process-wide cancel flag.
extern "C" void devbase_interrupt(int)
{
    KT_Plot_Status::signal_cancel();
}

TEST_F(DevbasePlotStatus, SignalHandlerCancelsEveryPlot)
{
    // The handler runs with no extra signals blocked. The old action is saved here and put back at
    // the end of the test.
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = devbase_interrupt;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);

    KT_Plot_Status first;
    KT_Plot_Status second;
    EXPECT_EQ(first.request(0), 0);
    // raise sends SIGUSR1 to this thread, and the handler runs before raise returns, so the flag
    // is already set when the next line checks it.
    ASSERT_EQ(raise(SIGUSR1), 0);
    EXPECT_TRUE(KT_Plot_Status::is_signal_cancelled());
    EXPECT_EQ(first.request(0), 1);
    // second never took part in the signal, yet it answers 1, because the flag is shared.
    // Answering also marks that status as cancelled.
    EXPECT_EQ(second.request(0), 1);
    EXPECT_TRUE(second.is_cancelled());

    // reset() leaves the process-wide flag alone; clear_signal_cancel() takes it back.
    first.reset();
    EXPECT_EQ(first.request(0), 1);
    KT_Plot_Status::clear_signal_cancel();
    EXPECT_EQ(first.request(0), 0);

    sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(DevbasePlotStatus, ShoeboxCopiesBorrowTheSameStatus)
{
    KT_Plot_Status status;
    KT_Plancor_Shoebox plancor;
    plancor.set_plot_status(&status);
    KT_Shoebox shoebox;
    shoebox.set_plancor_shoebox(&plancor);
    // The clone copies the pointer to the plancor shoebox and, through it, the same status.
    // Deleting the copy leaves the status alive.
    KT_Shoebox* copy = shoebox.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_plancor_shoebox()->get_plot_status(), &status);
    delete copy;
    status.request(1);
    EXPECT_TRUE(status.is_cancelled());  // still alive: copies never own it
}

TEST(DevbaseDocumentInfo, TextsPageAndFlags)
{
    // By default a document has empty names, page 1 and all four flags off.
    const KT_Document_Info empty;
    EXPECT_TRUE(empty.get_document_name().is_empty());
    EXPECT_TRUE(empty.get_output_name().is_empty());
    EXPECT_EQ(empty.get_page_number(), 1);
    EXPECT_FALSE(empty.get_plot_to_file() || empty.get_preview() || empty.get_first_page() || empty.get_last_page());

    KT_Document_Info info(u"C:\\dwg\\Plan-A.dwg", u"C:\\plots\\page1.plt");
    info.set_page_number(3);
    info.set_plot_to_file(true);
    info.set_last_page(true);
    const KT_Document_Info copy(info);
    EXPECT_TRUE(copy.get_document_name() == u"C:\\dwg\\Plan-A.dwg");
    EXPECT_TRUE(copy.get_output_name() == u"C:\\plots\\page1.plt");
    EXPECT_EQ(copy.get_page_number(), 3);
    EXPECT_TRUE(copy.get_plot_to_file());
    EXPECT_FALSE(copy.get_preview());
    EXPECT_FALSE(copy.get_first_page());
    EXPECT_TRUE(copy.get_last_page());

    // A null name is accepted and empties the name. The earlier copy keeps its own text.
    ASSERT_TRUE(info.set_document_name(nullptr));
    EXPECT_TRUE(info.get_document_name().is_empty());
    EXPECT_TRUE(copy.get_document_name() == u"C:\\dwg\\Plan-A.dwg");  // the copy has its own text
}

}  // namespace
