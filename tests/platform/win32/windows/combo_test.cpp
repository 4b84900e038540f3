// The combo box: its messages and answers, the notifications of a person's choice (and none
// for the program's own changes), and owner drawing in the paint step.
#include "control_dialog.h"

namespace {

using kvtest::ControlDialogTest;
using kvtest::Note;
using kvtest::text;

class Win32Combo : public ControlDialogTest {};

struct Step {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT answer;
    int count;
    int selection;
};

TEST_F(Win32Combo, MessagesAndAnswers)
{
    open();
    const WPARAM none = static_cast<WPARAM>(-1);
    const std::vector<Step> steps = {
        {CB_GETCOUNT, 0, 0, 0, 0, CB_ERR},
        {CB_SETCURSEL, 0, 0, CB_ERR, 0, CB_ERR},  // an empty list has nothing to select
        {CB_ADDSTRING, 0, text(u"Plain Paper"), 0, 1, CB_ERR},
        {CB_ADDSTRING, 0, text(u"Photo Glossy"), 1, 2, CB_ERR},
        {CB_INSERTSTRING, none, text(u"Photo Matte"), 2, 3, CB_ERR},  // -1: at the end
        {CB_INSERTSTRING, 0, text(u"Auto"), 0, 4, CB_ERR},
        {CB_INSERTSTRING, 9, text(u"Far"), CB_ERR, 4, CB_ERR},  // past the end
        {CB_SETCURSEL, 2, 0, 2, 4, 2},
        {CB_INSERTSTRING, 1, text(u"Before"), 1, 5, 3},  // the selection moves with its entry
        {CB_GETLBTEXTLEN, 3, 0, 12, 5, 3},
        {CB_GETLBTEXTLEN, 5, 0, CB_ERR, 5, 3},
        {CB_SETITEMDATA, 3, 0xFFFFFF, TRUE, 5, 3},
        {CB_GETITEMDATA, 3, 0, 0xFFFFFF, 5, 3},
        {CB_GETITEMDATA, 0, 0, 0, 5, 3},
        {CB_SETITEMDATA, 7, 1, CB_ERR, 5, 3},
        {CB_GETITEMDATA, 7, 0, CB_ERR, 5, 3},
        // Prefixes without regard to case, searched after wParam and round to the start.
        {CB_FINDSTRING, none, text(u"photo"), 3, 5, 3},
        {CB_FINDSTRING, 3, text(u"PHOTO"), 4, 5, 3},
        {CB_FINDSTRING, 4, text(u"photo"), 3, 5, 3},
        {CB_FINDSTRING, none, text(u"Paper"), CB_ERR, 5, 3},
        {CB_FINDSTRING, none, text(u""), CB_ERR, 5, 3},
        {CB_FINDSTRINGEXACT, none, text(u"photo"), CB_ERR, 5, 3},
        {CB_FINDSTRINGEXACT, none, text(u"photo matte"), 4, 5, 3},
        {CB_SELECTSTRING, none, text(u"pl"), 2, 5, 2},
        {CB_SELECTSTRING, none, text(u"Nothing"), CB_ERR, 5, 2},  // the selection stays
        {CB_SELECTSTRING, none, text(u""), CB_ERR, 5, 2},
        {CB_DELETESTRING, 0, 0, 4, 4, 1},       // before the selection: it moves up
        {CB_DELETESTRING, 1, 0, 3, 3, CB_ERR},  // the selected one: none left
        {CB_DELETESTRING, 3, 0, CB_ERR, 3, CB_ERR},
        {CB_SETCURSEL, 1, 0, 1, 3, 1},
        {CB_SETCURSEL, none, 0, CB_ERR, 3, CB_ERR},  // -1 clears
        {CB_SETCURSEL, 1, 0, 1, 3, 1},
        {CB_SETCURSEL, 3, 0, CB_ERR, 3, CB_ERR},  // past the end clears too
        {CB_SHOWDROPDOWN, TRUE, 0, TRUE, 3, CB_ERR},
        {CB_GETDROPPEDSTATE, 0, 0, TRUE, 3, CB_ERR},
        {CB_SHOWDROPDOWN, FALSE, 0, TRUE, 3, CB_ERR},
        {CB_GETDROPPEDSTATE, 0, 0, FALSE, 3, CB_ERR},
        {WM_SETTEXT, 0, text(u"Before"), CB_ERR, 3, CB_ERR},  // a drop-down list has no edit
        {CB_RESETCONTENT, 0, 0, CB_OKAY, 0, CB_ERR},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        EXPECT_EQ(send(1002, s.message, s.wparam, s.lparam), s.answer);
        EXPECT_EQ(send(1002, CB_GETCOUNT), s.count);
        EXPECT_EQ(send(1002, CB_GETCURSEL), s.selection);
    }
    // The program's changes select and open lists, but only the opening and closing of the
    // list tell the parent: CB_SETCURSEL and CB_SELECTSTRING send no CBN_SELCHANGE.
    const std::vector<Note> expected = {{WM_COMMAND, 1002, CBN_DROPDOWN, CB_ERR},
                                        {WM_COMMAND, 1002, CBN_SELENDCANCEL, CB_ERR},
                                        {WM_COMMAND, 1002, CBN_CLOSEUP, CB_ERR}};
    EXPECT_EQ(notes(), expected);
}

TEST_F(Win32Combo, TextsOfEntriesAndOfTheBox)
{
    open();
    send(1002, CB_ADDSTRING, 0, text(u"1.8"));
    send(1002, CB_ADDSTRING, 0, text(u"2.2"));
    WCHAR buffer[16] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(send(1002, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::u16string(buffer), u"2.2");
    EXPECT_EQ(send(1002, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
    // The box's own text is the selected entry's.
    EXPECT_EQ(GetWindowTextLengthW(item(1002)), 0);
    EXPECT_EQ(kvtest::text_of(item(1002)), u"");
    send(1002, CB_SETCURSEL, 1);
    EXPECT_EQ(kvtest::text_of(item(1002)), u"2.2");
    EXPECT_EQ(GetWindowTextLengthW(item(1002)), 3);
}

TEST_F(Win32Combo, ChoosingAnEntryTellsTheParentInOrder)
{
    open();
    for (const char16_t* t : {u"Auto", u"Plain Paper", u"Photo Glossy"}) {
        send(1002, CB_ADDSTRING, 0, text(t));
    }
    send(1002, CB_SETCURSEL, 0);
    ASSERT_TRUE(input("select 1002 \"photo\""));
    // The selection is already the new one when the list closes.
    const std::vector<Note> chosen = {{WM_COMMAND, 1002, CBN_DROPDOWN, 0},
                                      {WM_COMMAND, 1002, CBN_SELENDOK, 2},
                                      {WM_COMMAND, 1002, CBN_CLOSEUP, 2},
                                      {WM_COMMAND, 1002, CBN_SELCHANGE, 2}};
    EXPECT_EQ(notes(), chosen);
    EXPECT_FALSE(kvwin::window_info(item(1002))->combo->dropped);

    // The same entry again: opened and closed, no change.
    forget();
    ASSERT_TRUE(input("select 1002 #2"));
    const std::vector<Note> same = {
        {WM_COMMAND, 1002, CBN_DROPDOWN, 2}, {WM_COMMAND, 1002, CBN_SELENDOK, 2}, {WM_COMMAND, 1002, CBN_CLOSEUP, 2}};
    EXPECT_EQ(notes(), same);

    // Entries that are not there: nothing happens.
    forget();
    EXPECT_FALSE(input("select 1002 #3"));
    EXPECT_FALSE(input("select 1002 \"Matte\""));
    EXPECT_TRUE(notes().empty());
}

TEST_F(Win32Combo, KeysMoveTheSelectionOfAClosedList)
{
    open();
    for (const char16_t* t : {u"1.6", u"1.8", u"2.0", u"2.2", u"2.4"}) {
        send(1002, CB_ADDSTRING, 0, text(t));
    }
    SetFocus(item(1002));
    forget();
    struct Case {
        const char* key;
        int selection;
        bool change;
    };
    const std::vector<Case> cases = {
        {"key Down", 0, true},                                                // from no selection to the first
        {"key Down", 1, true}, {"key Up", 0, true},    {"key Up", 0, false},  // at the top
        {"key End", 4, true},  {"key Down", 4, false}, {"key Home", 0, true}, {"key PgDn", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        forget();
        ASSERT_TRUE(input(c.key));
        EXPECT_EQ(send(1002, CB_GETCURSEL), c.selection);
        const std::vector<Note> expected =
            c.change ? std::vector<Note>{{WM_COMMAND, 1002, CBN_SELCHANGE, c.selection}} : std::vector<Note>{};
        EXPECT_EQ(notes(), expected);
    }
    // F4 opens the list, arrows move in it, Enter closes it with the choice.
    forget();
    ASSERT_TRUE(input("key F4"));
    EXPECT_TRUE(send(1002, CB_GETDROPPEDSTATE));
    ASSERT_TRUE(input("key Up"));
    ASSERT_TRUE(input("key Enter"));
    EXPECT_FALSE(send(1002, CB_GETDROPPEDSTATE));
    const std::vector<Note> dropped = {{WM_COMMAND, 1002, CBN_DROPDOWN, 4},
                                       {WM_COMMAND, 1002, CBN_SELCHANGE, 3},
                                       {WM_COMMAND, 1002, CBN_SELENDOK, 3},
                                       {WM_COMMAND, 1002, CBN_CLOSEUP, 3}};
    EXPECT_EQ(notes(), dropped);
}

TEST_F(Win32Combo, OwnerDrawnListMeasuresAtCreationAndDrawsWhenPainted)
{
    open();
    // Measured when made: the selection field (-1), then the entries (0).
    const auto& measures = kvtest::dialog_log().measures;
    ASSERT_EQ(measures.size(), 2u);
    EXPECT_EQ(measures[0].CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(measures[0].CtlID, 1004u);
    EXPECT_EQ(measures[0].itemID, static_cast<UINT>(-1));
    EXPECT_EQ(measures[1].itemID, 0u);
    EXPECT_EQ(kvwin::window_info(item(1004))->combo->item_height, 15);
    EXPECT_EQ(send(1004, CB_GETITEMHEIGHT, 0), 15);

    // Filling and selecting draws nothing by itself; the paint step draws the field.
    for (const char16_t* t : {u"White", u"Red", u"Yellow"}) {
        send(1004, CB_ADDSTRING, 0, text(t));
    }
    send(1004, CB_SETITEMDATA, 1, 0x0000FF);
    send(1004, CB_SETCURSEL, 1);
    EXPECT_TRUE(kvtest::dialog_log().draws.empty());

    struct Case {
        const char* what;
        std::function<void()> change;
        UINT item;
        UINT state;
    };
    const UINT edit = ODS_COMBOBOXEDIT;
    const std::vector<Case> cases = {
        {"selected, no focus", [] {}, 1, edit},
        {"focus", [&] { SetFocus(item(1004)); }, 1, edit | ODS_SELECTED | ODS_FOCUS},
        {"disabled", [&] { EnableWindow(item(1004), FALSE); }, 1, edit | ODS_DISABLED},
        {"no selection", [&] { send(1004, CB_SETCURSEL, static_cast<WPARAM>(-1)); }, static_cast<UINT>(-1),
         edit | ODS_DISABLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        c.change();
        kvwin::paint_window(dialog_);
        const auto& draws = kvtest::dialog_log().draws;
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].CtlType, static_cast<UINT>(ODT_COMBOBOX));
        EXPECT_EQ(draws[0].hwndItem, item(1004));
        EXPECT_EQ(draws[0].itemID, c.item);
        EXPECT_EQ(draws[0].itemState, c.state);
        EXPECT_EQ(draws[0].itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
        EXPECT_EQ(draws[0].itemData, c.item == 1 ? 0x0000FFu : 0u);
        EXPECT_LT(draws[0].rcItem.left, draws[0].rcItem.right);
        forget();
        kvwin::paint_window(dialog_);  // nothing changed: nothing drawn
        EXPECT_TRUE(kvtest::dialog_log().draws.empty());
    }

    // An open list draws the field and every entry; the selected one with the focus.
    EnableWindow(item(1004), TRUE);
    send(1004, CB_SETCURSEL, 2);
    send(1004, CB_SHOWDROPDOWN, TRUE);
    forget();
    kvwin::paint_window(dialog_);
    std::vector<std::pair<UINT, UINT>> drawn;
    for (const DRAWITEMSTRUCT& d : kvtest::dialog_log().draws) {
        drawn.emplace_back(d.itemID, d.itemState);
    }
    const std::vector<std::pair<UINT, UINT>> expected = {{2, edit}, {0, 0}, {1, 0}, {2, ODS_SELECTED | ODS_FOCUS}};
    EXPECT_EQ(drawn, expected);
    send(1004, CB_SHOWDROPDOWN, FALSE);
}

TEST_F(Win32Combo, ClosedBoxIsItsFieldAndTheTemplateHeightIsTheOpenList)
{
    open();
    RECT closed{};
    GetWindowRect(item(1004), &closed);
    EXPECT_EQ(closed.bottom - closed.top, 15 + 6);  // the measured field and its border
    RECT list{};
    ASSERT_TRUE(send(1004, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list)));
    RECT dialog_units{0, 0, 0, 70};
    MapDialogRect(dialog_, &dialog_units);
    EXPECT_EQ(list.bottom - list.top, dialog_units.bottom);
}

}  // namespace
