// The terminal display backend's dialog screens, worked through a pseudo-terminal as a
// person works them: a probe program shows one dialog of every control kind and writes what
// was left in it; kavel configure shows the driver's dialogs, read as a terminal shows them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pty_program.h"
#include "terminal_screen.h"
#include "win32/text.h"

#ifndef KV_TEST_WITH_DRIVER
#define KV_TEST_WITH_DRIVER 0
#endif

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

// One label of the driver's dialogs: the forms in which the screen shows it (its text with a
// check box's box or a button's brackets, in each state), the cells before its text, and how
// many controls of its dialog show it.
struct Label {
    std::string text;
    std::vector<std::u32string> forms;
    std::size_t indent = 0;
    int controls = 0;
};

std::u32string Wide(const std::string& text)
{
    return std::u32string(text.begin(), text.end());  // the templates' texts are ASCII
}

// The labels of every static, button, check box, radio button and group box of a dialog in
// the driver's resource source; `changed` gives the texts that initialisation puts in place of
// the template's, by control id.
std::vector<Label> LabelsOf(const std::string& dialog_id, const std::map<int, std::string>& changed)
{
    std::ifstream in(KV_TEST_DRIVER_RESOURCES);
    const nlohmann::json source = nlohmann::json::parse(in);
    std::map<std::string, Label> labels;
    for (const auto& control : source.at("dialogs").at(dialog_id).at("controls")) {
        const std::string kind = control.at("class");
        const std::string style = control.value("style", "");
        const auto id = control.find("id");
        const int number = id != control.end() && id->is_number() ? id->get<int>() : -1;
        std::string text = changed.count(number) != 0 ? changed.at(number) : control.value("text", "");
        if (text.empty() || (kind != "Static" && kind != "Button")) {
            continue;
        }
        Label& label = labels[text];
        label.text = text;
        ++label.controls;
        const std::u32string wide = Wide(text);
        if (kind == "Static" || style.find("BS_GROUPBOX") != std::string::npos) {
            label.forms = {wide};
        } else if (style.find("CHECKBOX") != std::string::npos) {
            label.forms = {U"[ ] " + wide, U"[x] " + wide, U"[-] " + wide};
            label.indent = 4;
        } else if (style.find("RADIO") != std::string::npos) {
            label.forms = {U"( ) " + wide, U"(*) " + wide};
            label.indent = 4;
        } else {
            label.forms = {U"[" + wide + U"]", U"<" + wide + U">"};
        }
    }
    std::vector<Label> list;
    for (auto& [text, label] : labels) {
        list.push_back(std::move(label));
    }
    return list;
}

// Blank for reading: a space, a frame line or anything else that is no printable ASCII.
bool IsBlank(char32_t c)
{
    return c <= U' ' || c > U'~';
}

// Nothing of a longer text follows at `at`: the row ends, or a blank comes that is not a lone
// space before more text.
bool EndsAt(const std::u32string& row, std::size_t at)
{
    if (at >= row.size()) {
        return true;
    }
    return IsBlank(row[at]) && !(row[at] == U' ' && at + 1 < row.size() && !IsBlank(row[at + 1]));
}

// Whether the screen shows `form` from `from` on at (row, col): whole on the row, or up to a
// space there and the rest on the rows below from column `text_col`, as a wrapped label.
bool ShownFrom(const kvtest::TerminalScreen& screen, int row, std::size_t col, const std::u32string& form,
               std::size_t from, std::size_t text_col)
{
    const std::u32string& cells = screen.row(row);
    std::size_t n = 0;
    while (from + n < form.size() && col + n < cells.size() && cells[col + n] == form[from + n]) {
        ++n;
    }
    if (from + n == form.size()) {
        return EndsAt(cells, col + n);
    }
    for (std::size_t k = n; k > 0; --k) {
        if (form[from + k] == U' ' && EndsAt(cells, col + k) && row + 1 < screen.rows()
            && ShownFrom(screen, row + 1, text_col, form, form.find_first_not_of(U' ', from + k), text_col)) {
            return true;
        }
    }
    return false;
}

// How often the screen shows the label in full.
int TimesShown(const kvtest::TerminalScreen& screen, const Label& label)
{
    int times = 0;
    for (int row = 0; row < screen.rows(); ++row) {
        const std::u32string& cells = screen.row(row);
        for (std::size_t col = 0; col < cells.size(); ++col) {
            if (col > 0 && !IsBlank(cells[col - 1])) {
                continue;
            }
            for (const std::u32string& form : label.forms) {
                if (ShownFrom(screen, row, col, form, 0, col + label.indent)) {
                    ++times;
                    break;
                }
            }
        }
    }
    return times;
}

// kavel configure on a pseudo-terminal, with the README's example configuration.
class DriverDialogOnTheTerminal : public TerminalDialog {
protected:
    void SetUp() override
    {
        TerminalDialog::SetUp();
        if (!KV_TEST_WITH_DRIVER) {
            GTEST_SKIP() << "built without the driver";
        }
        fs::copy_file(fs::path(KV_TEST_EXAMPLES) / "a4_roll_palette_360.json", folder_ / "plotter.json");
    }

    void start_configure(int rows, int cols)
    {
        rows_ = rows;
        cols_ = cols;
        kavel_ = std::make_unique<kvtest::PtyProgram>(
            KV_TEST_KAVEL, std::vector<std::string>{"configure", "--config", (folder_ / "plotter.json").string()},
            folder_.string(), std::vector<std::string>{"TMPDIR=" + folder_.string() + "/"}, rows, cols);
        show_until([](const kvtest::TerminalScreen& s) { return s.text().find("Esc cancel") != std::string::npos; });
    }

    kvtest::TerminalScreen screen() const { return kvtest::TerminalScreen(kavel_->output(), rows_, cols_); }

    // Reads until the screen satisfies `done` and the program has drawn all it had to draw.
    void show_until(const std::function<bool(const kvtest::TerminalScreen&)>& done)
    {
        ASSERT_TRUE(kavel_->wait_until([&] { return done(screen()); })) << screen().text();
        kavel_->read_until_quiet();
    }

    // Types a key and waits for the screen to change.
    void press(const char* key)
    {
        const kvtest::TerminalScreen before = screen();
        kavel_->type(key);
        show_until([&](const kvtest::TerminalScreen& s) { return s != before; });
    }

    // The screens a person sees while tabbing round the dialog, more than once round.
    std::vector<kvtest::TerminalScreen> tour()
    {
        std::vector<kvtest::TerminalScreen> screens = {screen()};
        for (int tabs = 0; tabs < kTabsRound; ++tabs) {
            press(kTab);
            screens.push_back(screen());
        }
        return screens;
    }

    // Every label that no screen shows in full, as often as its dialog has it.
    static std::vector<std::string> unread(const std::vector<Label>& labels,
                                           const std::vector<kvtest::TerminalScreen>& screens)
    {
        std::vector<std::string> missing;
        for (const Label& label : labels) {
            int most = 0;
            for (const kvtest::TerminalScreen& s : screens) {
                most = std::max(most, TimesShown(s, label));
            }
            if (most < label.controls) {
                missing.push_back(label.text + " (" + std::to_string(most) + " of " + std::to_string(label.controls)
                                  + ")");
            }
        }
        return missing;
    }

    // More Tab presses than either dialog has tab stops.
    static constexpr int kTabsRound = 32;

    std::unique_ptr<kvtest::PtyProgram> kavel_;
    int rows_ = 0;
    int cols_ = 0;
};

// Custom Properties and Paper Config as a person tabs through them: every label of both reads
// in full somewhere on the way, at the terminal size and at the classic 80 x 25, where
// the dialog is wider than the terminal and scrolls sideways.
TEST_F(DriverDialogOnTheTerminal, EveryLabelReadsInFull)
{
    const std::vector<Label> main_labels = LabelsOf("101", {{1031, "Quality Selection: Fast"}});
    const std::vector<Label> paper_labels = LabelsOf("133", {});
    for (const auto& [rows, cols] : {std::pair{32, 100}, std::pair{25, 80}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        start_configure(rows, cols);
        const std::vector<kvtest::TerminalScreen> main_screens = tour();
        const auto paper_config_focused = [this] {
            return screen().reversed().find(U"Paper Config") != std::u32string::npos;
        };
        for (int tabs = 0; tabs < kTabsRound && !paper_config_focused(); ++tabs) {
            press(kTab);
        }
        ASSERT_TRUE(paper_config_focused()) << screen().text();
        press(kSpace);
        show_until([](const kvtest::TerminalScreen& s) { return s.text().find("Color Density") != std::string::npos; });
        const std::vector<kvtest::TerminalScreen> paper_screens = tour();
        press(kEscape);
        kavel_->type(kEscape);
        EXPECT_EQ(kavel_->wait_exit(), 3) << kavel_->output();

        for (const auto& [labels, screens] :
             {std::pair{&main_labels, &main_screens}, std::pair{&paper_labels, &paper_screens}}) {
            const std::vector<std::string> missing = unread(*labels, *screens);
            std::string list;
            for (const std::string& text : missing) {
                list += "\n  " + text;
            }
            EXPECT_TRUE(missing.empty()) << "not read in full:" << list << "\nfirst screen:\n"
                                         << screens->front().text();
        }
    }
}

}  // namespace
