// The trackbar: its messages and answers, keys and drags with their scroll codes and
// NM_RELEASEDCAPTURE, and custom draw only in the paint step.
#include "control_dialog.h"

namespace {

using kvtest::ControlDialogTest;
using kvtest::dialog_log;
using kvtest::Note;

class Win32Trackbar : public ControlDialogTest {
protected:
    struct State {
        int min, max, position, page, line;
    };
    State state() const
    {
        return {static_cast<int>(send(1034, TBM_GETRANGEMIN)), static_cast<int>(send(1034, TBM_GETRANGEMAX)),
                static_cast<int>(send(1034, TBM_GETPOS)), static_cast<int>(send(1034, TBM_GETPAGESIZE)),
                static_cast<int>(send(1034, TBM_GETLINESIZE))};
    }
};

struct Step {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT answer;
    int min, max, position, page, line;
};

TEST_F(Win32Trackbar, MessagesAndAnswers)
{
    open();
    const std::vector<Step> steps = {
        // Defaults: 0..100 at 0, a page is a fifth of the range, a line is 1.
        {TBM_GETPOS, 0, 0, 0, 0, 100, 0, 20, 1},
        {TBM_SETPOS, TRUE, 70, 0, 0, 100, 70, 20, 1},
        {TBM_SETPOS, TRUE, 170, 0, 0, 100, 100, 20, 1},  // kept within the range
        // Signed 16-bit limits; the position moves into the new range.
        {TBM_SETRANGE, TRUE, MAKELPARAM(-50, 50), 0, -50, 50, 50, 20, 1},
        {TBM_SETPOS, TRUE, -75, 0, -50, 50, -50, 20, 1},
        {TBM_SETPAGESIZE, 0, 1, 20, -50, 50, -50, 1, 1},             // answers the previous size
        {TBM_SETRANGE, TRUE, MAKELPARAM(0, 50), 0, 0, 50, 0, 1, 1},  // a set page stays
        {TBM_SETLINESIZE, 0, 5, 1, 0, 50, 0, 1, 5},
        {TBM_SETRANGEMAX, TRUE, 4, 0, 0, 4, 0, 1, 5},
        {TBM_SETPOS, TRUE, 3, 0, 0, 4, 3, 1, 5},
        {TBM_SETRANGEMIN, TRUE, 3, 0, 3, 4, 3, 1, 5},
        {TBM_SETRANGEMAX, TRUE, 70, 0, 3, 70, 3, 1, 5},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        EXPECT_EQ(send(1034, s.message, s.wparam, s.lparam), s.answer);
        const State now = state();
        EXPECT_EQ(now.min, s.min);
        EXPECT_EQ(now.max, s.max);
        EXPECT_EQ(now.position, s.position);
        EXPECT_EQ(now.page, s.page);
        EXPECT_EQ(now.line, s.line);
    }
    // Tic marks of an automatic slider: both ends and every tic-frequency step between.
    send(1034, TBM_SETRANGE, TRUE, MAKELPARAM(-50, 50));
    send(1034, TBM_SETTICFREQ, 50);
    EXPECT_EQ(send(1034, TBM_GETNUMTICS), 3);
    send(1034, TBM_SETTICFREQ, 1);
    EXPECT_EQ(send(1034, TBM_GETNUMTICS), 101);
    EXPECT_EQ(kvwin::window_info(item(1034))->trackbar->tic_frequency, 1);
    // The program's changes tell the parent nothing.
    EXPECT_TRUE(notes().empty());
}

TEST_F(Win32Trackbar, KeysScrollAndEndTheTrack)
{
    open();
    send(1034, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
    send(1034, TBM_SETPAGESIZE, 0, 10);
    SetFocus(item(1034));
    struct Case {
        const char* key;
        int position;
        int code;  // -1: the key does nothing at the end of the range
    };
    const std::vector<Case> cases = {
        {"key Right", 1, TB_LINEDOWN}, {"key Down", 2, TB_LINEDOWN}, {"key Left", 1, TB_LINEUP},
        {"key PgDn", 11, TB_PAGEDOWN}, {"key PgUp", 1, TB_PAGEUP},   {"key End", 50, TB_BOTTOM},
        {"key Right", 50, -1},         {"key Home", 0, TB_TOP},      {"key Up", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        forget();
        ASSERT_TRUE(input(c.key));
        EXPECT_EQ(send(1034, TBM_GETPOS), c.position);
        std::vector<Note> expected;
        if (c.code >= 0) {
            expected.push_back({WM_HSCROLL, 1034, c.code, 0});
        }
        expected.push_back({WM_HSCROLL, 1034, TB_ENDTRACK, 0});
        EXPECT_EQ(dialog_log().of(WM_HSCROLL), expected);
    }
}

TEST_F(Win32Trackbar, DragTracksThePositionAndReleasesTheCapture)
{
    open();
    send(1034, TBM_SETRANGE, TRUE, MAKELPARAM(-70, 70));
    send(1034, TBM_SETPOS, TRUE, 0);
    kvwin::paint_window(dialog_);
    forget();
    ASSERT_TRUE(input("drag 1034 -35"));
    EXPECT_EQ(send(1034, TBM_GETPOS), -35);
    std::vector<Note> scrolls;
    for (const Note& n : notes()) {
        if (n.id == 1034 && (n.message != WM_NOTIFY || n.code != static_cast<int>(NM_CUSTOMDRAW))) {
            scrolls.push_back(n);
        }
    }
    const std::vector<Note> expected = {
        {WM_HSCROLL, 1034, TB_THUMBTRACK, -35},
        {WM_HSCROLL, 1034, TB_THUMBPOSITION, -35},
        {WM_HSCROLL, 1034, TB_ENDTRACK, 0},
        {WM_NOTIFY, 1034, static_cast<int>(NM_RELEASEDCAPTURE), 0},
    };
    EXPECT_EQ(scrolls, expected);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(kvwin::window_info(item(1034))->trackbar->dragging);
    // Outside the range there is nowhere to drag to.
    EXPECT_FALSE(input("drag 1034 71"));
    // A click beside the thumb pages towards it.
    forget();
    ASSERT_TRUE(input("click 1034"));             // the centre: right of the thumb at -35
    EXPECT_EQ(send(1034, TBM_GETPOS), -35 + 28);  // a page is a fifth of 140
    EXPECT_EQ(dialog_log().of(WM_HSCROLL).front(), (Note{WM_HSCROLL, 1034, TB_PAGEDOWN, 0}));
}

TEST_F(Win32Trackbar, CustomDrawOnlyWhilePainting)
{
    open();
    send(1034, TBM_SETPOS, TRUE, 40);
    EXPECT_TRUE(dialog_log().custom_draws.empty());
    kvwin::paint_window(dialog_);
    ASSERT_EQ(dialog_log().custom_draws.size(), 1u);
    EXPECT_EQ(dialog_log().custom_draws[0].dwDrawStage, CDDS_PREPAINT);
    EXPECT_EQ(dialog_log().custom_draws[0].hdr.hwndFrom, item(1034));

    // The parent asks for the parts and the post-paint stage.
    forget();
    dialog_log().handlers[{WM_NOTIFY, 1034}] = [](HWND, WPARAM, LPARAM lparam) -> LRESULT {
        const auto* cd = reinterpret_cast<const NMCUSTOMDRAW*>(lparam);
        if (cd->dwDrawStage == CDDS_PREPAINT) {
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        }
        return cd->dwItemSpec == TBCD_THUMB ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
    };
    send(1034, TBM_SETPOS, TRUE, 41);
    kvwin::paint_window(dialog_);
    std::vector<std::pair<DWORD, DWORD_PTR>> stages;
    for (const NMCUSTOMDRAW& cd : dialog_log().custom_draws) {
        stages.emplace_back(cd.dwDrawStage, cd.dwItemSpec);
    }
    const std::vector<std::pair<DWORD, DWORD_PTR>> expected = {
        {CDDS_PREPAINT, 0},
        {CDDS_ITEMPREPAINT, TBCD_TICS},
        {CDDS_ITEMPREPAINT, TBCD_CHANNEL},
        {CDDS_ITEMPREPAINT, TBCD_THUMB},
        {CDDS_ITEMPOSTPAINT, TBCD_THUMB},
        {CDDS_POSTPAINT, 0},
    };
    EXPECT_EQ(stages, expected);
    // A position set to what it is, or set without redraw, paints nothing.
    forget();
    send(1034, TBM_SETPOS, TRUE, 41);
    send(1034, TBM_SETPOS, FALSE, 42);
    kvwin::paint_window(dialog_);
    EXPECT_TRUE(dialog_log().custom_draws.empty());
    EXPECT_EQ(send(1034, TBM_GETPOS), 42);
}

TEST_F(Win32Trackbar, SliderAndEditThatMoveEachOtherDoNotRecurse)
{
    // As the Paper Config dialog: the slider's custom draw writes its value into the edit, the
    // edit's EN_UPDATE moves the slider. Nothing is sent from inside a state change, and the
    // paint step ends once both agree.
    open();
    send(1034, TBM_SETRANGE, TRUE, MAKELPARAM(-50, 50));
    int draws = 0, updates = 0;
    auto& log = dialog_log();
    log.handlers[{WM_NOTIFY, 1034}] = [&](HWND d, WPARAM, LPARAM lparam) -> LRESULT {
        if (reinterpret_cast<const NMHDR*>(lparam)->code == NM_CUSTOMDRAW) {
            ++draws;
            SetDlgItemInt(d, 1036, static_cast<UINT>(SendDlgItemMessageW(d, 1034, TBM_GETPOS, 0, 0)), TRUE);
        }
        return 0;
    };
    log.handlers[{WM_COMMAND, 1036}] = [&](HWND d, WPARAM wparam, LPARAM) -> LRESULT {
        if (HIWORD(wparam) == EN_UPDATE) {
            ++updates;
            BOOL ok = FALSE;
            const int value = static_cast<int>(GetDlgItemInt(d, 1036, &ok, TRUE));
            if (ok) {
                SendDlgItemMessageW(d, 1034, TBM_SETPOS, TRUE, value);
            }
        }
        return 0;
    };
    SetFocus(item(1034));
    ASSERT_TRUE(input("key PgUp"));
    EXPECT_EQ(send(1034, TBM_GETPOS), -20);
    EXPECT_EQ(kvtest::text_of(item(1036)), u"-20");
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(updates, 1);
    // Typing moves the slider; -205 is out of its range, so it stops at -50 and its next paint
    // writes that back into the edit, whose update then changes nothing.
    draws = updates = 0;
    ASSERT_TRUE(input("type 1036 \"5\""));
    EXPECT_EQ(send(1034, TBM_GETPOS), -50);
    EXPECT_EQ(kvtest::text_of(item(1036)), u"-50");
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(updates, 2);
}

}  // namespace
