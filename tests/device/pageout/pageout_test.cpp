// The page output end to end: bands, chunks, copies and their replay, cancellation, module
// failures and short writes, with the printer data decoded by libcups.
#include "pageout_fixture.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/page_output.h"
#include "device/raster_buffer.h"

namespace pageout_test {
namespace {

// The chunks of the first copy as the module's calls delivered them: InitJob and InitPage,
// then per row an empty chunk or a band's data, then TerminatePage and DestroyJob.
std::vector<std::int64_t> chunks_from_dump(const std::vector<nlohmann::json>& calls)
{
    std::vector<std::int64_t> chunks{0};
    for (const nlohmann::json& call : calls) {
        const std::string name = call["call"];
        const std::int64_t bytes = call["bytes"];
        if (name == "InitJob" || name == "InitPage") {
            chunks[0] += bytes;
        } else if (name == "BandOut") {
            // The row before the band (the first of a pair, or the row before a lone last
            // row's band) closed an empty chunk.
            chunks.push_back(0);
            chunks.push_back(bytes);
        } else if (name == "TerminatePage") {
            chunks.push_back(bytes);
        } else if (name == "DestroyJob") {
            chunks.back() += bytes;
        }
    }
    return chunks;
}

std::vector<nlohmann::json> calls_named(const std::vector<nlohmann::json>& calls, const std::string& name)
{
    std::vector<nlohmann::json> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [&name](const nlohmann::json& call) { return call["call"] == name; });
    return found;
}

std::int64_t total_bytes(const std::vector<nlohmann::json>& calls)
{
    std::int64_t sum = 0;
    for (const nlohmann::json& call : calls)
        sum += call["bytes"].get<std::int64_t>();
    return sum;
}

std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

constexpr int kWidth = 40;

// ---------------------------------------------------------------------------------------------
// A drawn page comes back pixel for pixel, in each colour system.
// ---------------------------------------------------------------------------------------------

struct ColorSystemCase {
    const char* entry;
    std::int32_t color_system;
};

class RoundTripTest : public PageOutTest, public ::testing::WithParamInterface<ColorSystemCase> {};

TEST_P(RoundTripTest, EveryPixelOfTheSentRowsArrives)
{
    const ColorSystemCase c = GetParam();
    configure(std::string(R"({"res_color_mem": ")") + c.entry + R"(", "resolution": 0})");
    prepare(kWidth, 5);
    ASSERT_EQ(device_->m_color_system, c.color_system);
    begin();
    draw_clear();

    // Expected printed colour {r, g, b} of raster pixel (x, row) for the rows that are sent.
    std::vector<std::array<int, 3>> expected(static_cast<std::size_t>(kWidth * 5));
    for (int row = 0; row <= 5; ++row) {
        for (int x = 0; x < kWidth + 9; ++x) {
            std::array<int, 3> rgb{};
            if (c.color_system == kColorSystemIndex8) {
                const auto index = static_cast<std::uint8_t>((x * 7 + row * 13) % 256);
                put8(x, row, index);
                const std::uint32_t word = device_->m_palette.get_entry(index);
                rgb = {int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), int(word & 0xFF)};
            } else if (c.color_system == kColorSystemRgb32) {
                std::uint32_t value = static_cast<std::uint32_t>(((x * 5 + row * 40) & 0xFF) | ((x * 3 & 0xFF) << 8)
                                                                 | ((row * 50 & 0xFF) << 16));
                if (x == 0)
                    value = 0;  // stored black and white are exchanged: prints white
                if (x == 1)
                    value = 0xFFFFFF;  // prints black
                put32(x, row, value);
                const std::uint32_t printed = SwapBlackWhite32(value);
                rgb = {int(printed & 0xFF), int((printed >> 8) & 0xFF), int((printed >> 16) & 0xFF)};
            } else {
                const bool black = (x + row) % 3 == 0;
                put1(x, row, black);
                rgb = black ? std::array<int, 3>{0, 0, 0} : std::array<int, 3>{255, 255, 255};
            }
            if (row < 5 && x < kWidth)
                expected[static_cast<std::size_t>(row * kWidth + x)] = rgb;
        }
    }
    const device_test::Thrown thrown = end();
    ASSERT_FALSE(thrown.threw) << narrow(thrown.detail) << script().last_refusal();

    DecodedPage page;
    ASSERT_TRUE(decode_stream(output(), page));
    ASSERT_GE(page.width, static_cast<unsigned>(kWidth));
    ASSERT_GT(page.height, 5u);
    const int paper = page.colors == 3 ? 255 : 0;
    for (int row = 0; row < 5; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            const std::array<int, 3>& want = expected[static_cast<std::size_t>(row * kWidth + x)];
            const std::uint8_t* got = page.pixel(static_cast<unsigned>(x), static_cast<unsigned>(row));
            if (page.colors == 3) {
                ASSERT_EQ(got[0], want[0]) << x << "," << row;
                ASSERT_EQ(got[1], want[1]) << x << "," << row;
                ASSERT_EQ(got[2], want[2]) << x << "," << row;
            } else {
                // Black ink: 255 minus the grey of the colour.
                ASSERT_EQ(page.colors, 1u);
                ASSERT_EQ(got[0], 255 - (30 * want[0] + 59 * want[1] + 11 * want[2]) / 100) << x << "," << row;
            }
        }
        // Columns past the band width are paper.
        EXPECT_EQ(page.pixel(kWidth, static_cast<unsigned>(row))[0], paper);
    }
    // Raster row 5 is not sent: below row 4 the page is paper.
    EXPECT_EQ(page.pixel(0, 5)[0], paper);
    EXPECT_EQ(page.pixel(3, 5)[0], paper);
}

INSTANTIATE_TEST_SUITE_P(ColorSystems, RoundTripTest,
                         ::testing::Values(ColorSystemCase{"Palette_Color", kColorSystemIndex8},
                                           ColorSystemCase{"True_Color", kColorSystemRgb32},
                                           ColorSystemCase{"Monochrome", kColorSystemBitonal}),
                         [](const ::testing::TestParamInfo<ColorSystemCase>& info) {
                             return std::string(info.param.entry);
                         });

// ---------------------------------------------------------------------------------------------
// Bands, chunks, copies
// ---------------------------------------------------------------------------------------------

TEST_F(PageOutTest, FiveRowsGoAsTwoBandsAndALoneRowAndThreeCopiesReplayTheFirst)
{
    set_copies(3);
    prepare(kWidth, 5);
    begin();
    draw_clear();
    put8(3, 0, 17);
    put8(5, 4, 200);
    script().set_piece_size(7);  // several callbacks per call: a chunk adds its pieces up
    const device_test::Thrown thrown = end();
    ASSERT_FALSE(thrown.threw) << narrow(thrown.detail);

    const std::vector<nlohmann::json> calls = dump();
    const std::vector<nlohmann::json> bands = calls_named(calls, "BandOut");
    ASSERT_EQ(bands.size(), 3u);
    const std::vector<std::vector<int>> sources = {{0, 0, kWidth, 2}, {0, 0, kWidth, 2}, {0, 0, kWidth, 1}};
    const std::vector<std::vector<int>> destinations = {{0, 0, kWidth, 2}, {0, 2, kWidth, 4}, {0, 4, kWidth, 5}};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        EXPECT_EQ(bands[i]["source"].get<std::vector<int>>(), sources[i]);
        EXPECT_EQ(bands[i]["destination"].get<std::vector<int>>(), destinations[i]);
        EXPECT_EQ(bands[i]["stride"].get<int>(), kWidth * 4);
    }
    EXPECT_EQ(calls_named(calls, "TerminatePage").size(), 1u);
    EXPECT_EQ(calls_named(calls, "DestroyJob").size(), 1u);
    // Chunk 0 (InitJob, InitPage), then empty, band, empty, band, empty, the lone row, and the
    // last one (TerminatePage, DestroyJob).
    EXPECT_EQ(chunks_from_dump(calls).size(), 8u);

    const auto first = static_cast<std::size_t>(total_bytes(calls));
    const std::string data = output();
    ASSERT_EQ(data.size(), first * 3);
    const std::string copy1 = data.substr(0, first);
    EXPECT_EQ(copy1.substr(0, 4), "RaS2");
    EXPECT_EQ(data.substr(first, first), copy1);
    EXPECT_EQ(data.substr(2 * first), copy1);
    // The copy file stays in the current folder, holding the first copy.
    ASSERT_TRUE(exists(path("zanto.cpy")));
    EXPECT_EQ(read_file(path("zanto.cpy")), copy1);
    DecodedPage page;
    ASSERT_TRUE(decode_stream(data.substr(2 * first), page));
    EXPECT_EQ(device_->m_copies, 3);
    // Every exit leaves the page closed.
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
    EXPECT_EQ(device_->m_plot_status, nullptr);
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
}

TEST_F(PageOutTest, OneCopyMakesNoCopyFile)
{
    prepare(kWidth, 4);
    begin();
    draw_clear();
    ASSERT_FALSE(end().threw);
    EXPECT_FALSE(exists(path("zanto.cpy")));
    const std::vector<nlohmann::json> calls = dump();
    EXPECT_EQ(static_cast<std::int64_t>(output().size()), total_bytes(calls));
    EXPECT_EQ(calls_named(calls, "BandOut").size(), 2u);
}

TEST_F(PageOutTest, BorderlessRollSendsOneRowLessWithTheSourceOption)
{
    configure(R"json({"media_source": "P2", "media_size": "A2_Roll_Borderless_Landscape_(594.0_x_422.0_MM)",
                  "res_color_mem": "Palette_Color", "resolution": 0})json");
    prepare(kWidth, 100);
    begin();
    draw_clear();
    ASSERT_EQ(device_->m_media_source, 2);
    const device_test::Thrown thrown = end();
    ASSERT_FALSE(thrown.threw) << narrow(thrown.detail) << script().last_refusal();
    EXPECT_EQ(device_->m_max_y, 99);

    const std::vector<nlohmann::json> calls = dump();
    const std::vector<nlohmann::json> bands = calls_named(calls, "BandOut");
    ASSERT_EQ(bands.size(), 50u);
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(bands[static_cast<std::size_t>(i)]["destination"].get<std::vector<int>>(),
                  (std::vector<int>{0, 2 * i, kWidth, 2 * i + 2}));
    EXPECT_EQ(bands[49]["source"].get<std::vector<int>>(), (std::vector<int>{0, 0, kWidth, 1}));
    EXPECT_EQ(bands[49]["destination"].get<std::vector<int>>(), (std::vector<int>{0, 98, kWidth, 99}));
    EXPECT_FALSE(calls_named(calls, "InitJob").at(0)["setup"]["source_option"].is_null());
}

TEST_F(PageOutTest, APlotFileNamePrintsOnceWithoutCopyFile)
{
    set_copies(3);
    set_plot_file_name(kvwin::from_utf8(path("page1.plt")));
    prepare(kWidth, 5);
    begin();
    draw_clear();
    ASSERT_FALSE(end().threw);
    EXPECT_EQ(device_->m_copies, 1);
    EXPECT_EQ(static_cast<std::int64_t>(output().size()), total_bytes(dump()));
    EXPECT_FALSE(exists(path("zanto.cpy")));
}

TEST_F(PageOutTest, ACopyFileThatCannotBeMadeGivesOneCopy)
{
    set_copies(3);
    // A folder in the copy file's place: the file cannot be created.
    std::filesystem::create_directory(path("zanto.cpy"));
    prepare(kWidth, 5);
    begin();
    draw_clear();
    ASSERT_FALSE(end().threw);
    EXPECT_EQ(device_->m_copies, 1);
    EXPECT_EQ(static_cast<std::int64_t>(output().size()), total_bytes(dump()));
}

TEST_F(PageOutTest, TheCopyFileIsNotWrittenThroughASymbolicLink)
{
    set_copies(2);
    const std::string target = path("elsewhere.txt");
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, path("zanto.cpy"));
    prepare(kWidth, 5);
    begin();
    draw_clear();
    ASSERT_FALSE(end().threw);
    EXPECT_EQ(read_file(target), "keep");
    EXPECT_EQ(device_->m_copies, 1);
    EXPECT_EQ(static_cast<std::int64_t>(output().size()), total_bytes(dump()));
}

TEST_F(PageOutTest, AModuleThatDeliversNothingReplaysEmptyChunks)
{
    set_copies(2);
    script().set_silent(1);
    prepare(kWidth, 5);
    begin();
    draw_clear();
    ASSERT_FALSE(end().threw);
    EXPECT_EQ(device_->m_plotter_io->get_bytes_written(), 0);
    EXPECT_EQ(read_file(path("zanto.cpy")).size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Cancellation
// ---------------------------------------------------------------------------------------------

TEST_F(PageOutTest, CancelledBeforeTheJobSendsNothingAndEndsTheDocument)
{
    set_copies(3);
    prepare(kWidth, 5);
    begin();
    draw_clear();
    status_->cancel_after_queries(1);
    ASSERT_FALSE(end().threw);
    EXPECT_TRUE(dump().empty());
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
    EXPECT_EQ(device_->m_plotter_io->get_bytes_written(), 0);
    EXPECT_EQ(device_->m_plot_status, nullptr);
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
    EXPECT_FALSE(exists(output_path_));
}

TEST_F(PageOutTest, CancelledDuringTheFirstPassEndsTheJobWithoutReplay)
{
    set_copies(3);
    prepare(kWidth, 20);
    begin();
    draw_clear();
    status_->cancel_after_queries(12);  // query 1 before the job, then one per row: row 10
    ASSERT_FALSE(end().threw);
    EXPECT_EQ(device_->m_copies, 1);
    const std::vector<nlohmann::json> calls = dump();
    EXPECT_EQ(calls_named(calls, "BandOut").size(), 5u);  // rows 0..9
    EXPECT_EQ(calls_named(calls, "TerminatePage").size(), 1u);
    EXPECT_EQ(calls_named(calls, "DestroyJob").size(), 1u);
    EXPECT_EQ(device_->m_plotter_io->get_bytes_written(), total_bytes(calls));
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
    EXPECT_FALSE(snapshot_spool_window().exists);
}

TEST_F(PageOutTest, CancelledDuringTheReplaySendsTheLastChunkOnceMore)
{
    set_copies(3);
    prepare(kWidth, 5);
    begin();
    draw_clear();
    put8(1, 1, 9);
    // Queries: 1 before the job, 5 rows, then one per replayed chunk: chunk 3 of copy 2.
    status_->cancel_after_queries(1 + 5 + 4);
    ASSERT_FALSE(end().threw);

    const std::vector<nlohmann::json> calls = dump();
    const std::vector<std::int64_t> chunks = chunks_from_dump(calls);
    ASSERT_EQ(chunks.size(), 8u);
    const std::int64_t first = total_bytes(calls);
    // Copy 1, chunks 0..2 of copy 2, then the end of the page; the plot file of a cancelled
    // plot is not put in place, so the count is what the device wrote.
    EXPECT_EQ(device_->m_plotter_io->get_bytes_written(), first + chunks[0] + chunks[1] + chunks[2] + chunks.back());
    EXPECT_EQ(static_cast<std::int64_t>(read_file(path("zanto.cpy")).size()), first);
    EXPECT_FALSE(snapshot_spool_window().exists);
}

TEST_F(PageOutTest, AReplayThatCannotReadAChunkIsAnErrorAndSendsNothingOfIt)
{
    set_copies(2);
    prepare(kWidth, 5);
    begin();
    draw_clear();
    put8(2, 2, 30);
    std::int64_t kept = -1;
    // At the first chunk of copy 2 the copy file loses all but chunk 0 and a few bytes.
    status_->on_query = [this, &kept](unsigned long n) {
        if (n != 1 + 5 + 1)
            return;
        const std::vector<std::int64_t> chunks = chunks_from_dump(dump());
        kept = chunks[0];
        std::filesystem::resize_file(path("zanto.cpy"), static_cast<std::uintmax_t>(kept + 3));
    };
    const device_test::Thrown thrown = end();
    ASSERT_GE(kept, 0);
    // A short copy is never passed off as a printed one.
    ASSERT_TRUE(thrown.host_exception);
    EXPECT_EQ(thrown.message_id, 104);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::end_picture");
    EXPECT_EQ(thrown.detail, kCopyFileUnreadableText);
    // Copy 1, then chunk 0 and the empty chunk 1 of copy 2; the cut chunk 2 is not sent.
    EXPECT_EQ(device_->m_plotter_io->get_bytes_written(), total_bytes(dump()) + kept);
    // The page is abandoned: no plot file, the document closed, the window gone.
    EXPECT_FALSE(exists(output_path_));
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
    EXPECT_FALSE(snapshot_spool_window().exists);
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The copy file belongs to one job at a time
// ---------------------------------------------------------------------------------------------

// The printer data of one copy of the page this test draws (red dot on a cleared page), made
// with one copy in a folder of its own.
class CopyFileOwnershipTest : public PageOutTest {
protected:
    void draw_page()
    {
        prepare(kWidth, 9);
        begin();
        draw_clear();
        put8(4, 3, 17);
        put8(11, 7, 200);
    }
    std::string single_copy()
    {
        draw_page();
        EXPECT_FALSE(end().threw);
        std::string one = output();
        std::filesystem::remove(output_path_);
        std::filesystem::remove(path("dump.jsonl"));
        return one;
    }
    std::string repeated(const std::string& one, int copies)
    {
        std::string all;
        for (int i = 0; i < copies; ++i)
            all += one;
        return all;
    }
    // Opens zanto.cpy as another job holding it would: written with its own bytes and locked.
    HANDLE hold_copy_file(const std::string& bytes)
    {
        HANDLE file = CreateFileW(kvwin::from_utf8(path("zanto.cpy")).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        OVERLAPPED at{};
        EXPECT_TRUE(LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at));
        return file;
    }
    std::vector<std::string> folder_entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CopyFileOwnershipTest, AJobFindingTheCopyFileHeldUsesOneOfItsOwnAndLeavesTheOtherAlone)
{
    const std::string one = single_copy();
    ASSERT_FALSE(one.empty());
    const std::string foreign = "another job's printer data";
    HANDLE other = hold_copy_file(foreign);

    set_copies(3);
    draw_page();
    const device_test::Thrown thrown = end();
    ASSERT_FALSE(thrown.threw) << narrow(thrown.detail);
    EXPECT_EQ(output(), repeated(one, 3));
    // The other job's file is untouched, and this job's own copy file is gone.
    EXPECT_EQ(read_file(path("zanto.cpy")), foreign);
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"dump.jsonl", "out.prn", "zanto.cpy"}));
    CloseHandle(other);

    // Once the other job is over, the next plot takes zanto.cpy again and leaves it there.
    std::filesystem::remove(output_path_);
    draw_page();
    ASSERT_FALSE(end().threw);
    EXPECT_EQ(output(), repeated(one, 3));
    EXPECT_EQ(read_file(path("zanto.cpy")), one);
}

TEST_F(CopyFileOwnershipTest, ACopyFileChangedBeforeTheReplayStopsWithAnError)
{
    const std::string one = single_copy();
    set_copies(3);
    draw_page();
    // After the first pass, someone writes other bytes of the same length into the file.
    const unsigned long before = status_->query_count();
    status_->on_query = [this, &one, before](unsigned long n) {
        if (n != before + 1 + 9 + 1)
            return;
        std::string other = one;
        other[other.size() / 2] ^= 0x5A;
        std::fstream file(path("zanto.cpy"), std::ios::in | std::ios::out | std::ios::binary);
        file.write(other.data(), static_cast<std::streamsize>(other.size()));
    };
    const device_test::Thrown thrown = end();
    ASSERT_TRUE(thrown.host_exception);
    EXPECT_EQ(thrown.message_id, 104);
    EXPECT_EQ(thrown.detail, kCopyFileChangedText);
    // Nothing past the first copy's good chunks was sent, and the page was abandoned.
    EXPECT_LT(device_->m_plotter_io->get_bytes_written(), static_cast<std::int64_t>(2 * one.size()));
    EXPECT_FALSE(exists(output_path_));
}

TEST_F(CopyFileOwnershipTest, ACopyFileReplacedBeforeTheReplayGivesOnlyThisJobsBytes)
{
    const std::string one = single_copy();
    set_copies(3);
    draw_page();
    // After the first pass, another program puts a different file in its place.
    const unsigned long before = status_->query_count();
    status_->on_query = [this, before](unsigned long n) {
        if (n != before + 1 + 9 + 1)
            return;
        std::ofstream(path("replacement"), std::ios::binary) << std::string(4096, 'x');
        std::filesystem::rename(path("replacement"), path("zanto.cpy"));
    };
    const device_test::Thrown thrown = end();
    // Either the job still replays the file it wrote, or it stops with an error: never the
    // other file's bytes.
    if (thrown.threw) {
        EXPECT_EQ(thrown.message_id, 104);
        EXPECT_FALSE(exists(output_path_));
    } else {
        EXPECT_EQ(output(), repeated(one, 3));
    }
}

TEST_F(CopyFileOwnershipTest, TwoDevicesOneAfterTheOtherEachPrintTheirOwnPage)
{
    // Two devices of one process, each with its own page, printing copies through one folder.
    const std::string one = single_copy();
    set_copies(2);
    draw_page();
    ASSERT_FALSE(end().threw);
    EXPECT_EQ(output(), repeated(one, 2));

    std::filesystem::remove(output_path_);
    delete device_;
    device_ = device_test::create_device();
    ASSERT_NE(device_, nullptr);
    set_copies(4);
    prepare(kWidth, 9);
    begin();
    draw_clear();
    put8(20, 1, 99);
    ASSERT_FALSE(end().threw);
    const std::string data = output();
    ASSERT_EQ(data.size() % 4, 0u);
    const std::string first = data.substr(0, data.size() / 4);
    EXPECT_NE(first, one);
    EXPECT_EQ(data, repeated(first, 4));
}

// ---------------------------------------------------------------------------------------------
// Module failures and output failures
// ---------------------------------------------------------------------------------------------

TEST_F(PageOutTest, InitJobFailureIsAnErrorWithItsTextAndEndsTheDocument)
{
    script().fail_call("InitJob", 1, -5);
    prepare(kWidth, 5);
    begin();
    draw_clear();
    const device_test::Thrown thrown = end();
    ASSERT_TRUE(thrown.host_exception);
    EXPECT_EQ(thrown.message_id, 104);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::end_picture");
    EXPECT_EQ(thrown.detail, u"Incorrect handle used.");
    EXPECT_EQ(thrown.module, device_test::resource_module());
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
    EXPECT_EQ(device_->m_plot_status, nullptr);
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
    for (const kvwin::WindowEventRecord& event : kvwin::headless_backend().window_events())
        EXPECT_NE(event.event, kvwin::WindowEvent::created);
}

TEST_F(PageOutTest, BandOutFailureHalfwayIsAnErrorAndClosesTheWindow)
{
    set_copies(2);
    script().fail_call("BandOut", 3, -4);
    prepare(kWidth, 10);
    begin();
    draw_clear();
    const device_test::Thrown thrown = end();
    ASSERT_TRUE(thrown.host_exception);
    EXPECT_EQ(thrown.message_id, 104);
    EXPECT_EQ(thrown.detail, u"Failed to write to memory.");
    EXPECT_EQ(script().call_count("TerminatePage"), 0);
    EXPECT_EQ(script().call_count("DestroyJob"), 0);
    EXPECT_FALSE(snapshot_spool_window().exists);
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
}

TEST_F(PageOutTest, OtherCodesHaveTheGeneralText)
{
    script().fail_call("InitPage", 1, -3);
    prepare(kWidth, 5);
    begin();
    draw_clear();
    EXPECT_EQ(end().detail, u"Other Error");
}

TEST_F(PageOutTest, AShortWriteIsReportedOnceAndLaterWritesAreDropped)
{
    set_copies(3);
    prepare(kWidth, 5);
    begin();
    draw_clear();
    KT_Plotter_IO::fault_short_write(2, 1);
    ASSERT_FALSE(end().threw);
    EXPECT_EQ(status_->output_failure_count(), 1u);
    EXPECT_EQ(device_->m_write_failed, 1);
    EXPECT_LT(device_->m_plotter_io->get_bytes_written(), total_bytes(dump()));
    // A failed plot file is not put in place.
    EXPECT_FALSE(exists(output_path_));
    // The next page starts with a clear latch.
    KT_Plotter_IO::clear_faults();
    device_->m_max_y = 5;
    begin();
    EXPECT_EQ(device_->m_write_failed, 0);
    ASSERT_FALSE(end().threw);
}

TEST_F(PageOutTest, APageWithoutDrawingWritesNothingButStillFillsTheCopyFile)
{
    set_copies(2);
    prepare(kWidth, 5);
    begin();
    ASSERT_FALSE(end().threw);
    EXPECT_EQ(device_->m_plotter_io->get_bytes_written(), 0);
    EXPECT_GT(total_bytes(dump()), 0);
    EXPECT_EQ(static_cast<std::int64_t>(read_file(path("zanto.cpy")).size()), total_bytes(dump()));
}

TEST_F(PageOutTest, AnOutputThatIsNotReadyIsAnError)
{
    prepare(kWidth, 5);
    begin();
    draw_clear();
    KT_Plotter_IO::fault_not_ready(true);
    const device_test::Thrown thrown = end();
    KT_Plotter_IO::fault_not_ready(false);
    EXPECT_EQ(thrown.message_id, 104);
    EXPECT_EQ(thrown.detail, u"m_plotter_io");
    EXPECT_TRUE(dump().empty());
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
}

TEST_F(PageOutTest, ARefusedPlotFileNameKeepsTheEarlierPlotFile)
{
    // A short file name in a deep folder: the temporary file beside it can be opened, so the
    // document is open when the name is refused.
    std::string folder = dir_;
    while (folder.size() < 300)
        folder += "/" + std::string(40, 'd');
    std::filesystem::create_directories(folder);
    const std::string plot = folder + "/page.plt";
    std::ofstream(plot, std::ios::binary) << "earlier plot";
    set_plot_file_name(kvwin::from_utf8(plot));
    prepare(kWidth, 5);
    begin();
    ASSERT_TRUE(device_->m_plotter_io->is_document_open());
    draw_clear();
    const device_test::Thrown thrown = end();
    EXPECT_EQ(thrown.message_id, 104);
    EXPECT_EQ(thrown.detail, u"The plot file name is too long.");
    EXPECT_EQ(read_file(plot), "earlier plot");
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
    EXPECT_EQ(device_->m_plot_status, nullptr);
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
}

TEST_F(PageOutTest, AnOverlongPlotFileNameIsRefused)
{
    set_plot_file_name(kvwin::from_utf8(path(std::string(250, 'p') + ".plt")));
    prepare(kWidth, 5);
    begin();
    draw_clear();
    const device_test::Thrown thrown = end();
    EXPECT_EQ(thrown.message_id, 104);
    EXPECT_EQ(thrown.detail, u"The plot file name is too long.");
    EXPECT_TRUE(dump().empty());
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
}

}  // namespace
}  // namespace pageout_test
