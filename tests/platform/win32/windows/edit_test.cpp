// The edit control: limit and selection messages, typed input against the limit and
// ES_NUMBER, and EN_UPDATE then EN_CHANGE after every change, the program's included.
#include "control_dialog.h"

namespace {

using kvtest::ControlDialogTest;
using kvtest::Note;
using kvtest::text;

class Win32Edit : public ControlDialogTest {
protected:
    std::pair<DWORD, DWORD> selection(int id) const
    {
        DWORD start = 99, end = 99;
        const auto packed =
            static_cast<DWORD>(send(id, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)));
        EXPECT_EQ(packed, static_cast<DWORD>(MAKELONG(start, end)));
        return {start, end};
    }
    static std::vector<Note> changed(int id)
    {
        return {{WM_COMMAND, id, EN_UPDATE, 0}, {WM_COMMAND, id, EN_CHANGE, 0}};
    }
};

TEST_F(Win32Edit, LimitAndSelectionMessages)
{
    open();
    EXPECT_EQ(send(1036, EM_GETLIMITTEXT), 0x7FFF);
    send(1036, EM_LIMITTEXT, 3);
    EXPECT_EQ(send(1036, EM_GETLIMITTEXT), 3);
    send(1036, EM_SETLIMITTEXT, 0);  // the largest limit
    EXPECT_EQ(send(1036, EM_GETLIMITTEXT), 0x7FFFFFFE);

    SetWindowTextW(item(1036), u"-75");
    EXPECT_EQ(selection(1036), std::make_pair(DWORD{0}, DWORD{0}));  // a new text: caret at 0
    struct Case {
        WPARAM start;
        LPARAM end;
        DWORD low, high;
    };
    const std::vector<Case> cases = {
        {0, -1, 0, 3},  // all
        {1, 2, 1, 2},
        {2, 1, 1, 2},                        // reversed
        {1, 9, 1, 3},                        // past the end: the end
        {static_cast<WPARAM>(-1), 0, 3, 3},  // -1: no selection, the caret stays (at 3)
        {5, 7, 3, 3},                        // a start past the end: the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.end));
        EXPECT_EQ(send(1036, EM_SETSEL, c.start, c.end), 0);
        EXPECT_EQ(selection(1036), std::make_pair(c.low, c.high));
    }
    const auto info = kvwin::window_info(item(1036));
    ASSERT_TRUE(info->edit.has_value());
    EXPECT_EQ(info->edit->limit, 0x7FFFFFFE);
}

TEST_F(Win32Edit, ProgramTextSendsUpdateThenChangeAndIsNotLimited)
{
    open();
    send(1036, EM_LIMITTEXT, 3);
    EXPECT_TRUE(SetDlgItemTextW(dialog_, 1036, u"-100"));  // longer than the limit
    EXPECT_EQ(kvtest::text_of(item(1036)), u"-100");
    EXPECT_EQ(notes(), changed(1036));
    EXPECT_FALSE(send(1036, EM_GETMODIFY));
    // The same text again is a change all the same.
    forget();
    SetWindowTextW(item(1036), u"-100");
    EXPECT_EQ(notes(), changed(1036));
}

TEST_F(Win32Edit, TypedInputHonoursTheLimitAndNumberStyle)
{
    open();
    send(1036, EM_LIMITTEXT, 3);
    send(1033, EM_LIMITTEXT, 2);
    struct Case {
        const char* line;
        int id;
        const char16_t* text;
        std::vector<int> codes;  // notifications in order
    };
    const std::vector<Case> cases = {
        // The first character gives the focus (EN_SETFOCUS), then each one changes the text.
        {"type 1036 \"-7\"", 1036, u"-7", {EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}},
        {"type 1036 \"5\"", 1036, u"-75", {EN_UPDATE, EN_CHANGE}},
        {"type 1036 \"1\"", 1036, u"-75", {EN_MAXTEXT}},  // full
        {"key Backspace", 1036, u"-7", {EN_UPDATE, EN_CHANGE}},
        {"key Home", 1036, u"-7", {}},
        {"key Delete", 1036, u"7", {EN_UPDATE, EN_CHANGE}},
        // A number field takes digits only; moving there takes the focus from the other.
        {"type 1033 \"1x\"", 1033, u"1", {EN_SETFOCUS, EN_UPDATE, EN_CHANGE}},
        {"type 1033 \"+\"", 1033, u"1", {}},
        {"type 1033 \"23\"", 1033, u"12", {EN_UPDATE, EN_CHANGE, EN_MAXTEXT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        forget();
        ASSERT_TRUE(input(c.line));
        EXPECT_EQ(kvtest::text_of(item(c.id)), c.text);
        std::vector<int> codes;
        for (const Note& n : notes()) {
            if (n.id == c.id) {
                codes.push_back(n.code);
            }
        }
        EXPECT_EQ(codes, c.codes);
    }
    EXPECT_TRUE(send(1033, EM_GETMODIFY));
    // Typing into a disabled field does nothing.
    EnableWindow(item(1033), FALSE);
    EXPECT_FALSE(input("type 1033 \"9\""));
    EXPECT_EQ(kvtest::text_of(item(1033)), u"12");
}

TEST_F(Win32Edit, TabSelectsTheWholeTextSoTypingReplacesIt)
{
    open();
    SetDlgItemTextW(dialog_, 1033, u"42");
    SetFocus(item(1036));
    ASSERT_TRUE(input("key Tab"));
    EXPECT_EQ(GetFocus(), item(1033));
    EXPECT_EQ(selection(1033), std::make_pair(DWORD{0}, DWORD{2}));
    ASSERT_TRUE(input("type 1033 \"7\""));
    EXPECT_EQ(kvtest::text_of(item(1033)), u"7");
}

TEST_F(Win32Edit, AnUpdateHandlerThatRewritesTheTextEnds)
{
    // The handler clamps the value as the Paper Config fields do: its own write runs it once
    // more on the clamped text, which is then left alone.
    open();
    int runs = 0;
    kvtest::dialog_log().handlers[{WM_COMMAND, 1036}] = [&](HWND d, WPARAM wparam, LPARAM) {
        if (HIWORD(wparam) == EN_UPDATE) {
            ++runs;
            BOOL ok = FALSE;
            const int value = static_cast<int>(GetDlgItemInt(d, 1036, &ok, TRUE));
            if (ok && value > 50) {
                SetDlgItemTextW(d, 1036, u"50");
            }
        }
        return 0;
    };
    ASSERT_TRUE(input("type 1036 \"75\""));
    EXPECT_EQ(kvtest::text_of(item(1036)), u"50");
    EXPECT_EQ(runs, 3);  // "7", "75", then the handler's own "50"
}

}  // namespace
