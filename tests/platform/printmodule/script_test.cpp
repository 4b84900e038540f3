// The module's test scripting: scripted failures of the n-th call, the environment
// variables, the record dump and the refusal text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "module_harness.h"

namespace pm_test {
namespace {

// Fixture for the scripting hooks. TearDown undoes environment variables and scripts, so a
// scripted failure set in one test cannot fire in the next.
class PrintModuleScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(module().handle, nullptr);
        reset_module();
    }
    void TearDown() override
    {
        // The environment is cleared before script_reset, because the reset reads the variables
        // again, as the environment tests rely on.
        clear_script_environment();
        module().script_reset();
    }
};

// Parses a JSON-lines file one line at a time. A missing file yields an empty vector, because
// getline fails at once. A malformed line throws from parse and fails the test.
std::vector<nlohmann::json> read_lines(const std::string& path)
{
    std::vector<nlohmann::json> lines;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST_F(PrintModuleScript, TheNthBandOutFailsWithTheScriptedCode)
{
    // The process id in the name keeps concurrent runs apart. Removing the file first keeps stale
    // lines out of the line count.
    const std::string path = ::testing::TempDir() + "pnk204_scripted_" + std::to_string(getpid()) + ".jsonl";
    std::remove(path.c_str());
    ASSERT_EQ(module().set_dump_path(path.c_str()), 0);
    // Only the second BandOut call is scripted to fail.
    ASSERT_EQ(module().fail_call(kBandOutName, 2, kPrintModuleMemoryWriteFailed), 0);
    JobRecords records(kMatteColor360, 7, 6);
    const Page page = random_page(7, 6, 11);
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    ASSERT_EQ(module().init_page(job, &records.color), 0);

    // The buffer holds two rows of 7 pixels at 4 bytes each, 56 bytes. One memcpy takes rows y and
    // y + 1, because the page rows lie back to back with stride 28.
    std::vector<std::uint8_t> band(7 * 4 * 2);
    auto send = [&](std::int32_t y) {
        std::memcpy(band.data(), page.row(y), band.size());
        BandRect source{0, 0, 7, 2};
        // The destination covers rows y to y + 2, so each band places exactly two rows on the
        // page.
        BandRect destination{0, y, 7, y + 2};
        BandBitmap bitmap{28, band.data()};
        BandReserved reserved{};
        return module().band_out(job, &source, &bitmap, 0, &destination, &reserved);
    };
    EXPECT_EQ(send(0), 0);
    const std::size_t before = sink().bytes.size();
    EXPECT_EQ(send(2), kPrintModuleMemoryWriteFailed);
    EXPECT_EQ(sink().bytes.size(), before) << "a scripted failure delivers nothing";
    EXPECT_EQ(std::string(module().last_refusal()), "scripted failure");
    // The failed call still counts as call 2.
    EXPECT_EQ(module().call_count(kBandOutName), 2);
    // Only the n-th call fails, and the failed band was not taken.
    EXPECT_EQ(send(2), 0);
    EXPECT_EQ(send(4), 0);
    EXPECT_EQ(module().call_count(kBandOutName), 4);
    ASSERT_EQ(module().terminate_page(job), 0);
    ASSERT_EQ(module().destroy_job(job), 0);
    const Decoded d = decode(sink().bytes);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.rows.size(), 6u);
    EXPECT_EQ(d.rows[5][0], page.row(5)[0]);

    const auto lines = read_lines(path);
    // The dump has 8 lines: InitJob, InitPage, four BandOut calls (one failed), TerminatePage and
    // DestroyJob.
    ASSERT_EQ(lines.size(), 8u);
    const auto& failed = lines[3];  // InitJob, InitPage, band 1, band 2 (scripted)
    EXPECT_EQ(failed["answer"], kPrintModuleMemoryWriteFailed);
    EXPECT_EQ(failed["reason"], "scripted failure");
    EXPECT_EQ(failed["bytes"], 0);
    EXPECT_GT(lines[2]["bytes"].get<int>(), 0);
    std::remove(path.c_str());
}

TEST_F(PrintModuleScript, AScriptedInitJobFailureWritesNoHandle)
{
    ASSERT_EQ(module().fail_call(kInitJobName, 1, kPrintModuleBadHandle), 0);
    JobRecords records;
    std::int32_t job = -3;
    EXPECT_EQ(module().init_job(&job, &records.setup, &records.modules), kPrintModuleBadHandle);
    // A failed InitJob leaves the caller's -3 untouched, and nothing reaches the sink.
    EXPECT_EQ(job, -3);
    EXPECT_TRUE(sink().bytes.empty());
    // The second InitJob is call 2, which is not scripted.
    EXPECT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    // No page began: refused, and the job ends.
    EXPECT_EQ(module().destroy_job(job), kPrintModuleProcedureViolation);
}

TEST_F(PrintModuleScript, UnknownEntryPointsAreRejected)
{
    // An unknown name, a call number of 0 and a null name are each refused with -1. call_count
    // gives -1 for an unknown name and 0 for a known but uncalled one.
    EXPECT_EQ(module().fail_call("EndJob", 1, -2), -1);
    EXPECT_EQ(module().fail_call(kInitJobName, 0, -2), -1);
    EXPECT_EQ(module().fail_call(nullptr, 1, -2), -1);
    EXPECT_EQ(module().call_count("EndJob"), -1);
    EXPECT_EQ(module().call_count(kInitPageName), 0);
}

TEST_F(PrintModuleScript, EnvironmentScriptsAProcessThatCannotCallTheHooks)
{
    // The list holds one well-formed entry and two malformed ones. The job must still run, with
    // only the InitPage entry taking effect.
    setenv(kPnkFailEnv, "InitPage:1:-10,bogus,BandOut:x:1", 1);
    setenv(kPnkPieceEnv, "3", 1);
    // The variables take effect only through script_reset.
    module().script_reset();
    JobRecords records;
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    // Only the first InitPage fails. The second is accepted.
    EXPECT_EQ(module().init_page(job, &records.color), kPrintModuleUnknownError);
    EXPECT_EQ(module().init_page(job, &records.color), 0);
    EXPECT_EQ(sink().largest_piece, 3);
    EXPECT_EQ(module().terminate_page(job), 0);
    EXPECT_EQ(module().destroy_job(job), 0);
}

// In silent mode, calls are checked and answered as usual, but no bytes reach the sink.
TEST_F(PrintModuleScript, ASilentModuleChecksAndAnswersButDeliversNothing)
{
    JobRecords records;
    for (const bool by_environment : {false, true}) {
        SCOPED_TRACE(by_environment ? "environment" : "hook");
        sink().clear();
        if (by_environment) {
            setenv(kPnkSilentEnv, "1", 1);
            module().script_reset();
        } else {
            module().set_silent(1);
        }
        std::int32_t job = 0;
        ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
        ASSERT_EQ(module().init_page(job, &records.color), 0);
        ASSERT_EQ(send_page(job, random_page(7, 5, 16)), 0);
        // A second InitPage during an open page is still refused, which shows that checks run
        // while silent.
        EXPECT_EQ(module().init_page(job, &records.color), kPrintModuleProcedureViolation);
        ASSERT_EQ(module().terminate_page(job), 0);
        ASSERT_EQ(module().destroy_job(job), 0);
        EXPECT_EQ(sink().calls, 0);
        EXPECT_TRUE(sink().bytes.empty());
        // Undoing both kinds of silence before the next round keeps the hook round and the
        // environment round independent, and lets the final job deliver.
        unsetenv(kPnkSilentEnv);
        module().script_reset();
    }
    // Delivering again after a reset.
    run_job(records, random_page(7, 5, 16));
    EXPECT_TRUE(decode(sink().bytes).ok);
}

TEST_F(PrintModuleScript, ResetForgetsTheScript)
{
    ASSERT_EQ(module().fail_call(kInitJobName, 1, -15), 0);
    // The reset also zeroes the call counters, since InitJob counts 1 afterwards.
    module().script_reset();
    JobRecords records;
    std::int32_t job = 0;
    EXPECT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    EXPECT_EQ(module().destroy_job(job), kPrintModuleProcedureViolation);  // no page began
    EXPECT_EQ(module().call_count(kInitJobName), 1);
}

TEST_F(PrintModuleScript, RefusalsSayWhy)
{
    JobRecords records;
    records.setup.version = 7;
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), kPrintModuleProcedureViolation);
    // The refusal text names the field, its value and the expected value.
    EXPECT_EQ(std::string(module().last_refusal()), "JobSetupRecord.version is 7, expected 8");
    records.setup.version = 8;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    // A successful call clears the previous refusal text.
    EXPECT_EQ(std::string(module().last_refusal()), "");
    EXPECT_EQ(module().destroy_job(job), kPrintModuleProcedureViolation);
}

TEST_F(PrintModuleScript, DumpHoldsEveryCallWithItsRecords)
{
    const std::string path = ::testing::TempDir() + "pnk204_dump_" + std::to_string(getpid()) + ".jsonl";
    std::remove(path.c_str());
    ASSERT_EQ(module().set_dump_path(path.c_str()), 0);
    JobRecords records(kPhotoMono360, 5, 3);
    records.make_grey();
    records.make_color10();
    run_job(records, random_page(5, 3, 12));
    // nullptr turns dumping off before the file is read.
    module().set_dump_path(nullptr);

    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 6u);  // InitJob, InitPage, two bands, TerminatePage, DestroyJob
    const auto& init = lines[0];
    EXPECT_EQ(init["call"], "InitJob");
    EXPECT_EQ(init["answer"], 0);
    EXPECT_EQ(init["setup"]["media_code"], 0x16b);
    EXPECT_EQ(init["setup"]["mode_col7"], 1440);
    EXPECT_EQ(init["setup"]["image_width"], 5);
    EXPECT_EQ(init["setup"]["module_path"], records.module_path);
    EXPECT_EQ(init["quality"]["feed_offset"], 0xFFFB);
    EXPECT_EQ(init["quality"]["suction_percent"], 84);
    EXPECT_EQ(init["identity"]["user_name"], "J\xC3\xB6rg");  // code page 1252 as UTF-8
    EXPECT_EQ(init["identity"]["job_name"], "Plan-A.dwg");
    EXPECT_EQ(init["identity"]["os_text"], "WinNT.6.1");
    EXPECT_EQ(init["modules"]["module_path_list"][0], records.folder + "Z_PSV3KA.DLL");
    const int job = init["job"];
    EXPECT_EQ(lines[1]["call"], "InitPage");
    EXPECT_EQ(lines[1]["color"]["color_value"], 7);
    EXPECT_EQ(lines[1]["color"]["mono_gamma"][3], 200);
    // Three rows go as a band of two, then a band of one, so the destinations are rows 0..2 and
    // 2..3.
    EXPECT_EQ(lines[2]["destination"], nlohmann::json::array({0, 0, 5, 2}));
    EXPECT_EQ(lines[3]["source"], nlohmann::json::array({0, 0, 5, 1}));
    EXPECT_EQ(lines[3]["destination"], nlohmann::json::array({0, 2, 5, 3}));
    EXPECT_EQ(lines[4]["call"], "TerminatePage");
    EXPECT_EQ(lines[4]["rows"],
              (nlohmann::json{{"from_bands", 3}, {"clipped", 0}, {"padded", 0}, {"height", 3}, {"match", true}}));
    EXPECT_EQ(lines[5]["call"], "DestroyJob");
    EXPECT_EQ(lines[5]["bytes"], 0);
    std::int64_t bytes = 0;
    for (const auto& line : lines) {
        if (line["call"] != "InitJob") {
            EXPECT_EQ(line["job"], job);
        }
        // Summing the per-call bytes must give the whole sink, so every delivered byte belongs to
        // exactly one call.
        bytes += line["bytes"].get<std::int64_t>();
    }
    EXPECT_EQ(bytes, static_cast<std::int64_t>(sink().bytes.size()));
    std::remove(path.c_str());
}

TEST_F(PrintModuleScript, DumpCountsRowsLeftOutAndPadded)
{
    struct Case {
        std::int32_t height, sent, from_bands, clipped, padded;
    };
    // The cases cover equal heights, 3 rows sent to a page of 8 (5 padded), and 6 rows sent to a
    // page of 3 (3 clipped).
    for (const Case& c : {Case{5, 5, 5, 0, 0}, Case{8, 3, 3, 0, 5}, Case{3, 6, 3, 3, 0}}) {
        SCOPED_TRACE(std::to_string(c.sent) + " rows to a page of " + std::to_string(c.height));
        const std::string path = ::testing::TempDir() + "pnk204_rows_" + std::to_string(getpid()) + ".jsonl";
        std::remove(path.c_str());
        ASSERT_EQ(module().set_dump_path(path.c_str()), 0);
        JobRecords records(kMatteColor360, 4, c.height);
        run_job(records, random_page(4, c.sent, 15));
        module().set_dump_path(nullptr);
        const auto lines = read_lines(path);
        ASSERT_GE(lines.size(), 2u);
        // TerminatePage is the last line but one, just before DestroyJob.
        const auto& terminate = lines[lines.size() - 2];
        ASSERT_EQ(terminate["call"], "TerminatePage");
        EXPECT_EQ(terminate["rows"]["from_bands"], c.from_bands);
        EXPECT_EQ(terminate["rows"]["clipped"], c.clipped);
        EXPECT_EQ(terminate["rows"]["padded"], c.padded);
        EXPECT_EQ(terminate["rows"]["height"], c.height);
        EXPECT_EQ(terminate["rows"]["match"], c.sent == c.height);
        std::remove(path.c_str());
    }
}

// The band file holds the driver's pixels as handed over: rows without the stride's padding,
// only of accepted bands, also in grey output where the printer data holds other values.
TEST_F(PrintModuleScript, BandFileHoldsThePixelsAsHandedOver)
{
    const std::string path = ::testing::TempDir() + "pnk204_bands_" + std::to_string(getpid()) + ".raw";
    std::remove(path.c_str());
    ASSERT_EQ(module().set_band_path(path.c_str()), 0);
    JobRecords records(kPhotoMono360, 5, 3);
    records.make_grey();
    const Page page = random_page(5, 3, 21);
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    ASSERT_EQ(module().init_page(job, &records.color), 0);
    BandRect bad_source{0, 0, 5, 3};  // three rows: refused, not captured
    BandRect bad_destination{0, 0, 5, 3};
    // The stride is 5 * 4 = 20 with no padding, so the captured bytes can be compared with
    // page.pixels directly.
    BandBitmap bitmap{5 * 4, page.pixels.data()};
    BandReserved reserved{};
    EXPECT_EQ(module().band_out(job, &bad_source, &bitmap, 0, &bad_destination, &reserved),
              kPrintModuleProcedureViolation);
    ASSERT_EQ(send_page(job, page, 12), 0);
    ASSERT_EQ(module().terminate_page(job), 0);
    ASSERT_EQ(module().destroy_job(job), 0);
    module().set_band_path(nullptr);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> captured((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file matches the page byte for byte, although the printer data for this job is grey.
    EXPECT_EQ(captured, page.pixels);
    std::remove(path.c_str());
}

TEST_F(PrintModuleScript, DumpRecordsRefusedCallsAndTheirReason)
{
    const std::string path = ::testing::TempDir() + "pnk204_refused_" + std::to_string(getpid()) + ".jsonl";
    std::remove(path.c_str());
    // The dump path is set through the environment and takes effect at script_reset.
    setenv(kPnkDumpEnv, path.c_str(), 1);
    module().script_reset();
    JobRecords records;
    // 9 lies outside the 0..4 range named in the reason.
    records.quality.platen_gap = 9;
    std::int32_t job = 0;
    EXPECT_EQ(module().init_job(&job, &records.setup, &records.modules), kPrintModuleProcedureViolation);
    const auto lines = read_lines(path);
    // The refused InitJob is the only call, so the dump has one line.
    ASSERT_EQ(lines.size(), 1u);
    // -2 is the value InitJob returned above as kPrintModuleProcedureViolation.
    EXPECT_EQ(lines[0]["answer"], -2);
    EXPECT_EQ(lines[0]["quality"]["platen_gap"], 9);
    EXPECT_EQ(lines[0]["reason"], "platen_gap is 9, expected 0..4");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace pm_test
