// The dialog manager around the controls: tab order and groups, the default push button,
// Enter, Escape, F1 and the close box, disabled controls, and the dialog item helpers.
#include "control_dialog.h"

namespace {

using kvtest::ControlDialogTest;
using kvtest::dialog_log;
using kvtest::Note;

// Adds two readers to the dialog fixture: which control holds the focus, and which buttons have
// been clicked so far.
class Win32DialogKeys : public ControlDialogTest {
protected:
    // Answers 0 when no window has the focus, so GetDlgCtrlID is never called on null, and a
    // comparison with a real control id fails instead.
    int focus_id() const { return GetFocus() != nullptr ? GetDlgCtrlID(GetFocus()) : 0; }
    // Keeps only the BN_CLICKED notes among the logged WM_COMMANDs, in the order they were logged.
    // Other codes that arrive by WM_COMMAND, such as edit notifications, therefore do not disturb
    // comparisons with expected click lists.
    std::vector<Note> commands() const
    {
        std::vector<Note> out;
        for (const Note& n : dialog_log().of(WM_COMMAND)) {
            if (n.code == BN_CLICKED) {
                out.push_back(n);
            }
        }
        return out;
    }
};

// Walks the whole tab order forward from the initial focus and back round to it. It then checks
// that a hidden control drops out of the walk and that Shift+Tab wraps from the first stop to the
// last.
TEST_F(Win32DialogKeys, TabOrderSkipsWhatCannotTakeTheFocus)
{
    open();
    // The first tab stop has the focus after WM_INITDIALOG answered TRUE.
    EXPECT_EQ(focus_id(), 1002);
    // The static has no WS_TABSTOP and 1050 is disabled: Tab passes both.
    const std::vector<int> forward = {1004, 1036, 1033, 1034, 1037, 1038, 1028, 1032, IDOK, IDCANCEL, 1002};
    // There are eleven presses; the last one wraps from IDCANCEL back to 1002, so the focus ends
    // where it began.
    for (int id : forward) {
        ASSERT_TRUE(input("key Tab"));
        EXPECT_EQ(focus_id(), id);
    }
    ShowWindow(item(1004), SW_HIDE);  // hidden controls are skipped too
    // The focus is on 1002, and 1004 is now hidden, so Tab lands on 1036.
    ASSERT_TRUE(input("key Tab"));
    EXPECT_EQ(focus_id(), 1036);
    ASSERT_TRUE(input("key Shift+Tab"));
    EXPECT_EQ(focus_id(), 1002);
    ASSERT_TRUE(input("key Shift+Tab"));  // wraps to the last
    EXPECT_EQ(focus_id(), IDCANCEL);
    // With no start window, the forward search answers the first tab stop and the backward search
    // the last, the same places where Tab and Shift+Tab wrap.
    EXPECT_EQ(GetNextDlgTabItem(dialog_, nullptr, FALSE), item(1002));
    EXPECT_EQ(GetNextDlgTabItem(dialog_, nullptr, TRUE), item(IDCANCEL));
}

// Right and Down move within the radio group, check the button they reach and uncheck the one they
// leave. Each move also counts as a click, so commands() shows one BN_CLICKED per arrow.
TEST_F(Win32DialogKeys, ArrowsMoveInsideARadioGroupAndCheck)
{
    open();
    // The focus is set directly rather than by a click, so nothing is logged before the arrows.
    SetFocus(item(1037));
    ASSERT_TRUE(input("key Right"));
    EXPECT_EQ(focus_id(), 1038);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1038), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1037), static_cast<UINT>(BST_UNCHECKED));
    ASSERT_TRUE(input("key Down"));  // the group wraps; the check box is another group
    EXPECT_EQ(focus_id(), 1037);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1037), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1038), static_cast<UINT>(BST_UNCHECKED));
    // There is one click per arrow press: 1038 for Right, then 1037 for Down.
    const std::vector<Note> clicks = {{WM_COMMAND, 1038, BN_CLICKED, 0}, {WM_COMMAND, 1037, BN_CLICKED, 0}};
    EXPECT_EQ(commands(), clicks);
    // Searching backward from 1037 in a group of two wraps round to 1038.
    EXPECT_EQ(GetNextDlgGroupItem(dialog_, item(1037), TRUE), item(1038));
    // A group runs to the next WS_GROUP: after 1028 come 1050 (disabled) and 1032.
    EXPECT_EQ(GetNextDlgGroupItem(dialog_, item(1028), FALSE), item(1032));
}

// Each case sets the focus or the default, clears the log, presses one key and checks which button
// was clicked, if any. The cases share one open dialog, so later cases start from the state that
// earlier ones left, such as the moved default.
TEST_F(Win32DialogKeys, EnterEscapeAndSpace)
{
    open();
    // Stops OK and Cancel from ending the dialog, so every case runs against the same window.
    dialog_log().end_on_ok_cancel = false;
    struct Case {
        const char* what;
        std::function<void()> before;
        const char* key;
        int pressed;  // 0: nothing
    };
    const std::vector<Case> cases = {
        {"default button", [&] { SetFocus(item(1036)); }, "key Enter", IDOK},
        {"focused push button", [&] { SetFocus(item(1032)); }, "key Enter", 1032},
        {"escape", [&] { SetFocus(item(1036)); }, "key Escape", IDCANCEL},
        {"space on a check box", [&] { SetFocus(item(1028)); }, "key Space", 1028},
        {"new default",
         [&] {
             // Moves the default to 1032 while the focus sits in edit 1036, so Enter must follow
             // the new default rather than the focused control.
             SendMessageW(dialog_, DM_SETDEFID, 1032, 0);
             SetFocus(item(1036));
         },
         "key Enter", 1032},
        {"disabled default", [&] { EnableWindow(item(1032), FALSE); }, "key Enter", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Clears the log after the setup, so side effects of the setup are not counted as results
        // of the key.
        forget();
        ASSERT_TRUE(input(c.key));
        const std::vector<Note> expected =
            c.pressed != 0 ? std::vector<Note>{{WM_COMMAND, c.pressed, BN_CLICKED, 0}} : std::vector<Note>{};
        EXPECT_EQ(commands(), expected);
    }
    // Space toggled 1028 exactly once during the cases, so the box ends checked.
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1028), static_cast<UINT>(BST_CHECKED));
    // DM_SETDEFID moved the default look from OK to 1032.
    EXPECT_EQ(kvwin::window_info(dialog_)->default_id, 1032);
    // The old default lost BS_DEFPUSHBUTTON and is a plain push button again, while 1032 gained
    // it.
    EXPECT_EQ(GetWindowLongW(item(IDOK), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
    EXPECT_EQ(GetWindowLongW(item(1032), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
}

// With no DM_SETDEFID sent, the default comes from the template: IDOK in the low word and
// DC_HASDEFID in the high word.
TEST_F(Win32DialogKeys, DefaultButtonOfTheTemplate)
{
    open();
    EXPECT_EQ(SendMessageW(dialog_, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

TEST_F(Win32DialogKeys, F1SendsHelpWithTheFocusedControlsHelpId)
{
    open();
    SetFocus(item(1036));
    ASSERT_TRUE(input("key F1"));
    // A single F1 press sends exactly one WM_HELP.
    ASSERT_EQ(dialog_log().help.size(), 1u);
    const HELPINFO& help = dialog_log().help[0];
    EXPECT_EQ(help.cbSize, sizeof(HELPINFO));
    EXPECT_EQ(help.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(help.iCtrlId, 1036);
    EXPECT_EQ(help.hItemHandle, item(1036));
    EXPECT_EQ(help.dwContextId, 1036u);  // the extended template's help id
    // The dialog's own help id, 5000, comes from its template. A control with no help id, such as
    // 1033, reads as 0.
    EXPECT_EQ(GetWindowContextHelpId(dialog_), 5000u);
    EXPECT_EQ(GetWindowContextHelpId(item(1033)), 0u);
}

// After the close box, clicks on a disabled control or an unknown id are refused by input() and
// log nothing.
TEST_F(Win32DialogKeys, CloseBoxIsCancelAndDisabledControlsTakeNoInput)
{
    open();
    dialog_log().end_on_ok_cancel = false;
    // The close box arrives as a BN_CLICKED from IDCANCEL.
    ASSERT_TRUE(input("close"));
    EXPECT_EQ(commands(), (std::vector<Note>{{WM_COMMAND, IDCANCEL, BN_CLICKED, 0}}));
    forget();
    // 1050 is disabled in the template, so the click is refused.
    EXPECT_FALSE(input("click 1050"));
    EnableWindow(item(1028), FALSE);
    EXPECT_FALSE(input("click 1028"));
    EXPECT_FALSE(input("click 4711"));  // no such control
    EXPECT_TRUE(commands().empty());
    // The refused click on 1028 did not toggle it.
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1028), static_cast<UINT>(BST_UNCHECKED));
}

// Each case writes a text into edit 1036 and reads it back as a signed or unsigned number. For
// example, "  -75" read as signed skips the spaces and gives -75 as a UINT, 4294967221.
// "4294967296" overflows an unsigned read, and "2147483648" lies above the signed maximum, so both
// report failure with 0.
TEST_F(Win32DialogKeys, ItemNumbersAndChecks)
{
    open();
    struct Case {
        const char16_t* text;
        BOOL is_signed;
        UINT value;
        BOOL translated;
    };
    const std::vector<Case> cases = {
        {u"42", FALSE, 42, TRUE},
        {u"  -75", TRUE, static_cast<UINT>(-75), TRUE},
        {u"-75", FALSE, 0, FALSE},
        {u"", TRUE, 0, FALSE},
        {u"12x", TRUE, 0, FALSE},
        {u"-", TRUE, 0, FALSE},
        {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"4294967296", FALSE, 0, FALSE},
        {u"-2147483648", TRUE, 0x80000000u, TRUE},
        {u"2147483648", TRUE, 0, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kvwin::to_utf8(c.text));
        SetDlgItemTextW(dialog_, 1036, c.text);
        // 2 is neither TRUE nor FALSE, so if GetDlgItemInt leaves the flag unwritten the check
        // fails.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog_, 1036, &translated, c.is_signed), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    // The same bits are formatted differently: as signed they give -50, as unsigned they give 2^32
    // - 50 = 4294967246.
    EXPECT_TRUE(SetDlgItemInt(dialog_, 1036, static_cast<UINT>(-50), TRUE));
    EXPECT_EQ(kvtest::text_of(item(1036)), u"-50");
    EXPECT_TRUE(SetDlgItemInt(dialog_, 1036, static_cast<UINT>(-50), FALSE));
    EXPECT_EQ(kvtest::text_of(item(1036)), u"4294967246");

    EXPECT_TRUE(CheckDlgButton(dialog_, 1028, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1028), static_cast<UINT>(BST_CHECKED));
    // 4711 is no control of this dialog, so the call fails.
    EXPECT_FALSE(CheckDlgButton(dialog_, 4711, BST_CHECKED));
    // Checks 1038 and unchecks every other button in the range 1037..1038.
    EXPECT_TRUE(CheckRadioButton(dialog_, 1037, 1038, 1038));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1037), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1038), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(commands().empty());  // the program's checks click nothing
}

}  // namespace
