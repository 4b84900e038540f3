// The plotter output: plot files replaced only by a complete document, device paths
// (/dev/null, FIFOs), spooler commands started without a shell, the choice of the output
// from the definition, the fault switches and the failure reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "devbase_test_support.h"
#include "kavel/object.h"
#include "plotcfg/class_factory.h"
#include "plotcfg/document_info.h"
#include "plotcfg/plot_status.h"
#include "plotcfg/plotter_io.h"

namespace {

using devbase_test::file_exists;
using devbase_test::make_definition;
using devbase_test::Output_Setup;
using devbase_test::read_file;
using devbase_test::Scratch_Folder;
using devbase_test::wide;
using devbase_test::write_file;

class DevbasePlotterIO : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Faults are process-wide switches, so each test clears them first. Each test also gets a
        // fresh handler and output, so the report counts start at zero.
        KT_Plotter_IO::clear_faults();
        KT_Plot_Status::clear_signal_cancel();
        handler = KT_Smart_Pointer<KT_Error_Handler>(new KT_Error_Handler());
        io = KT_Smart_Pointer<KT_Plotter_IO>(new KT_Plotter_IO(handler));
    }
    void TearDown() override
    {
        KT_Plotter_IO::clear_faults();
        // The output is released first, because it still holds the definition pointer deleted on
        // the next line.
        io = static_cast<KT_Plotter_IO*>(nullptr);
        delete definition;
    }

    // Points the output at `setup` (a new definition each time, as a device does).
    void use(const Output_Setup& setup)
    {
        // The output moves to the new definition before the old one is deleted, so it never points
        // at a deleted definition.
        KT_Std_Plotter_Definition* next = make_definition(setup);
        io->set_definition(next);
        delete definition;
        definition = next;
    }

    bool write_text(const std::string& text)
    {
        // True only when the output took every byte of text.
        return io->write(text.data(), static_cast<std::int32_t>(text.size())) == static_cast<std::int32_t>(text.size());
    }

    // One whole document: begin, every chunk, end. True when every step succeeded.
    bool plot(const std::vector<std::string>& chunks)
    {
        KT_Document_Info document(u"C:\\dwg\\Plan-A.dwg");
        // If the document cannot begin, nothing is written and end_document is not called.
        if (!io->begin_document(&document))
            return false;
        // write_text is evaluated before && all, so every chunk is still offered after a failure.
        // end_document is always called, and its result and all must both hold.
        bool all = io->is_ready();
        for (const std::string& chunk : chunks)
            all = write_text(chunk) && all;
        return io->end_document() && all;
    }

    int reports() const { return handler->get_record_count(); }
    std::string last_report() const
    {
        // The newest record is at count - 1. A null record gives an empty string.
        const KT_Error_Handler::Record* record = handler->get_record(handler->get_record_count() - 1);
        return record ? record->text : std::string();
    }

    Scratch_Folder folder;
    KT_Smart_Pointer<KT_Error_Handler> handler;
    KT_Smart_Pointer<KT_Plotter_IO> io;
    KT_Std_Plotter_Definition* definition = nullptr;
};

// ---- plot files -------------------------------------------------------------------------

TEST_F(DevbasePlotterIO, PlotFileOfTheShoeboxGetsTheWholeDocument)
{
    const std::string target = folder.file("page1.plt");
    use({wide(target), u"", false, nullptr});
    // The chunks include NUL bytes, so lengths are explicit. The sizes are 9, 3 and 3 bytes, 15 in
    // all.
    EXPECT_TRUE(plot({"\x1b%-12345X", std::string("\0\1\2", 3), "end"}));
    EXPECT_EQ(read_file(target), std::string("\x1b%-12345X\0\1\2end", 15));
    EXPECT_EQ(io->get_output_kind(), KT_Plotter_IO::Output_Kind::plot_file);
    EXPECT_EQ(io->get_bytes_written(), 15);
    EXPECT_EQ(io->get_completed_documents(), 1);
    EXPECT_EQ(folder.listing(), "page1.plt");  // no temporary file left
    EXPECT_EQ(reports(), 0);
}

TEST_F(DevbasePlotterIO, EarlierPlotFileStaysUntilTheDocumentEnds)
{
    const std::string target = folder.file("page1.plt");
    write_file(target, "earlier plot, longer than the new one");
    use({wide(target), u"", false, nullptr});
    // A document may begin without document information.
    ASSERT_TRUE(io->begin_document(nullptr));
    ASSERT_TRUE(write_text("new"));
    // Mid-document the new bytes are not yet in the target, so a reader still sees the complete
    // earlier plot.
    EXPECT_EQ(read_file(target), "earlier plot, longer than the new one");
    ASSERT_TRUE(io->end_document());
    EXPECT_EQ(read_file(target), "new");  // replaced whole, no tail of the old file
}

TEST_F(DevbasePlotterIO, LinkToAPlotFileStaysALink)
{
    // The target is a symbolic link into real/. A complete document must write through the link to
    // the real file and leave the link itself in place.
    ASSERT_EQ(::mkdir(folder.file("real").c_str(), 0700), 0);
    const std::string real = folder.file("real/page.plt");
    const std::string link = folder.file("page.plt");
    write_file(real, "earlier");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    use({wide(link), u"", false, nullptr});
    EXPECT_TRUE(plot({"new"}));
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_EQ(folder.listing(), "page.plt real");
}

TEST_F(DevbasePlotterIO, WindowsPathOfAConfiguredPlotFileIsMapped)
{
    // "C:" is dropped and the backslashes become slashes.
    std::string windows = "C:" + folder.file("sub");
    // The Windows form is built from the scratch path: "C:" goes in front and every slash becomes
    // a backslash, and the output is expected to map it back.
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    ASSERT_EQ(::mkdir(folder.file("sub").c_str(), 0700), 0);
    // There is no shoebox plot file here. The configured name is used because plot-to-file is on.
    use({u"", wide(windows + "\\out.prn"), true, nullptr});
    EXPECT_TRUE(plot({"abc"}));
    EXPECT_EQ(read_file(folder.file("sub/out.prn")), "abc");
}

TEST_F(DevbasePlotterIO, ShoeboxPlotFileWinsOverTheConfiguredPort)
{
    const std::string target = folder.file("named.plt");
    // Both a shoebox plot file and a port are set, and the plot file is the one written.
    use({wide(target), u"/dev/null", false, nullptr});
    EXPECT_TRUE(plot({"data"}));
    EXPECT_EQ(read_file(target), "data");
}

// Each way a document can fail leaves the earlier plot file as it was and no temporary file.
TEST_F(DevbasePlotterIO, FailedDocumentNeverReplacesAnEarlierPlotFile)
{
    struct Case {
        const char* name;
        void (*arm)(KT_Plot_Status&);
        const char* report_part;
    };
    // Short write: the second write after arming takes 3 of "second"'s 6 bytes. Disk full: the
    // third write fails with ENOSPC. Cancelled: the status is cancelled before any write.
    const Case cases[] = {
        {"short write", [](KT_Plot_Status&) { KT_Plotter_IO::fault_short_write(2, 3); }, "took only 3 of 6 bytes"},
        {"disk full", [](KT_Plot_Status&) { KT_Plotter_IO::fault_failed_write(3, ENOSPC); }, "No space left on device"},
        {"cancelled", [](KT_Plot_Status& status) { status.cancel(); }, "cancelled"},
    };
    // Each case rewrites the target, clears faults and records, and gets a new definition with its
    // own status.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KT_Plotter_IO::clear_faults();
        handler->clear_records();
        KT_Plot_Status status;
        const std::string target = folder.file("page.plt");
        write_file(target, "earlier");
        use({wide(target), u"", false, &status});
        ASSERT_TRUE(io->begin_document(nullptr));
        // Armed after begin_document. The fault counts shown here start from the arming, so
        // "first-" is write 1.
        c.arm(status);
        write_text("first-");
        write_text("second");
        write_text("third-");
        // In every case end_document fails, and the target is not replaced.
        EXPECT_FALSE(io->end_document());
        EXPECT_TRUE(io->has_failed());
        EXPECT_EQ(read_file(target), "earlier");
        EXPECT_EQ(folder.listing(), "page.plt");
        ASSERT_EQ(reports(), 1);  // once per document
        EXPECT_NE(last_report().find(c.report_part), std::string::npos) << last_report();
        EXPECT_EQ(handler->get_record(0)->severity, KT_Error_Handler::severity_error);
    }
}

TEST_F(DevbasePlotterIO, AfterAShortWriteTheDocumentTakesNothingMore)
{
    use({wide(folder.file("p.plt")), u"", false, nullptr});
    ASSERT_TRUE(io->begin_document(nullptr));
    // The second write after arming takes 4 of 10 bytes, for 10 + 4 = 14 in all. After that,
    // writes take 0 and end_document fails. No earlier file existed, and none is created.
    KT_Plotter_IO::fault_short_write(2, 4);
    EXPECT_EQ(io->write("0123456789", 10), 10);
    EXPECT_EQ(io->write("0123456789", 10), 4);
    EXPECT_FALSE(io->is_ready());
    EXPECT_EQ(io->write("0123456789", 10), 0);
    EXPECT_EQ(io->get_bytes_written(), 14);
    EXPECT_FALSE(io->end_document());
    EXPECT_FALSE(file_exists(folder.file("p.plt")));
}

TEST_F(DevbasePlotterIO, ShortWriteFaultCountsWritesOverEveryOutput)
{
    // Two outputs share one handler and one definition, to show that the fault counter is
    // process-wide, not per output.
    KT_Smart_Pointer<KT_Plotter_IO> other(new KT_Plotter_IO(handler));
    use({wide(folder.file("a.plt")), u"", false, nullptr});
    other->set_definition(definition);
    ASSERT_TRUE(io->begin_document(nullptr));
    ASSERT_TRUE(other->begin_document(nullptr));
    KT_Plotter_IO::fault_short_write(3, 1);
    EXPECT_EQ(io->write("ab", 2), 2);     // 1
    EXPECT_EQ(other->write("ab", 2), 2);  // 2
    EXPECT_EQ(io->write("ab", 2), 1);     // 3: fires
    EXPECT_EQ(other->write("ab", 2), 2);  // once only
    other->end_document();
    io->end_document();
}

TEST_F(DevbasePlotterIO, NotReadySwitchHoldsUntilCleared)
{
    use({wide(folder.file("r.plt")), u"", false, nullptr});
    // is_ready is false with no open document, both before begin and after end.
    EXPECT_FALSE(io->is_ready());  // no document yet
    ASSERT_TRUE(io->begin_document(nullptr));
    EXPECT_TRUE(io->is_ready());
    // The not-ready switch holds across calls until it is turned off, and it affects only is_ready
    // here.
    KT_Plotter_IO::fault_not_ready(true);
    EXPECT_FALSE(io->is_ready());
    EXPECT_FALSE(io->is_ready());
    KT_Plotter_IO::fault_not_ready(false);
    EXPECT_TRUE(io->is_ready());
    EXPECT_TRUE(io->end_document());
    EXPECT_FALSE(io->is_ready());
}

TEST_F(DevbasePlotterIO, BadPlotFileNamesAreClearErrors)
{
    struct Case {
        const char* name;
        Output_Setup setup;
        const char* report_part;
    };
    ASSERT_EQ(::mkdir(folder.file("dir").c_str(), 0700), 0);
    // Each bad setup must fail at begin_document with one report containing the given text.
    const Case cases[] = {
        {"missing folder", {wide(folder.file("nowhere/p.plt")), u"", false, nullptr}, "cannot create"},
        {"a folder", {wide(folder.file("dir")), u"", false, nullptr}, "is a folder"},
        {"ends in a separator", {wide(folder.file("dir/")), u"", false, nullptr}, "names no file"},
        {"plot to file without a name", {u"", u"", true, nullptr}, "no plot file name"},
        {"nothing configured", {u"", u"", false, nullptr}, "no plot file, port or spooler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handler->clear_records();
        use(c.setup);
        // After begin fails, write takes 0 and end fails, and neither adds a second report.
        EXPECT_FALSE(io->begin_document(nullptr));
        EXPECT_FALSE(io->is_ready());
        EXPECT_EQ(io->write("x", 1), 0);
        EXPECT_FALSE(io->end_document());
        ASSERT_EQ(reports(), 1);
        EXPECT_NE(last_report().find(c.report_part), std::string::npos) << last_report();
        // get_last_error holds the same text as the newest report.
        EXPECT_EQ(io->get_last_error(), last_report());
    }
    // None of the cases created a file; only the folder made above is listed.
    EXPECT_EQ(folder.listing(), "dir");
}

TEST_F(DevbasePlotterIO, NoDefinitionNoDocument)
{
    // With no definition set, begin_document fails and says why.
    EXPECT_FALSE(io->begin_document(nullptr));
    EXPECT_NE(io->get_last_error().find("no plotter definition"), std::string::npos);
}

TEST_F(DevbasePlotterIO, WritesWithoutAUsableDocumentOrDataTakeNothing)
{
    EXPECT_EQ(io->write("abc", 3), 0);  // no document
    use({wide(folder.file("w.plt")), u"", false, nullptr});
    ASSERT_TRUE(io->begin_document(nullptr));
    // Negative and zero lengths take nothing. Only the null data pointer fails the document.
    EXPECT_EQ(io->write("abc", -1), 0);
    EXPECT_EQ(io->write("abc", 0), 0);
    EXPECT_TRUE(io->is_ready());  // an empty write is no failure
    EXPECT_EQ(io->write(nullptr, 3), 0);
    EXPECT_FALSE(io->is_ready());
    EXPECT_FALSE(io->end_document());
    // After the first end_document nothing is open, so a second call also returns false.
    EXPECT_FALSE(io->end_document());  // nothing open any more
}

TEST_F(DevbasePlotterIO, NewDocumentAbandonsAnOpenOne)
{
    const std::string target = folder.file("twice.plt");
    write_file(target, "earlier");
    use({wide(target), u"", false, nullptr});
    ASSERT_TRUE(io->begin_document(nullptr));
    ASSERT_TRUE(write_text("lost"));
    // A second begin drops the open document: "lost" never reaches the target, and the earlier
    // file stays until "kept" ends.
    ASSERT_TRUE(io->begin_document(nullptr));
    EXPECT_EQ(read_file(target), "earlier");
    ASSERT_TRUE(write_text("kept"));
    EXPECT_TRUE(io->end_document());
    EXPECT_EQ(read_file(target), "kept");
    EXPECT_EQ(folder.listing(), "twice.plt");
}

TEST_F(DevbasePlotterIO, DestroyingTheOutputWithAnOpenDocumentKeepsTheEarlierFile)
{
    const std::string target = folder.file("left.plt");
    write_file(target, "earlier");
    use({wide(target), u"", false, nullptr});
    ASSERT_TRUE(io->begin_document(nullptr));
    ASSERT_TRUE(write_text("half a page"));
    // Assigning null releases the fixture's reference, the only one shown, so the output is
    // destroyed with a document still open.
    io = static_cast<KT_Plotter_IO*>(nullptr);
    EXPECT_EQ(read_file(target), "earlier");
    EXPECT_EQ(folder.listing(), "left.plt");
}

TEST_F(DevbasePlotterIO, ConsecutiveDocumentsEachReplaceThePlotFile)
{
    const std::string target = folder.file("pages.plt");
    use({wide(target), u"", false, nullptr});
    EXPECT_TRUE(plot({"page one"}));
    EXPECT_TRUE(plot({"page two"}));
    EXPECT_EQ(read_file(target), "page two");
    EXPECT_EQ(io->get_completed_documents(), 2);
}

// ---- device paths -----------------------------------------------------------------------

TEST_F(DevbasePlotterIO, DevNullTakesEverything)
{
    use({u"", u"/dev/null", false, nullptr});
    // 100000 + 1 = 100001 bytes, all taken by /dev/null.
    EXPECT_TRUE(plot({std::string(100000, 'x'), "y"}));
    EXPECT_EQ(io->get_output_kind(), KT_Plotter_IO::Output_Kind::device);
    EXPECT_EQ(io->get_output_path(), "/dev/null");
    EXPECT_EQ(io->get_bytes_written(), 100001);
}

TEST_F(DevbasePlotterIO, FifoWithAReaderGetsTheData)
{
    const std::string fifo = folder.file("printer.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // The reader reads until read returns 0, which happens once the writer side closes. It is
    // joined only after end_document.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    });
    use({u"", wide(fifo), false, nullptr});
    // The reader may not have opened its end yet: the open is retried until it has.
    bool opened = false;
    // Up to 500 tries 10 ms apart, about five seconds, for the reader thread to open its end.
    for (int attempt = 0; attempt < 500 && !opened; ++attempt) {
        opened = io->begin_document(nullptr);
        if (!opened)
            ::usleep(10000);
    }
    ASSERT_TRUE(opened);
    // The write can only finish while the reader thread drains the pipe.
    const std::string big(200000, 'z');  // more than a pipe holds
    EXPECT_TRUE(write_text(big));
    EXPECT_TRUE(write_text("end"));
    EXPECT_TRUE(io->end_document());
    reader.join();
    EXPECT_EQ(received, big + "end");
}

TEST_F(DevbasePlotterIO, FifoWithoutAReaderIsAnErrorNotAWait)
{
    const std::string fifo = folder.file("nobody.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    use({u"", wide(fifo), false, nullptr});
    // begin_document fails with a report instead of blocking in open.
    EXPECT_FALSE(io->begin_document(nullptr));
    EXPECT_NE(io->get_last_error().find("nothing reads"), std::string::npos) << io->get_last_error();
}

TEST_F(DevbasePlotterIO, FifoNamedAsPlotFileIsWrittenInPlace)
{
    const std::string fifo = folder.file("named.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    use({wide(fifo), u"", false, nullptr});
    EXPECT_FALSE(io->begin_document(nullptr));  // no reader: same as the device path
    EXPECT_EQ(io->get_output_kind(), KT_Plotter_IO::Output_Kind::device);
}

TEST_F(DevbasePlotterIO, MissingDeviceIsAnError)
{
    use({u"", wide(folder.file("no-such-device")), false, nullptr});
    EXPECT_FALSE(io->begin_document(nullptr));
    EXPECT_NE(io->get_last_error().find("No such file"), std::string::npos) << io->get_last_error();
    EXPECT_EQ(folder.listing(), "");  // a device path is never created
}

// A port that names a regular file is treated as a plot file, so a shorter new plot leaves no tail
// of the old one.
TEST_F(DevbasePlotterIO, PortNamingARegularFileReplacesItWhole)
{
    const std::string target = folder.file("port.prn");
    write_file(target, "a long earlier plot");
    use({u"", wide(target), false, nullptr});
    EXPECT_TRUE(plot({"new"}));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(io->get_output_kind(), KT_Plotter_IO::Output_Kind::plot_file);
}

TEST_F(DevbasePlotterIO, FailedWriteToADeviceIsReportedOnce)
{
    use({u"", u"/dev/full", false, nullptr});
    // The check follows use, but nothing is opened before begin_document, so skipping here touches
    // nothing.
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(io->begin_document(nullptr));
    // Each write to /dev/full fails and takes 0, yet only one report is filed for the document.
    EXPECT_EQ(io->write("abc", 3), 0);
    EXPECT_EQ(io->write("abc", 3), 0);
    EXPECT_FALSE(io->end_document());
    EXPECT_EQ(reports(), 1);
    EXPECT_NE(last_report().find("No space left on device"), std::string::npos) << last_report();
}

// ---- spooler commands -------------------------------------------------------------------

std::u16string spooler(const std::string& arguments)
{
    // A leading '|' makes the port a spooler command: KV_SPOOL_SINK is the program and the rest
    // are its arguments.
    return wide(std::string("|") + KV_SPOOL_SINK + " " + arguments);
}

TEST_F(DevbasePlotterIO, SpoolerGetsTheDataOnItsInput)
{
    // The output path contains a blank, so it is quoted to stay one argument. Arguments[0] is the
    // program and [1] is this path.
    const std::string out = folder.file("spooled file.bin");  // a blank inside a quoted argument
    use({u"", spooler("\"" + out + "\""), false, nullptr});
    const std::string big(300000, 'q');
    // 300000 bytes plus the head and the tail reach the sink's input unchanged.
    EXPECT_TRUE(plot({"head-", big, "-tail"}));
    EXPECT_EQ(read_file(out), "head-" + big + "-tail");
    EXPECT_EQ(io->get_output_kind(), KT_Plotter_IO::Output_Kind::spooler);
    EXPECT_EQ(io->get_output_path(), KV_SPOOL_SINK);
    ASSERT_EQ(io->get_spooler_arguments().size(), 2u);
    EXPECT_EQ(io->get_spooler_arguments()[1], out);
}

TEST_F(DevbasePlotterIO, TeeAsSpooler)
{
    if (!file_exists("/usr/bin/tee"))
        GTEST_SKIP() << "no /usr/bin/tee";
    const std::string out = folder.file("tee.out");
    use({u"", wide("|/usr/bin/tee " + out), false, nullptr});
    EXPECT_TRUE(plot({"through tee"}));
    EXPECT_EQ(read_file(out), "through tee");
}

TEST_F(DevbasePlotterIO, SpoolerExitStatusDecidesTheDocument)
{
    const std::string out = folder.file("s.bin");
    // The sink writes the data to out and then exits with status 3. The data arrives, but the
    // non-zero status fails the document.
    use({u"", spooler(out + " --exit 3"), false, nullptr});
    EXPECT_FALSE(plot({"data"}));
    EXPECT_EQ(read_file(out), "data");
    EXPECT_NE(io->get_last_error().find("ended with status 3"), std::string::npos) << io->get_last_error();
    EXPECT_EQ(reports(), 1);
}

TEST_F(DevbasePlotterIO, SpoolerThatStopsReadingFailsTheDocumentWithoutSigpipe)
{
    const std::string out = folder.file("s.bin");
    use({u"", spooler(out + " --stop-after 10"), false, nullptr});
    ASSERT_TRUE(io->begin_document(nullptr));
    // 1 << 20 is 1048576 bytes, far more than the sink reads before it stops after 10.
    const std::string big(1 << 20, 'p');  // far more than the pipe holds
    std::int32_t taken = io->write(big.data(), static_cast<std::int32_t>(big.size()));
    EXPECT_LT(taken, static_cast<std::int32_t>(big.size()));
    EXPECT_FALSE(io->is_ready());
    EXPECT_FALSE(io->end_document());
    EXPECT_NE(io->get_last_error().find("stopped reading"), std::string::npos) << io->get_last_error();
    // SIGPIPE was neither delivered nor left pending.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(DevbasePlotterIO, SpoolerProgramThatCannotStartIsAnError)
{
    // The program path does not exist, so the spooler cannot start and begin_document fails.
    use({u"", wide('|' + folder.file("no-such-program") + " arg"), false, nullptr});
    EXPECT_FALSE(io->begin_document(nullptr));
    EXPECT_NE(io->get_last_error().find("cannot start the spooler"), std::string::npos) << io->get_last_error();
}

TEST_F(DevbasePlotterIO, SpoolerCommandIsNeverGivenToAShell)
{
    // Shell syntax reaches the program as plain arguments: nothing is redirected or run.
    const std::string out = folder.file("plain.bin");
    const std::string trap = folder.file("trap");
    // The command is split into plain arguments: [0] is the program, [1] is out, [2] is ";", and
    // so on. No shell sees it.
    use({u"", spooler(out + " ; touch " + trap + " > " + trap), false, nullptr});
    ASSERT_TRUE(io->begin_document(nullptr));
    write_text("x");
    EXPECT_FALSE(io->end_document());  // the sink refuses the unknown arguments
    EXPECT_FALSE(file_exists(trap));
    ASSERT_GE(io->get_spooler_arguments().size(), 3u);
    EXPECT_EQ(io->get_spooler_arguments()[2], ";");
}

TEST_F(DevbasePlotterIO, SpoolerFaultSwitchesWorkLikeForFiles)
{
    const std::string out = folder.file("f.bin");
    use({u"", spooler(out), false, nullptr});
    ASSERT_TRUE(io->begin_document(nullptr));
    // The first write after arming fails with EIO. The report carries the system's text for that
    // error.
    KT_Plotter_IO::fault_failed_write(1, EIO);
    EXPECT_EQ(io->write("abc", 3), 0);
    EXPECT_FALSE(io->end_document());
    EXPECT_NE(io->get_last_error().find("Input/output error"), std::string::npos) << io->get_last_error();
}

TEST(DevbaseSpoolerCommand, SplittingFollowsQuotesAndBlanksOnly)
{
    struct Case {
        const char* command;
        bool ok;
        std::vector<std::string> arguments;
    };
    // Blanks and tabs separate arguments. Quotes group text and join it to neighbouring text. An
    // empty quoted argument is kept. $, backquotes and * stay literal. An open quote, an empty
    // command or an empty program name fails.
    const Case cases[] = {
        {"/usr/bin/lpr -P plotter", true, {"/usr/bin/lpr", "-P", "plotter"}},
        {"  lpr\t-o  raw  ", true, {"lpr", "-o", "raw"}},
        {"tee \"a b\" 'c d'", true, {"tee", "a b", "c d"}},
        {"tee x\"y z\"w", true, {"tee", "xy zw"}},
        {"tee ''", true, {"tee", ""}},
        {"tee $HOME `id` *", true, {"tee", "$HOME", "`id`", "*"}},
        {"tee \"open", false, {}},
        {"", false, {}},
        {"   ", false, {}},
        {"\"\" arg", false, {}},
    };
    for (const Case& c : cases) {
        // "stale" is in the list beforehand to show that split_command replaces the list on
        // success and leaves it empty on failure.
        std::vector<std::string> arguments{"stale"};
        EXPECT_EQ(KT_Plotter_IO::split_command(c.command, arguments), c.ok) << c.command;
        EXPECT_EQ(arguments, c.arguments) << c.command;
    }
}

TEST(DevbaseSpoolerCommand, JoinedArgumentsSplitBackUnchanged)
{
    // join_command quotes arguments so that split_command returns exactly the same list, even with
    // quotes, tabs, blanks and empty strings.
    const std::vector<std::vector<std::string>> lists = {
        {"/usr/bin/lpr", "-P", "plotter"},
        {"/usr/bin/lpr", "-P", "plot ter", "-o", "media=A0"},
        {"tee", "it's", "a \"b\"", "", "tab\there", "$HOME", "'", "\"", "'\"'"},
    };
    for (const std::vector<std::string>& arguments : lists) {
        const std::string command = KT_Plotter_IO::join_command(arguments);
        std::vector<std::string> back;
        EXPECT_TRUE(KT_Plotter_IO::split_command(command, back)) << command;
        EXPECT_EQ(back, arguments) << command;
    }
    // Arguments that need no quoting are joined with single blanks and nothing else.
    EXPECT_EQ(KT_Plotter_IO::join_command({"/usr/bin/lpr", "-P", "plotter"}), "/usr/bin/lpr -P plotter");
}

// ---- the factory ------------------------------------------------------------------------

TEST(DevbasePlotterIOFactory, CreatorMakesAnOutputHoldingTheErrorHandler)
{
    KT_Std_Plotter_Class_Factory factory;
    KT_Smart_Pointer<KT_Error_Handler> handler(new KT_Error_Handler());
    // The factory returns a plain pointer the caller owns, so it is deleted below. The device in
    // the plot-path test instead keeps it in a smart pointer.
    KT_Plotter_IO* io = factory.KD_Create_Plotter_IO(handler);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->get_error_handler().get(), handler.get());
    EXPECT_EQ(io->get_definition(), nullptr);
    EXPECT_FALSE(io->is_document_open());
    delete io;

    // With the host allocator set to fail, the factory returns nullptr. Passing 0 switches the
    // failure off again for later tests.
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_EQ(factory.KD_Create_Plotter_IO(handler), nullptr);
    KT_Host_Allocator::fail_allocation(0);
}

}  // namespace
