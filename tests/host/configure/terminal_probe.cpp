// terminal_probe OUT [tall]: shows one modal dialog on the terminal display backend, as kavel
// does, and writes what the person left in it to OUT ("name=value" lines). The dialog has one
// control of each kind the driver's dialogs use; its "Ask..." button shows a Yes/No message
// box over it. Its owner-drawn colour list carries item data that are not the colours it
// draws ("White" carries black), as the driver's colour lists do. "tall" makes the dialog
// taller than any small terminal.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "win32/display.h"
#include "win32/text.h"

namespace {

enum : int { kCheck = 101, kList = 102, kEdit = 103, kSlider = 104, kAsk = 105, kLast = 106, kColors = 107 };

// The colour list's entries: the item data say the opposite of the swatch for White and Black.
struct ColorEntry {
    const char16_t* name;
    COLORREF item_data;
    COLORREF swatch;
};
constexpr ColorEntry kColorEntries[] = {
    {u"White", 0x000000, 0xFFFFFF}, {u"Black", 0xFFFFFF, 0x000000}, {u"Slate", 0x000000, 0x545454}};

// A dialog template in the standard in-memory layout: header, menu, class, title, font, then
// each item DWORD-aligned with its class (an atom or a name), title and no creation data.
class TemplateBuilder {
public:
    TemplateBuilder(const char16_t* title, short cx, short cy)
    {
        DLGTEMPLATE header{DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, cx, cy};
        append(&header, sizeof header);
        words({0, 0});  // no menu, the dialog class
        text(title);
        words({8});
        text(u"MS Sans Serif");
    }

    void item(const char16_t* class_name, WORD atom, const char16_t* title, DWORD style, WORD id, short x, short y,
              short cx, short cy)
    {
        align();
        DLGITEMTEMPLATE header{style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
        append(&header, sizeof header);
        if (atom != 0) {
            words({0xFFFF, atom});
        } else {
            text(class_name);
        }
        text(title);
        words({0});
        ++reinterpret_cast<DLGTEMPLATE*>(bytes_.data())->cdit;
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    void append(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void words(std::initializer_list<WORD> list)
    {
        for (WORD w : list) {
            append(&w, sizeof w);
        }
    }
    void text(const char16_t* s) { append(s, (std::char_traits<char16_t>::length(s) + 1) * sizeof(char16_t)); }
    void align()
    {
        while (bytes_.size() % 4 != 0) {
            bytes_.push_back(0);
        }
    }
    std::vector<unsigned char> bytes_;
};

int g_answer = 0;

std::string text_of(HWND dialog, int id)
{
    WCHAR buffer[256] = {};
    GetDlgItemTextW(dialog, id, buffer, 256);
    return kvwin::to_utf8(buffer);
}

struct Result {
    std::string lines;
} g_result;

void record(HWND dialog)
{
    const LRESULT selection = SendDlgItemMessageW(dialog, kList, CB_GETCURSEL, 0, 0);
    g_result.lines = "check=" + std::to_string(IsDlgButtonChecked(dialog, kCheck)) + "\n"
        + "list=" + std::to_string(selection) + "\n" + "edit=" + text_of(dialog, kEdit) + "\n"
        + "slider=" + std::to_string(SendDlgItemMessageW(dialog, kSlider, TBM_GETPOS, 0, 0)) + "\n"
        + "last=" + text_of(dialog, kLast) + "\n"
        + "colors=" + std::to_string(SendDlgItemMessageW(dialog, kColors, CB_GETCURSEL, 0, 0)) + "\n";
}

// An entry of the colour list: its name after a framed swatch of its own colour.
void draw_color_entry(const DRAWITEMSTRUCT& item)
{
    if (item.itemID >= std::size(kColorEntries)) {
        return;
    }
    const ColorEntry& entry = kColorEntries[item.itemID];
    const RECT& r = item.rcItem;
    const int side = r.bottom - r.top - 4;
    SetBkColor(item.hDC, GetSysColor(COLOR_WINDOW));
    SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    ExtTextOutW(item.hDC, r.left + side + 5, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, entry.name,
                static_cast<UINT>(std::char_traits<char16_t>::length(entry.name)), nullptr);
    const RECT swatch{r.left + 2, r.top + 2, r.left + 2 + side, r.bottom - 2};
    HBRUSH brush = CreateSolidBrush(entry.swatch);
    FillRect(item.hDC, &swatch, brush);
    DeleteObject(brush);
    FrameRect(item.hDC, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

INT_PTR CALLBACK probe_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        for (const char16_t* entry : {u"Plain Paper", u"Glossy Paper", u"Matte Film"}) {
            SendDlgItemMessageW(dialog, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        }
        SendDlgItemMessageW(dialog, kList, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageW(dialog, kSlider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
        SendDlgItemMessageW(dialog, kSlider, TBM_SETPOS, TRUE, 5);
        for (const ColorEntry& entry : kColorEntries) {
            const auto at = SendDlgItemMessageW(dialog, kColors, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name));
            SendDlgItemMessageW(dialog, kColors, CB_SETITEMDATA, static_cast<WPARAM>(at), entry.item_data);
        }
        SendDlgItemMessageW(dialog, kColors, CB_SETCURSEL, 0, 0);
        return TRUE;
    case WM_DRAWITEM: draw_color_entry(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            record(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            record(dialog);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case kAsk:
            g_answer = MessageBoxW(dialog, u"Use the new settings for every plot?", u"Probe question", MB_YESNO);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: terminal_probe OUT [tall]\n");
        return 2;
    }
    const bool tall = argc > 2 && std::strcmp(argv[2], "tall") == 0;
    kvwin::set_display_backend(std::make_shared<kvwin::TerminalBackend>());

    const short bottom = tall ? 240 : 100;
    TemplateBuilder builder(u"Probe Settings", 200, static_cast<short>(bottom + 22));
    builder.item(nullptr, 0x0080, u"&Enable colour", BS_AUTOCHECKBOX | WS_TABSTOP, kCheck, 10, 10, 90, 10);
    builder.item(nullptr, 0x0085, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kList, 10, 26, 90, 60);
    builder.item(nullptr, 0x0081, u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kEdit, 10, 44, 60, 12);
    builder.item(u"msctls_trackbar32", 0, u"", WS_TABSTOP, kSlider, 10, 62, 120, 14);
    builder.item(nullptr, 0x0080, u"Ask...", BS_PUSHBUTTON | WS_TABSTOP, kAsk, 140, 10, 50, 14);
    builder.item(nullptr, 0x0081, u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kLast, 10, bottom - 16, 60, 12);
    builder.item(nullptr, 0x0085, u"", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP,
                 kColors, 110, 44, 80, 60);
    builder.item(nullptr, 0x0080, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 40, bottom, 50, 14);
    builder.item(nullptr, 0x0080, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 110, bottom, 50, 14);

    const INT_PTR result = DialogBoxIndirectParamW(nullptr, builder.get(), nullptr, &probe_proc, 0);
    std::ofstream out(argv[1]);
    out << "result=" << result << "\n" << g_result.lines << "answer=" << g_answer << "\n";
    return 0;
}
