// The terminal backend when standard error is not a terminal: a line per change of the
// spool window's texts, never a line per progress step.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "windows_fixture.h"

namespace {

using kvtest::WindowTest;

// Overwritten by each WM_INITDIALOG, so after two dialogs it holds the second one's bar.
HWND g_bar = nullptr;

// Range 0..200 with step 1: 150 steps give 75%, and PBM_SETPOS 200 gives 100%.
INT_PTR one_bar(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        g_bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 15, 25, 300, 20, window,
                                nullptr, nullptr, nullptr);
        SendMessageW(g_bar, PBM_SETRANGE, 0, MAKELPARAM(0, 200));
        SendMessageW(g_bar, PBM_SETSTEP, 1, 0);
        return TRUE;
    }
    return FALSE;
}

class Win32Terminal : public WindowTest {
protected:
    // A pipe, so the backend writes to something that is not a terminal and the test can read back
    // what it wrote.
    void SetUp() override
    {
        WindowTest::SetUp();
        int fds[2] = {-1, -1};
        ASSERT_EQ(pipe(fds), 0);
        read_fd_ = fds[0];
        // Non-blocking, so lines() stops once the pipe is empty instead of waiting for an end that
        // never comes while the write end is open.
        fcntl(read_fd_, F_SETFL, O_NONBLOCK);
        stream_ = fdopen(fds[1], "w");
        ASSERT_NE(stream_, nullptr);
        kvwin::set_display_backend(std::make_shared<kvwin::TerminalBackend>(stream_));
    }
    void TearDown() override
    {
        // The base first, so the backend is replaced before its stream is closed.
        WindowTest::TearDown();  // back to headless
        if (stream_ != nullptr)
            std::fclose(stream_);
        if (read_fd_ >= 0)
            close(read_fd_);
    }
    // Drains everything written so far and splits it at each newline.
    std::vector<std::string> lines()
    {
        std::string all;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(read_fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            all.append(buffer, static_cast<std::size_t>(n));
        }
        std::vector<std::string> out;
        std::istringstream in(all);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    int read_fd_ = -1;
    std::FILE* stream_ = nullptr;
};

TEST_F(Win32Terminal, OneLinePerChangeThroughAPipe)
{
    // Template 112 with one bar, so the first line still shows the template's own labels.
    HWND dialog = CreateDialogParamW(language_, MAKEINTRESOURCEW(112), nullptr, one_bar, 0);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextW(dialog, 1041, u"Current Page");
    SetDlgItemTextW(dialog, 1042, u"");
    SetDlgItemTextW(dialog, 1042, u"");  // no change, no line
    // 150 of 200 steps reach 75%, yet none of them adds a line.
    for (int row = 0; row < 150; ++row) {
        SendMessageW(g_bar, PBM_STEPIT, 0, 0);
    }
    // A message box gets its own caption: text line.
    MessageBoxW(nullptr, u"Paper out", u"Plot", MB_OK);
    EndDialog(dialog, 0);
    DestroyWindow(dialog);  // already gone from the screen: nothing more

    // One line each for the first state, each real relabel, the message box and the close.
    const std::vector<std::string> expected = {
        "Print Spool Status: Number of Copies [                    ] 0% Current Page",
        "Print Spool Status: Current Page [                    ] 0% Current Page",
        "Print Spool Status: Current Page [                    ] 0%",
        "Plot: Paper out",
        "Print Spool Status: Current Page [###############     ] 75% (closed)",
    };
    EXPECT_EQ(lines(), expected);
}

TEST_F(Win32Terminal, WindowsWithoutABarShowNothing)
{
    // A capture-free lambda converts to a dialog procedure; it creates no bar, so the window never
    // gets a line.
    HWND dialog = CreateDialogParamW(
        language_, MAKEINTRESOURCEW(117), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog, nullptr);
    SetWindowTextW(dialog, u"changed");
    DestroyWindow(dialog);
    EXPECT_TRUE(lines().empty());
}

TEST_F(Win32Terminal, DestroyingAShownWindowClosesItsLine)
{
    HWND dialog = CreateDialogParamW(language_, MAKEINTRESOURCEW(116), nullptr, one_bar, 0);
    ASSERT_NE(dialog, nullptr);
    // Only two lines appear: the one from creation and the closing one, which shows the full bar.
    SendMessageW(g_bar, PBM_SETPOS, 200, 0);
    DestroyWindow(dialog);
    const auto got = lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], "Print Spool Status: Number of Copies [####################] 100% Current Page (closed)");
}

TEST_F(Win32Terminal, ANewSpoolWindowTakesTheLineOver)
{
    HWND first = CreateDialogParamW(language_, MAKEINTRESOURCEW(112), nullptr, one_bar, 0);
    // Both dialogs use one_bar, so g_bar now belongs to the second.
    HWND second = CreateDialogParamW(language_, MAKEINTRESOURCEW(116), nullptr, one_bar, 0);
    ASSERT_NE(second, nullptr);
    SetWindowTextW(first, u"old");  // the old window no longer has the line
    SetWindowTextW(second, u"new");
    DestroyWindow(first);
    DestroyWindow(second);
    const auto got = lines();
    // First shown, first closed when the second takes over, second shown with the same texts, the
    // new caption, and its close.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1], got[0] + " (closed)");
    EXPECT_EQ(got[2], got[0]);
    EXPECT_EQ(got[3].rfind("new: ", 0), 0u);
    EXPECT_EQ(got[4], got[3] + " (closed)");
}

// On a terminal: one live line, redrawn in place, cleared when the window goes.
TEST(Win32TerminalLive, RedrawsInPlaceAndClears)
{
    // A pseudoterminal, so the backend sees a real terminal with a width.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode turns off output processing, so a newline is not rewritten and the bytes read back
    // are exactly those written.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    winsize size{};
    size.ws_col = 40;
    size.ws_row = 24;
    // 40 columns, the width the backend fits its line to.
    ioctl(slave, TIOCSWINSZ, &size);
    std::FILE* stream = fdopen(slave, "w");
    ASSERT_NE(stream, nullptr);
    // This test has no fixture, so it loads the language module itself and frees it at the end.
    HMODULE language = LoadLibraryW(kvtest::language_module_path().c_str());
    ASSERT_NE(language, nullptr);
    kvwin::set_display_backend(std::make_shared<kvwin::TerminalBackend>(stream));

    HWND dialog = CreateDialogParamW(language, MAKEINTRESOURCEW(112), nullptr, one_bar, 0);
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextW(dialog, 1041, u"Page");
    for (int row = 0; row < 200; ++row) {
        SendMessageW(g_bar, PBM_STEPIT, 0, 0);
    }
    DestroyWindow(dialog);
    // Takes the terminal backend away before its stream is closed.
    kvwin::set_display_backend(nullptr);
    FreeLibrary(language);
    std::fclose(stream);

    // Non-blocking, so the drain stops once the pending output is read.
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string all;
    char buffer[65536];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        all.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    // No line ends: every state is drawn over the last one, once for each percent.
    EXPECT_EQ(all.find('\n'), std::string::npos);
    std::size_t draws = 0;
    // Each redraw starts with a carriage return, so counting them counts draws.
    for (std::size_t at = all.find('\r'); at != std::string::npos; at = all.find('\r', at + 1)) {
        ++draws;
    }
    // 200 steps cross 100 percents; the upper bound leaves room for a few extra draws such as the
    // relabel and the close.
    EXPECT_GE(draws, 100u);
    EXPECT_LE(draws, 110u);
    // The bar narrows to fit the terminal's 40 columns, then the line is cut to 39 characters;
    // it is cleared at the end.
    EXPECT_NE(all.find("\rPrint Spool Status: Page [#####] 100% C\033[K"), std::string::npos)
        << all.substr(all.size() > 200 ? all.size() - 200 : 0);
    // A carriage return and erase-to-end-of-line sequence leave the terminal line empty.
    EXPECT_EQ(all.substr(all.size() - 4), "\r\033[K");
}

}  // namespace
