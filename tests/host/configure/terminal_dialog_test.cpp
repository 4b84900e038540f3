// The terminal display backend's dialog screens, worked through a pseudo-terminal as a
// person works them: a probe program shows one dialog of every control kind and writes what
// was left in it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pty_program.h"

namespace {

namespace fs = std::filesystem;
using namespace kvtest::keys;

class TerminalDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path()
            / ("kv_terminal_" + std::to_string(getpid()) + "_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::unique_ptr<kvtest::PtyProgram> start(int rows, int cols, bool tall = false,
                                              std::vector<std::string> environment = {})
    {
        std::vector<std::string> args = {(folder_ / "out.txt").string()};
        if (tall) {
            args.emplace_back("tall");
        }
        auto program = std::make_unique<kvtest::PtyProgram>(KV_TEST_PROBE, args, folder_.string(),
                                                            std::move(environment), rows, cols);
        EXPECT_TRUE(program->wait_for("Probe Settings")) << program->output();
        return program;
    }

    // The "name=value" lines the probe wrote.
    std::map<std::string, std::string> left_in_dialog() const
    {
        std::ifstream in(folder_ / "out.txt");
        std::map<std::string, std::string> values;
        std::string line;
        while (std::getline(in, line)) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) {
                values[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        return values;
    }

    fs::path folder_;
};

TEST_F(TerminalDialog, KeysMoveChangeAndConfirm)
{
    auto probe = start(25, 80);
    // The check box has the focus first; then the list, the edit, the slider in tab order.
    probe->type(std::string(kSpace) + kTab + kDown + kTab + "42" + kTab + kRight + kRight + kEnter);
    ASSERT_EQ(probe->wait_exit(), 0) << probe->output();
    const auto values = left_in_dialog();
    EXPECT_EQ(values.at("result"), "1");
    EXPECT_EQ(values.at("check"), "1");
    EXPECT_EQ(values.at("list"), "1");
    EXPECT_EQ(values.at("edit"), "42");
    EXPECT_EQ(values.at("slider"), "7");
}

TEST_F(TerminalDialog, EscapeCancelsAndBackTabGoesBack)
{
    auto probe = start(25, 80);
    // Back from the check box past Cancel to OK, then forward past Cancel to the check box.
    probe->type(std::string(kBackTab) + kBackTab + kTab + kTab + kSpace);
    probe->type(kEscape);
    ASSERT_EQ(probe->wait_exit(), 0) << probe->output();
    const auto values = left_in_dialog();
    EXPECT_EQ(values.at("result"), "2");
    EXPECT_EQ(values.at("check"), "1");
}

TEST_F(TerminalDialog, MessageBoxShowsOverTheDialogAndTakesKeys)
{
    auto probe = start(25, 80);
    probe->type(std::string(kTab) + kTab + kTab + kTab + kSpace);
    ASSERT_TRUE(probe->wait_for("Probe question")) << probe->output();
    ASSERT_TRUE(probe->wait_for("every plot?")) << probe->output();
    probe->type(std::string(kRight) + kEnter);
    probe->type(kEscape);
    ASSERT_EQ(probe->wait_exit(), 0) << probe->output();
    const auto values = left_in_dialog();
    EXPECT_EQ(values.at("answer"), "7");  // IDNO
    EXPECT_EQ(values.at("result"), "2");
}

TEST_F(TerminalDialog, ADialogLargerThanTheTerminalScrollsToTheFocus)
{
    for (const auto& [rows, cols] : {std::pair{12, 40}, std::pair{8, 30}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        auto probe = start(rows, cols, true);
        probe->type(std::string(kTab) + kTab + kTab + kTab + kTab + "77" + kEnter);
        ASSERT_EQ(probe->wait_exit(), 0) << probe->output();
        const auto values = left_in_dialog();
        EXPECT_EQ(values.at("result"), "1");
        EXPECT_EQ(values.at("last"), "77");
        fs::remove(folder_ / "out.txt");
    }
}

// The colour list's owner draws White's swatch white although its item data say black: the
// screen shows what the owner draws, in the nearest colour the terminal has, or as letters
// where it has none.
TEST_F(TerminalDialog, OwnerDrawnEntriesShowTheColourTheOwnerDraws)
{
    struct Case {
        const char* term;
        const char* white;  // what the terminal is sent for a white swatch
        const char* black;
    };
    const Case cases[] = {
        {"xterm-256color", "48;5;231m", "48;5;16m"},
        {"xterm", "\x1b[47m", "\x1b[40m"},
        {"xterm-mono", "Wh", "Bk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        auto probe = start(25, 80, false, {std::string("TERM=") + c.term});
        ASSERT_TRUE(probe->wait_for("Esc cancel")) << probe->output();
        EXPECT_NE(probe->output().find(c.white), std::string::npos) << probe->output();
        EXPECT_EQ(probe->output().find(c.black), std::string::npos) << probe->output();
        // Past the list, the edit, the slider, "Ask..." and the last edit to the colours.
        probe->type(std::string(kTab) + kTab + kTab + kTab + kTab + kTab + kDown);
        EXPECT_TRUE(probe->wait_for(c.black)) << probe->output();
        probe->type(kEnter);
        ASSERT_EQ(probe->wait_exit(), 0) << probe->output();
        EXPECT_EQ(left_in_dialog().at("colors"), "1");
        fs::remove(folder_ / "out.txt");
    }
}

TEST_F(TerminalDialog, WithoutATerminalTheDialogIsCancelled)
{
    const std::string command = std::string(KV_TEST_PROBE) + " " + (folder_ / "out.txt").string() + " < /dev/null > "
        + (folder_ / "log.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(left_in_dialog().at("result"), "2");
}

}  // namespace
