// The dialog procedure protocol: WM_INITDIALOG, focus, dialog items, closing and ending.
#include <functional>
#include <vector>

#include "windows_fixture.h"

namespace {

using kvtest::WindowTest;

// Holds one message exactly as the recording procedure received it.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
// Every message recording_dialog receives, in the order it arrives. SetUp clears it, and so do
// tests that care only about later messages.
std::vector<Seen> g_seen;
// The answer to WM_INITDIALOG: TRUE lets the dialog manager focus the first tab stop, while FALSE
// leaves the focus unchanged.
INT_PTR g_init_answer = TRUE;
// When set, recording_dialog destroys its own window while handling WM_INITDIALOG.
bool g_destroy_in_init = false;

// Records every message first. It then answers WM_INITDIALOG from the globals, and WM_COMMAND with
// TRUE and 77 placed in DWLP_MSGRESULT. Every other message returns FALSE and gets default
// handling.
INT_PTR recording_dialog(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    g_seen.push_back({window, message, wparam, lparam});
    if (message == WM_INITDIALOG) {
        if (g_destroy_in_init) {
            DestroyWindow(window);
            // The window is already destroyed, so the answer does not ask for a control to be
            // focused.
            return FALSE;
        }
        return g_init_answer;
    }
    if (message == WM_COMMAND) {
        // A dialog procedure hands back a message result through DWLP_MSGRESULT, so a WM_COMMAND
        // sent to the dialog returns 77.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, 77);
        return TRUE;
    }
    return FALSE;
}

// Returns the first record of the message, or nullptr if it was never seen. The pointer points
// into g_seen, so it may dangle once g_seen grows or is cleared.
const Seen* find_seen(UINT message)
{
    for (const Seen& s : g_seen) {
        if (s.message == message) {
            return &s;
        }
    }
    return nullptr;
}

class Win32Dialogs : public WindowTest {
protected:
    // Resets all three globals and the focus, so each test starts with a TRUE answer, no
    // self-destruction and nothing focused, whatever the previous test left.
    void SetUp() override
    {
        WindowTest::SetUp();
        g_seen.clear();
        g_init_answer = TRUE;
        g_destroy_in_init = false;
        // Because nothing has the focus at the start, a later GetFocus of nullptr shows that the
        // dialog itself set none.
        SetFocus(nullptr);
    }
};

TEST_F(Win32Dialogs, InitDialogGetsTheParameterAndTheFirstTabStop)
{
    // The last argument must arrive unchanged as the lParam of WM_INITDIALOG.
    HWND dialog = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(200), nullptr, recording_dialog, 0x5A5A);
    ASSERT_NE(dialog, nullptr);
    const Seen* init = find_seen(WM_INITDIALOG);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->window, dialog);
    EXPECT_EQ(init->lparam, 0x5A5A);
    // The hidden check box is passed over: OK is the first visible tab stop, and TRUE focuses it.
    HWND ok = GetDlgItem(dialog, IDOK);
    // The wParam of WM_INITDIALOG names the control that is to get the focus.
    EXPECT_EQ(init->wparam, reinterpret_cast<WPARAM>(ok));
    EXPECT_EQ(GetFocus(), ok);
    // The template has no WS_VISIBLE: the dialog stays hidden.
    EXPECT_FALSE(IsWindowVisible(dialog));
    // WM_SETFONT reached the dialog before WM_INITDIALOG.
    const Seen* font = find_seen(WM_SETFONT);
    ASSERT_NE(font, nullptr);
    // Subtracting the vector start gives each record's position, so the WM_SETFONT record must
    // come before the WM_INITDIALOG one.
    EXPECT_LT(font - g_seen.data(), init - g_seen.data());
    // The controls received the same font handle as the dialog.
    EXPECT_EQ(SendMessageW(ok, WM_GETFONT, 0, 0), static_cast<LRESULT>(font->wparam));
    DestroyWindow(dialog);
}

TEST_F(Win32Dialogs, FalseFromInitDialogLeavesTheFocusAlone)
{
    g_init_answer = FALSE;
    HWND dialog = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(200), nullptr, recording_dialog, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(dialog);
}

TEST_F(Win32Dialogs, DialogItems)
{
    HWND dialog = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(200), nullptr, recording_dialog, 0);
    ASSERT_NE(dialog, nullptr);
    SetLastError(0);
    // A missing id answers nullptr and sets ERROR_CONTROL_ID_NOT_FOUND; clearing the error first
    // proves that the call itself set it.
    EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    SetLastError(0);
    EXPECT_FALSE(SetDlgItemTextW(dialog, 999, u"nobody"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    // A handle that names no window fails with ERROR_INVALID_WINDOW_HANDLE instead.
    EXPECT_FALSE(SetDlgItemTextW(reinterpret_cast<HWND>(0x1234), 300, u"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    EXPECT_TRUE(SetDlgItemTextW(dialog, 300, u"Current Page"));
    WCHAR buffer[8];
    // The buffer holds 8 characters including the terminator, so "Current Page" is cut to 7
    // characters: "Current".
    EXPECT_EQ(GetDlgItemTextW(dialog, 300, buffer, 8), 7u);
    EXPECT_EQ(std::u16string(buffer), u"Current");
    EXPECT_TRUE(SetDlgItemTextW(dialog, 300, u""));
    EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(dialog, 300)), 0);
    // For a missing control the answer is 0, yet the buffer is still set to an empty string.
    EXPECT_EQ(GetDlgItemTextW(dialog, 999, buffer, 8), 0u);
    EXPECT_EQ(buffer[0], u'\0');

    // A handled message answers DWLP_MSGRESULT.
    EXPECT_EQ(SendMessageW(dialog, WM_COMMAND, IDOK, 0), 77);
    // The message goes straight to control 301, which starts unchecked.
    EXPECT_EQ(SendDlgItemMessageW(dialog, 301, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    DestroyWindow(dialog);
}

TEST_F(Win32Dialogs, TheCloseBoxPressesCancel)
{
    HWND dialog = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(200), nullptr, recording_dialog, 0);
    ASSERT_NE(dialog, nullptr);
    g_seen.clear();
    // The close turns into a WM_COMMAND for IDCANCEL, and recording_dialog does not end the dialog
    // on it, so the window stays.
    EXPECT_TRUE(kvwin::headless_backend().close(dialog));
    EXPECT_TRUE(IsWindow(dialog));  // the dialog decides
    const Seen* command = find_seen(WM_COMMAND);
    ASSERT_NE(command, nullptr);
    // wParam packs the id into the low word and the notification into the high word; lParam is the
    // handle of the Cancel button.
    EXPECT_EQ(command->wparam, static_cast<WPARAM>(MAKELONG(IDCANCEL, BN_CLICKED)));
    EXPECT_EQ(command->lparam, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    DestroyWindow(dialog);
}

// EndDialog only hides the dialog, marks it ended and hands activation back to the owner.
// DestroyWindow then removes the dialog and each of its children.
TEST_F(Win32Dialogs, EndDialogHidesAndDestroyWindowDestroys)
{
    HWND owner = CreateWindowExW(0, WC_STATICW, u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    // A visible popup becomes the active window as soon as it is created, so it can be passed on
    // as the owner.
    ASSERT_EQ(GetActiveWindow(), owner);
    HWND dialog = CreateDialogParamW(language_, MAKEINTRESOURCEW(112), GetActiveWindow(), recording_dialog, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_EQ(GetForegroundWindow(), dialog);  // DS_SETFOREGROUND
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
    // This is a copy of the list, so the handles can still be checked after the dialog is
    // destroyed.
    std::vector<HWND> children = kvwin::window_info(dialog)->children;
    ASSERT_EQ(children.size(), 4u);

    EXPECT_TRUE(EndDialog(dialog, 0));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog));
    // The window record's ended flag is set while the window itself still exists.
    EXPECT_TRUE(kvwin::window_info(dialog)->ended);
    EXPECT_EQ(GetActiveWindow(), owner);

    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_FALSE(IsWindow(dialog));
    for (HWND c : children) {
        EXPECT_FALSE(IsWindow(c));
    }
    ASSERT_NE(find_seen(WM_DESTROY), nullptr);
    DestroyWindow(owner);
    // With both windows gone, nothing is active.
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Win32Dialogs, DialogUnitsFollowTheTemplatesFont)
{
    // 200: MS Sans Serif 8 (6 x 13 base units) at (10, 20) dialog units.
    HWND dialog = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(200), nullptr, recording_dialog, 0);
    ASSERT_NE(dialog, nullptr);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 150);  // 100 * 6 / 4
    EXPECT_EQ(client.bottom, 81);  // 50 * 13 / 8, rounded
    RECT frame{};
    GetWindowRect(dialog, &frame);
    // The horizontal position is 10 * 6 / 4 = 15.
    EXPECT_EQ(frame.left, 15);
    EXPECT_EQ(frame.top, 33);                          // 20 * 13 / 8, rounded
    EXPECT_EQ(frame.right - frame.left, 150 + 6);      // dialog frame of 3
    EXPECT_EQ(frame.bottom - frame.top, 81 + 6 + 18);  // and the caption
    // Horizontal values scale by 6/4 and vertical ones by 13/8: 4 becomes 6, 30 gives 48.75 and
    // rounds to 49, 44 becomes 66, and the last 44 gives 71.5 and rounds to 72.
    RECT units{4, 30, 44, 44};
    EXPECT_TRUE(MapDialogRect(dialog, &units));
    EXPECT_EQ(units.left, 6);
    EXPECT_EQ(units.top, 49);
    EXPECT_EQ(units.right, 66);
    EXPECT_EQ(units.bottom, 72);
    // The OK button sits at (4, 30) dialog units in the template, so it lands at the mapped (6,
    // 49).
    const RECT ok = kvtest::rect_of(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(ok.left, units.left);
    EXPECT_EQ(ok.top, units.top);
    DestroyWindow(dialog);

    // 201: no font, the system font's 8 x 16; a visible template shows the dialog.
    dialog = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(201), nullptr, recording_dialog, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // With 8 x 16 base units both axes simply double, so 8, 16, 24 and 24 come from 4, 8, 12 and
    // 12 dialog units.
    const RECT a = kvtest::rect_of(GetDlgItem(dialog, 310));
    EXPECT_EQ(a.left, 8);
    EXPECT_EQ(a.top, 16);
    EXPECT_EQ(a.right, 24);
    EXPECT_EQ(a.bottom, 24);
    // The answer is the system font's units, whatever font any dialog uses.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
    DestroyWindow(dialog);
}

TEST_F(Win32Dialogs, CreationFailures)
{
    SetLastError(0);
    // A template id that the module lacks fails before any window exists.
    EXPECT_EQ(CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(999), nullptr, recording_dialog, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // A control of an unknown class fails the whole dialog, and nothing is left.
    EXPECT_EQ(CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(202), nullptr, recording_dialog, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // No WM_INITDIALOG was sent for the failed dialog.
    EXPECT_EQ(find_seen(WM_INITDIALOG), nullptr);
    // A procedure that destroys its dialog in WM_INITDIALOG: no window comes back.
    g_destroy_in_init = true;
    EXPECT_EQ(CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(200), nullptr, recording_dialog, 0), nullptr);
    // The dialog that destroyed itself leaves no top-level window behind.
    EXPECT_TRUE(kvwin::top_level_windows().empty());
}

// A dialog that ends on OK with 42 and on Cancel with IDCANCEL, or never (g_stubborn).
bool g_stubborn = false;
// Set from inside WM_COMMAND, so it shows whether the owner was enabled while the modal dialog
// ran.
bool g_owner_enabled_inside = true;
// The owner window, shared with ending_dialog.
HWND g_owner = nullptr;

// On OK the dialog ends with 42 if edit 300 reads "typed" and with 1 otherwise; on Cancel it ends
// with IDCANCEL. While g_stubborn is set, every WM_COMMAND is ignored.
INT_PTR ending_dialog(HWND window, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_COMMAND && !g_stubborn) {
        g_owner_enabled_inside = IsWindowEnabled(g_owner) != FALSE;
        if (LOWORD(wparam) == IDOK) {
            WCHAR name[32] = {};
            GetDlgItemTextW(window, 300, name, 32);
            EndDialog(window, std::u16string(name) == u"typed" ? 42 : 1);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(window, IDCANCEL);
            return TRUE;
        }
    }
    return FALSE;
}

// Each case queues its actions before calling DialogBoxParamW, whose modal loop runs them in
// order. Once no input is left, the dialog is closed, and even the stubborn dialog comes back as
// IDCANCEL.
TEST_F(Win32Dialogs, ModalDialogsTakeScriptedInput)
{
    g_owner = CreateWindowExW(0, WC_STATICW, u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                              nullptr);
    auto& headless = kvwin::headless_backend();
    struct Case {
        const char* name;
        std::vector<std::function<void(HWND)>> input;
        bool stubborn;
        INT_PTR answer;
    };
    const auto type_name = [](HWND d) { SetDlgItemTextW(d, 300, u"typed"); };
    const auto press_ok = [](HWND d) { kvwin::headless_backend().click(GetDlgItem(d, IDOK)); };
    // It is queued after OK, so it fails the test if the loop runs it after the dialog has ended.
    const auto never = [](HWND) { ADD_FAILURE() << "input after the dialog ended"; };
    const Case cases[] = {
        {"type and OK", {type_name, press_ok, never}, false, 42},
        {"OK", {press_ok}, false, 1},
        {"no input: the close box cancels", {}, false, IDCANCEL},
        {"a dialog that will not close", {}, true, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops any action that an earlier case left queued.
        headless.clear();
        g_stubborn = c.stubborn;
        g_owner_enabled_inside = true;
        for (const auto& action : c.input) {
            headless.push_input(action);
        }
        // g_owner is passed as the dialog's owner, which is what the checks on its enabled state
        // below rely on.
        EXPECT_EQ(DialogBoxParamW(dialogs_, MAKEINTRESOURCEW(200), g_owner, ending_dialog, 0), c.answer);
        if (!c.stubborn) {
            EXPECT_FALSE(g_owner_enabled_inside);  // the owner waits while the dialog runs
        }
        EXPECT_TRUE(IsWindowEnabled(g_owner));
        EXPECT_EQ(GetActiveWindow(), g_owner);
        ASSERT_EQ(kvwin::top_level_windows().size(), 1u);  // the dialog is gone
    }
    headless.clear();  // the unused action of the first case
    g_stubborn = false;
    // A missing template makes DialogBoxParamW answer -1, and the owner stays enabled.
    EXPECT_EQ(DialogBoxParamW(dialogs_, MAKEINTRESOURCEW(999), g_owner, ending_dialog, 0), -1);
    EXPECT_TRUE(IsWindowEnabled(g_owner));
    DestroyWindow(g_owner);
}

}  // namespace
