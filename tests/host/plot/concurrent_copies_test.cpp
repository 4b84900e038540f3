// Two kavel plot runs printing several copies of different pages in one folder at the same
// time: each output must be its own page repeated, never a copy of the other's; and a run
// whose copies the driver could not make says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "plot_test_support.h"

namespace {

using namespace kvtest;

const fs::path kKavel = KV_TEST_KAVEL;

constexpr const char* kConfig = R"json({"media_source": "P0", "media_size": "A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)",
  "res_color_mem": "True_Color", "resolution": 0})json";

// A page with one filled area of `color` at a place of its own, so that two pages differ in
// colour and in layout.
std::string drawing(const std::string& color, int x_mm)
{
    const std::string x0 = std::to_string(x_mm);
    const std::string x1 = std::to_string(x_mm + 40);
    return R"({"name": "area", "elements": [{"type": "clear"},
      {"type": "polygon", "points": [[)"
        + x0 + ", 40], [" + x1 + ", 40], [" + x1 + ", 120], [" + x0 + R"(, 120]], "color": ")" + color + R"("}]})";
}

// Starts kavel in `folder` with its output going to files beside the plot; answers the
// process id.
pid_t start_plot(const fs::path& folder, const std::string& drawing_file, const std::string& output, int copies)
{
    const std::string copies_text = std::to_string(copies);
    const std::string log = (folder / (output + ".log")).string();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execl(kKavel.c_str(), "kavel", "plot", drawing_file.c_str(), "--config", "plotter.json", "-o", output.c_str(),
              "--copies", copies_text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int wait_exit(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string repeated(const std::string& one, int copies)
{
    std::string all;
    for (int i = 0; i < copies; ++i)
        all += one;
    return all;
}

class ConcurrentCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(scratch_.path() / "plotter.json", kConfig);
        write_file(scratch_.path() / "red.json", drawing("#FF0000", 20));
        write_file(scratch_.path() / "green.json", drawing("#00FF00", 120));
        // The single-copy plots each run is compared with.
        for (const char* name : {"red", "green"}) {
            const RunResult r = run(kKavel,
                                    {"plot", std::string(name) + ".json", "--config", "plotter.json", "-o",
                                     std::string(name) + "-single.prn"},
                                    scratch_.path());
            ASSERT_EQ(r.exit_code, 0) << r.err;
        }
        red_ = read_file(scratch_.path() / "red-single.prn");
        green_ = read_file(scratch_.path() / "green-single.prn");
        ASSERT_FALSE(red_.empty());
        ASSERT_NE(red_, green_);
        Page page;
        ASSERT_TRUE(decode_page(red_, 0, page));
    }

    Scratch scratch_;
    std::string red_;
    std::string green_;
};

TEST_F(ConcurrentCopies, EachRunPrintsCopiesOfItsOwnPage)
{
    constexpr int kCopies = 4;
    // The second run starts at varied moments of the first one's plot: together, while the
    // first converts its page, and while it replays its copies.
    const int delays_ms[] = {0, 0, 1, 5, 20, 60, 150, 300};
    for (int delay : delays_ms) {
        SCOPED_TRACE("second run started " + std::to_string(delay) + " ms after the first");
        const pid_t red = start_plot(scratch_.path(), "red.json", "red.prn", kCopies);
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const pid_t green = start_plot(scratch_.path(), "green.json", "green.prn", kCopies);
        ASSERT_GT(red, 0);
        ASSERT_GT(green, 0);
        EXPECT_EQ(wait_exit(red), 0) << read_file(scratch_.path() / "red.prn.log");
        EXPECT_EQ(wait_exit(green), 0) << read_file(scratch_.path() / "green.prn.log");

        const std::string red_data = read_file(scratch_.path() / "red.prn");
        const std::string green_data = read_file(scratch_.path() / "green.prn");
        EXPECT_TRUE(red_data == repeated(red_, kCopies)) << "red plot: " << red_data.size() << " bytes";
        EXPECT_TRUE(green_data == repeated(green_, kCopies)) << "green plot: " << green_data.size() << " bytes";
        for (int copy = 0; copy < kCopies; ++copy) {
            Page page;
            EXPECT_TRUE(decode_page(red_data, red_.size() * static_cast<std::size_t>(copy), page)) << copy;
        }
        // No job leaves a copy file of its own behind; the shared one stays.
        for (const auto& entry : fs::directory_iterator(scratch_.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "zanto.cpy" || entry.path().extension() != ".cpy") << name;
        }
        EXPECT_TRUE(fs::exists(scratch_.path() / "zanto.cpy"));
        if (::testing::Test::HasFailure())
            break;
    }
}

TEST_F(ConcurrentCopies, ARunWhoseCopiesCouldNotBeMadeWarns)
{
    // A folder where the copy file would go: the driver prints one copy.
    fs::create_directory(scratch_.path() / "zanto.cpy");
    const RunResult r = run(kKavel, {"plot", "red.json", "--config", "plotter.json", "-o", "red.prn", "--copies", "3"},
                            scratch_.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(scratch_.path() / "red.prn"), red_);
    bool warned = false;
    for (const std::string& line : r.messages())
        warned = warned || line.find("3 copies were asked for, but the driver sent the page once") != std::string::npos;
    EXPECT_TRUE(warned) << r.err;

    // With its copy file the same run warns of nothing.
    fs::remove(scratch_.path() / "zanto.cpy");
    const RunResult fine = run(
        kKavel, {"plot", "red.json", "--config", "plotter.json", "-o", "red.prn", "--copies", "3"}, scratch_.path());
    ASSERT_EQ(fine.exit_code, 0) << fine.err;
    EXPECT_TRUE(fine.messages().empty()) << fine.err;
    EXPECT_EQ(read_file(scratch_.path() / "red.prn"), repeated(red_, 3));
}

}  // namespace
