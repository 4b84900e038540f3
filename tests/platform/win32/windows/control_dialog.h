// Dialog 210 of the test module (an extended template with every kind of control) run by a
// dialog procedure that records what the controls tell it: WM_COMMAND notifications,
// WM_NOTIFY codes, scroll codes, owner-draw requests and help requests.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "windows_fixture.h"

namespace kvtest {

// One notification as the dialog received it.
struct Note {
    UINT message = 0;  // WM_COMMAND, WM_NOTIFY, WM_HSCROLL, WM_VSCROLL, WM_DRAWITEM, ...
    int id = 0;        // the control's id
    int code = 0;      // notification code, scroll code (LOWORD), draw stage or item id
    int value = 0;     // scroll position (HIWORD), item state, CB_GETCURSEL at the time, ...
    bool operator==(const Note& o) const
    {
        return message == o.message && id == o.id && code == o.code && value == o.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Note& n)
{
    return out << "{" << n.message << ", " << n.id << ", " << n.code << ", " << n.value << "}";
}

// What the recording procedure keeps, and the handlers a test adds for a message and
// control id (their answer goes into DWLP_MSGRESULT).
struct DialogLog {
    std::vector<Note> notes;
    std::vector<HELPINFO> help;
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<MEASUREITEMSTRUCT> measures;
    std::vector<NMCUSTOMDRAW> custom_draws;
    std::map<std::pair<UINT, int>, std::function<LRESULT(HWND, WPARAM, LPARAM)>> handlers;
    bool end_on_ok_cancel = true;  // IDOK and IDCANCEL end the dialog

    // Notes of one message kind (all when 0).
    std::vector<Note> of(UINT message) const
    {
        std::vector<Note> out;
        for (const Note& n : notes) {
            if (message == 0 || n.message == message) {
                out.push_back(n);
            }
        }
        return out;
    }
};

inline DialogLog& dialog_log()
{
    static DialogLog log;
    return log;
}

inline INT_PTR CALLBACK recording_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    DialogLog& log = dialog_log();
    int id = 0;
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: {
        id = LOWORD(wparam);
        HWND from = reinterpret_cast<HWND>(lparam);
        // A combo's notes carry its selection at the time of the notification.
        const int selection = from != nullptr && kvwin::window_info(from) && kvwin::window_info(from)->combo
            ? static_cast<int>(SendMessageW(from, CB_GETCURSEL, 0, 0))
            : 0;
        log.notes.push_back({message, id, HIWORD(wparam), selection});
        break;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        id = static_cast<int>(header->idFrom);
        int stage = 0;
        if (header->code == NM_CUSTOMDRAW) {
            const auto* cd = reinterpret_cast<const NMCUSTOMDRAW*>(lparam);
            log.custom_draws.push_back(*cd);
            stage = static_cast<int>(cd->dwDrawStage);
        }
        log.notes.push_back({message, id, static_cast<int>(header->code), stage});
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
        log.notes.push_back({message, id, LOWORD(wparam), static_cast<SHORT>(HIWORD(wparam))});
        break;
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        id = static_cast<int>(d->CtlID);
        log.draws.push_back(*d);
        log.notes.push_back({message, id, static_cast<int>(d->itemID), static_cast<int>(d->itemState)});
        break;
    }
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        id = static_cast<int>(m->CtlID);
        m->itemHeight = 15;  // the list asks its parent for the height
        log.measures.push_back(*m);
        break;
    }
    case WM_HELP: log.help.push_back(*reinterpret_cast<const HELPINFO*>(lparam)); return TRUE;
    default: return FALSE;
    }
    auto handler = log.handlers.find({message, id});
    if (handler != log.handlers.end()) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, handler->second(dialog, wparam, lparam));
        return TRUE;
    }
    if (message == WM_COMMAND && log.end_on_ok_cancel && (id == IDOK || id == IDCANCEL)) {
        EndDialog(dialog, id);
        return TRUE;
    }
    return FALSE;
}

class ControlDialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dialog_log() = DialogLog{};
    }
    void TearDown() override
    {
        if (dialog_ != nullptr && IsWindow(dialog_)) {
            DestroyWindow(dialog_);
        }
        dialog_log() = DialogLog{};
        WindowTest::TearDown();
    }
    // The dialog, modeless and shown, painted once, with the notes of its making forgotten.
    HWND open()
    {
        dialog_ = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(210), nullptr, recording_proc, 0);
        EXPECT_NE(dialog_, nullptr);
        ShowWindow(dialog_, SW_SHOW);
        kvwin::paint_window(dialog_);
        forget();
        return dialog_;
    }
    void forget()
    {
        DialogLog& log = dialog_log();
        log.notes.clear();
        log.draws.clear();
        log.custom_draws.clear();
        log.help.clear();
    }
    HWND item(int id) const { return GetDlgItem(dialog_, id); }
    LRESULT send(int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const
    {
        return SendMessageW(item(id), message, wparam, lparam);
    }
    bool input(const char* line) const
    {
        std::string error;
        const auto event = kvwin::parse_input_line(line, error);
        EXPECT_TRUE(event.has_value()) << line << ": " << error;
        return event && kvwin::apply_input(dialog_, *event);
    }
    static std::vector<Note>& notes() { return dialog_log().notes; }

    HWND dialog_ = nullptr;
};

inline LPARAM text(const char16_t* t)
{
    return reinterpret_cast<LPARAM>(t);
}

}  // namespace kvtest
