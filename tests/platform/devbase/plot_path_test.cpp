// The pieces together, in the host's call order: a small plotter device that gets its plotter
// output from the class factory, its plot status from the shoebox of its definition, and
// writes one document per picture. Cancellation and output failures travel as a driver's
// device would see them.
#include <gtest/gtest.h>

#include <string>

#include "devbase_test_support.h"
#include "plotcfg/class_factory.h"
#include "plotcfg/document_info.h"
#include "plotcfg/plot_status.h"
#include "plotcfg/plotter_device_data.h"
#include "plotcfg/plotter_io.h"
#include "plotcfg/shoebox.h"

namespace {

using devbase_test::make_definition;
using devbase_test::read_file;
using devbase_test::Scratch_Folder;
using devbase_test::wide;
using devbase_test::write_file;

// Writes `rows` rows of one line each per picture; stops when the plot is cancelled; reports
// the first short write and drops later ones.
class Row_Device : public KT_Plotter_Device_Data {
public:
    // rows is the number of one-line rows each picture gets; with zero or a negative count the
    // loop in end_picture writes nothing and the document is still begun and ended.
    explicit Row_Device(int rows) : m_rows(rows) {}

    // The plotter output is created here, so the host must set the error handler before the
    // definition: set_plotter_definition and every picture call dereference m_io. SetUp keeps that
    // order.
    void set_error_handler(KT_Smart_Pointer<KT_Error_Handler> error_handler) override
    {
        KT_Plotter_Device_Data::set_error_handler(error_handler);
        KT_Std_Plotter_Class_Factory factory;
        m_io = factory.KD_Create_Plotter_IO(error_handler);
    }
    void set_plotter_definition(KT_Plotter_Definition* definition) override
    {
        KT_Plotter_Device_Data::set_plotter_definition(definition);
        // The output reads its plot file, port and status from this definition when a document
        // begins. The device only passes the pointer on and owns neither.
        m_io->set_definition(definition);
    }
    void begin_picture(KT_Document_Info* document) override
    {
        // The status is looked up again for each picture because it lives in the definition's
        // shoebox, not in the device. It may be null, so every use of m_status checks it first.
        m_status = m_plotter_definition->get_shoebox()->get_plancor_shoebox()->get_plot_status();
        // Cleared for each picture so that a failure in one page does not silence the next one.
        // The short-write test plots a second page after a failed one and relies on this.
        m_write_failed = false;
        m_io->begin_document(document);
    }
    void end_picture() override
    {
        // Cancellation is asked before each row. With cancel_after_queries(3) the first two
        // queries answer 0, so rows 0 and 1 are written (6 bytes each, 12 in all), and the third
        // query stops the loop.
        for (int row = 0; row < m_rows; ++row) {
            if (m_status && m_status->request(KT_Plot_Status::request_query_cancel) != 0)
                break;
            write_row("row " + std::to_string(row) + "\n");
        }
        // The document is ended even after a cancel or a failed write. The output then decides
        // whether the plot file is replaced.
        m_io->end_document();
        // The status is borrowed from the shoebox and not kept past the picture.
        m_status = nullptr;
    }

    KT_Plotter_IO& io() { return *m_io; }

private:
    // Only the first short write of a picture is passed to the status as request_output_failure.
    // Later rows return here untouched, so the status and the error handler each see one failure
    // per page.
    void write_row(const std::string& row)
    {
        if (m_write_failed)
            return;
        const auto length = static_cast<std::int32_t>(row.size());
        // A write counts as done only when the output took every byte; any smaller count,
        // including 0, is a failure.
        if (m_io->write(row.data(), length) == length)
            return;
        if (m_status)
            m_status->request(KT_Plot_Status::request_output_failure);
        m_write_failed = true;
    }

    int m_rows;
    KT_Smart_Pointer<KT_Plotter_IO> m_io;
    KT_Plot_Status* m_status = nullptr;
    bool m_write_failed = false;
};

class DevbasePlotPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fault switches and the signal-cancel flag belong to the whole process, so each test
        // starts with both cleared.
        KT_Plotter_IO::clear_faults();
        KT_Plot_Status::clear_signal_cancel();
        target = folder.file("sheet.plt");
        // The plot file starts as "earlier" so each test can tell whether a page replaced it.
        write_file(target, "earlier");
        // This definition names target as the shoebox plot file, has no port, has plot-to-file
        // off, and uses the fixture's status, which the device fetches from the shoebox.
        definition = make_definition({wide(target), u"", false, &status});
        device = new Row_Device(4);
        device->set_error_handler(handler);
        device->set_plotter_definition(definition);
        // The device must be fully set up before any picture, so the test stops here if
        // establish_all reports anything but 0.
        ASSERT_EQ(device->establish_all(), 0);
    }
    void TearDown() override
    {
        KT_Plotter_IO::clear_faults();
        // The device is deleted first, because it and its output still point at the definition.
        delete device;
        delete definition;
    }

    void plot_page()
    {
        KT_Document_Info document(u"C:\\dwg\\sheet.dwg");
        // The host's call order: the document is begun in begin_picture, but every row is written
        // in end_picture.
        device->begin_picture_all(&document);
        device->end_picture_all();
    }

    Scratch_Folder folder;
    std::string target;
    KT_Plot_Status status;
    KT_Smart_Pointer<KT_Error_Handler> handler{new KT_Error_Handler()};
    KT_Std_Plotter_Definition* definition = nullptr;
    Row_Device* device = nullptr;
};

TEST_F(DevbasePlotPath, CompletePageReplacesThePlotFile)
{
    plot_page();
    EXPECT_EQ(read_file(target), "row 0\nrow 1\nrow 2\nrow 3\n");
    // One cancel query per row, and none of them cancelled.
    EXPECT_EQ(status.query_count(), 4u);
    EXPECT_FALSE(status.has_output_failed());
    EXPECT_EQ(handler->get_record_count(), 0);
    EXPECT_FALSE(device->is_picture_open());
}

TEST_F(DevbasePlotPath, CancelledPageLeavesTheEarlierPlotFile)
{
    status.cancel_after_queries(3);  // after two rows
    plot_page();
    EXPECT_EQ(read_file(target), "earlier");
    // Two rows of "row N\n" at 6 bytes each reached the output before the cancel. The earlier file
    // is still in place.
    EXPECT_EQ(device->io().get_bytes_written(), 12);
    EXPECT_EQ(folder.listing(), "sheet.plt");
}

TEST_F(DevbasePlotPath, ShortWriteIsReportedOnceAndTheEarlierPlotFileStays)
{
    // The second write after this call takes only 2 bytes, so "row 1\n" comes up short. The device
    // reports it once and writes no more rows.
    KT_Plotter_IO::fault_short_write(2, 2);
    plot_page();
    EXPECT_EQ(status.output_failure_count(), 1u);
    EXPECT_EQ(read_file(target), "earlier");
    // The output files its own error record for the failed document, separate from the status
    // report.
    EXPECT_EQ(handler->get_record_count(), 1);

    // The next page starts afresh and succeeds.
    status.reset();
    // The short-write fault fires only once, so this page writes all four rows and replaces the
    // file.
    plot_page();
    EXPECT_EQ(read_file(target), "row 0\nrow 1\nrow 2\nrow 3\n");
    EXPECT_EQ(status.output_failure_count(), 0u);
}

TEST_F(DevbasePlotPath, InterruptCancelsThePage)
{
    KT_Plot_Status::signal_cancel();  // as a SIGINT handler would
    plot_page();
    KT_Plot_Status::clear_signal_cancel();
    // The signal flag cancels at the very first query, so no row is written.
    EXPECT_EQ(device->io().get_bytes_written(), 0);
    EXPECT_EQ(read_file(target), "earlier");
}

}  // namespace
