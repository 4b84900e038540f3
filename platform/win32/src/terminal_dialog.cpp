// A modal dialog as a terminal screen. The template's layout becomes a grid of cells: a column
// per four dialog units of width, a row per character height. A label may spread over the free
// cells beside its control and wrap at a space onto free cells below, and a dialog whose labels
// still do not fit is laid out on more, narrower columns. A dialog larger than the terminal
// scrolls, up and down and sideways, so that the focused control is always in view. The
// keyboard becomes the same input events (win32/input.h) that scripts give, so a person and a
// script drive the dialog through one path.
#include "terminal_dialog.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "terminal_dialog_screen.h"
#include "win32/display.h"
#include "win32/gdi.h"
#include "win32/input.h"
#include "win32/text.h"
#include "win32/window.h"

namespace kvwin::detail {

namespace {

enum class Kind { group, check, radio, push, text, picture, combo, edit, slider, progress, other };

bool class_is(const WindowInfo& info, const char16_t* name)
{
    return _wcsicmp(info.class_name.c_str(), name) == 0;
}

Kind kind_of(const WindowInfo& info)
{
    if (class_is(info, u"Button")) {
        switch (info.style & BS_TYPEMASK) {
        case BS_GROUPBOX: return Kind::group;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: return Kind::check;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return Kind::radio;
        default: return Kind::push;
        }
    }
    if (class_is(info, u"Static")) {
        const DWORD type = info.style & SS_TYPEMASK;
        return type == SS_BITMAP || type == SS_ICON ? Kind::picture : Kind::text;
    }
    if (info.combo)
        return Kind::combo;
    if (info.edit)
        return Kind::edit;
    if (info.trackbar)
        return Kind::slider;
    if (info.progress)
        return Kind::progress;
    return Kind::other;
}

// A control's text as a person reads it: "&" marks the access key and "&&" is one "&".
std::u16string shown_text(const std::u16string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        if (text[i] != u'\t' && text[i] != u'\r' && text[i] != u'\n') {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Where a control lies on the dialog's grid of cells.
struct Cells {
    int row = 0;
    int col = 0;
    int height = 1;
    int width = 1;
};

// One line of a control's label on the grid.
struct LabelLine {
    int row = 0;
    int col = 0;
    int width = 0;  // cells
    std::u16string text;
};

struct Control {
    WindowInfo info;
    Kind kind = Kind::other;
    Cells cells;
    std::vector<LabelLine> label;  // check boxes, radio and push buttons, texts
};

// Pixels per cell: a character of the dialog's font (four dialog units wide, eight high); a
// dialog laid out wider has more columns, each narrower.
class Grid {
public:
    Grid(HWND dialog, int extra_cols)
    {
        RECT unit{0, 0, 4, 8};
        if (MapDialogRect(dialog, &unit) && unit.right > 0 && unit.bottom > 0) {
            px_col_ = unit.right;
            px_row_ = unit.bottom;
        }
        RECT client{};
        GetClientRect(dialog, &client);
        cols_ = std::max(1, static_cast<int>(std::ceil(client.right / px_col_)));
        if (extra_cols > 0) {
            cols_ += extra_cols;
            px_col_ = static_cast<double>(client.right) / cols_;
        }
        rows_ = std::max(1, static_cast<int>(std::ceil(client.bottom / px_row_)));
    }

    int rows() const { return rows_; }
    int cols() const { return cols_; }

    Cells place(const Control& control) const
    {
        const RECT& r = control.info.rect;
        Cells c;
        c.col = col(r.left);
        c.width = std::max(1, col(r.right) - c.col);
        if (control.kind == Kind::group) {
            c.row = static_cast<int>(r.top / px_row_);
            c.height = std::max(2, static_cast<int>((r.bottom - 1) / px_row_) - c.row + 1);
            return c;
        }
        // One line, where the middle of the control is; a combo box's rectangle holds its list,
        // so its closed part is its first character height.
        const LONG bottom =
            control.kind == Kind::combo ? std::min<LONG>(r.bottom, r.top + static_cast<LONG>(px_row_ * 1.5)) : r.bottom;
        c.row = std::min(rows_ - 1, static_cast<int>(((r.top + bottom) / 2.0) / px_row_));
        return c;
    }

private:
    int col(LONG x) const { return std::min(cols_, static_cast<int>(std::lround(x / px_col_))); }

    double px_col_ = 6;
    double px_row_ = 13;
    int cols_ = 1;
    int rows_ = 1;
};

// Who takes each cell of the grid: a control (its own cells, then its label's), the frame of a
// group box, or nobody. A label may spread over free cells and its own control's cells.
class CellOwners {
public:
    CellOwners(int rows, int cols)
        : rows_(rows), cols_(cols), owners_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), kFree)
    {
    }

    bool usable(int row, int col, int control) const
    {
        return inside(row, col) && (owners_[index(row, col)] == kFree || owners_[index(row, col)] == control);
    }

    void take(int row, int col, int width, int control)
    {
        for (int c = col; c < col + width; ++c) {
            if (inside(row, c)) {
                owners_[index(row, c)] = control;
            }
        }
    }

    // A group box takes its frame: the title line, the sides and the bottom line.
    void take_frame(const Cells& c)
    {
        take(c.row, c.col, c.width, kFrame);
        take(c.row + c.height - 1, c.col, c.width, kFrame);
        for (int row = c.row + 1; row < c.row + c.height - 1; ++row) {
            take(row, c.col, 1, kFrame);
            take(row, c.col + c.width - 1, 1, kFrame);
        }
    }

private:
    static constexpr int kFree = -1;
    static constexpr int kFrame = -2;

    bool inside(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }
    std::size_t index(int row, int col) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col);
    }

    int rows_;
    int cols_;
    std::vector<int> owners_;
};

// A check box's or radio button's box before its text.
std::u16string box_of(const Control& control)
{
    const UINT check = control.info.check;
    if (control.kind == Kind::radio) {
        return (check & BST_CHECKED) != 0 ? u"(*) " : u"( ) ";
    }
    return (check & BST_INDETERMINATE) != 0 ? u"[-] " : (check & BST_CHECKED) != 0 ? u"[x] " : u"[ ] ";
}

bool is_default_button(const Control& control, int default_id)
{
    return (default_id != 0 && static_cast<int>(control.info.id) == default_id)
        || (control.info.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// A label runs from its control's first cell over the cells that are its own or free on the
// row. What does not fit continues at a space on the row below, from the column of its text,
// while that row is free there, as a static's text wraps; the rest of a word without room is
// cut. False when something was cut.
bool place_left_aligned(Control& control, int owner, std::u16string text, int indent, const Grid& grid,
                        CellOwners& owners)
{
    const Cells& c = control.cells;
    int row = c.row;
    int col = c.col;
    int no_break_before = indent;  // the box before a check box's text holds spaces too
    while (true) {
        int end = col + 1;
        while (owners.usable(row, end, owner)) {
            ++end;
        }
        const int room = end - col;
        if (text_cells(text) <= room) {
            control.label.push_back({row, col, text_cells(text), text});
            owners.take(row, col, text_cells(text), owner);
            return true;
        }
        std::size_t space = std::u16string::npos;
        for (std::size_t i = static_cast<std::size_t>(std::max(1, no_break_before)); i < text.size(); ++i) {
            if (text[i] == u' ' && text_cells(text.substr(0, i)) <= room) {
                space = i;
            }
        }
        const int next_col = c.col + indent;
        if (space == std::u16string::npos || row + 1 >= grid.rows() || !owners.usable(row + 1, next_col, owner)) {
            control.label.push_back({row, col, room, text});
            owners.take(row, col, room, owner);
            return false;
        }
        const std::u16string line = text.substr(0, space);
        control.label.push_back({row, col, text_cells(line), line});
        owners.take(row, col, text_cells(line), owner);
        const std::size_t next = text.find_first_not_of(u' ', space);
        if (next == std::u16string::npos) {
            return true;
        }
        text = text.substr(next);
        ++row;
        col = next_col;
        no_break_before = 0;
    }
}

// A push button's label is centred on the button and may spread over free cells on both sides.
bool place_centred(Control& control, int owner, const std::u16string& text, CellOwners& owners)
{
    const Cells& c = control.cells;
    const int need = text_cells(text);
    int low = c.col;
    int high = c.col + c.width;
    while (high - low > 1 && !owners.usable(c.row, high - 1, owner)) {
        --high;
    }
    while (high - low > 1 && !owners.usable(c.row, low, owner)) {
        ++low;
    }
    for (bool grew = true; high - low < need && grew;) {
        grew = false;
        if (owners.usable(c.row, high, owner)) {
            ++high;
            grew = true;
        }
        if (high - low < need && owners.usable(c.row, low - 1, owner)) {
            --low;
            grew = true;
        }
    }
    const int start = std::clamp(c.col + (c.width - need) / 2, low, std::max(low, high - need));
    const int width = std::min(need, high - start);
    control.label.push_back({c.row, start, width, text});
    owners.take(c.row, start, width, owner);
    return need <= high - low;
}

// Places the labels of every control; false when one of them is cut.
bool place_labels(std::vector<Control>& list, const Grid& grid, int default_id)
{
    CellOwners owners(grid.rows(), grid.cols());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Cells& c = list[i].cells;
        if (list[i].kind != Kind::group) {
            owners.take(c.row, c.col, c.width, static_cast<int>(i));
        }
    }
    for (const Control& control : list) {
        if (control.kind == Kind::group) {
            owners.take_frame(control.cells);
        }
    }
    bool all_fit = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Control& control = list[i];
        const int owner = static_cast<int>(i);
        control.label.clear();
        const std::u16string text = shown_text(control.info.text);
        switch (control.kind) {
        case Kind::check:
        case Kind::radio: all_fit &= place_left_aligned(control, owner, box_of(control) + text, 4, grid, owners); break;
        case Kind::text: all_fit &= place_left_aligned(control, owner, text, 0, grid, owners); break;
        case Kind::push: {
            const bool is_default = is_default_button(control, default_id);
            all_fit &=
                place_centred(control, owner, (is_default ? u"<" : u"[") + text + (is_default ? u">" : u"]"), owners);
            break;
        }
        case Kind::group:
            // The title sits on the frame, within two cells of each corner.
            all_fit &= text.empty() || text_cells(text) + 2 <= control.cells.width - 4;
            break;
        default: break;
        }
    }
    return all_fit;
}

// The grid of a dialog and its controls on it, with their labels placed.
struct Layout {
    Grid grid;
    std::vector<Control> controls;
};

// The template's own grid when every label fits on it, else the first wider one on which they
// all do; when none up to twice the width does, the template's own, with labels cut.
Layout lay_out(HWND dialog, std::vector<Control> list, int default_id)
{
    Grid grid(dialog, 0);
    const int most = grid.cols();
    for (int extra = 0; extra <= most; ++extra) {
        Grid wider(dialog, extra);
        for (Control& control : list) {
            control.cells = wider.place(control);
        }
        if (place_labels(list, wider, default_id)) {
            return Layout{wider, std::move(list)};
        }
    }
    for (Control& control : list) {
        control.cells = grid.place(control);
    }
    place_labels(list, grid, default_id);
    return Layout{grid, std::move(list)};
}

bool owner_drawn(const WindowInfo& info)
{
    return (info.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// A memory DC with a bitmap of one entry's size, like the combo box's own DC, for the owner
// to draw an entry on.
class EntryCanvas {
public:
    EntryCanvas(HWND window, int width, int height) : window_(window), window_dc_(GetDC(window))
    {
        dc_ = CreateCompatibleDC(window_dc_);
        bitmap_ = CreateCompatibleBitmap(window_dc_, width, height);
        if (dc_ != nullptr && bitmap_ != nullptr) {
            previous_ = SelectObject(dc_, bitmap_);
        }
    }
    ~EntryCanvas()
    {
        if (previous_ != nullptr)
            SelectObject(dc_, previous_);
        if (bitmap_ != nullptr)
            DeleteObject(bitmap_);
        if (dc_ != nullptr)
            DeleteDC(dc_);
        if (window_dc_ != nullptr)
            ReleaseDC(window_, window_dc_);
    }
    EntryCanvas(const EntryCanvas&) = delete;
    EntryCanvas& operator=(const EntryCanvas&) = delete;

    // Null when the canvas could not be made.
    HDC dc() const { return previous_ != nullptr ? dc_ : nullptr; }

private:
    HWND window_;
    HDC window_dc_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

bool inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

bool same_rect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// An entry of an owner-drawn combo box as its owner draws it.
struct DrawnEntry {
    std::optional<COLORREF> swatch;  // the first area filled short of the whole entry
    std::u16string text;             // the text the owner wrote; empty: none
};

// Asks the owner to draw the entry (WM_DRAWITEM, as the combo box itself asks it) and reads
// back what it drew. The entry's item data is the owner's own business: only the pixels
// tell which colour the person sees.
DrawnEntry draw_entry(const WindowInfo& combo, int index)
{
    DrawnEntry drawn;
    const RECT item{0, 0, std::max(8, static_cast<int>(combo.rect.right - combo.rect.left)),
                    std::max(8, static_cast<int>(SendMessageW(combo.handle, CB_GETITEMHEIGHT, 0, 0)))};
    EntryCanvas canvas(combo.handle, item.right, item.bottom);
    if (canvas.dc() == nullptr || combo.parent == nullptr) {
        return drawn;
    }
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.CtlID = static_cast<UINT>(combo.id);
    d.itemID = static_cast<UINT>(index);
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = combo.enabled ? 0u : ODS_DISABLED;
    d.hwndItem = combo.handle;
    d.hDC = canvas.dc();
    d.rcItem = item;
    d.itemData = combo.combo->entries[static_cast<std::size_t>(index)].data;
    SendMessageW(combo.parent, WM_DRAWITEM, combo.id, reinterpret_cast<LPARAM>(&d));

    for (const DcRecord& record : dc_records(canvas.dc())) {
        const bool area = record.op == DcOp::fill || (record.op == DcOp::rectangle && record.color != CLR_INVALID);
        if (!drawn.swatch && area && inside(record.rect, item) && !same_rect(record.rect, item)) {
            const POINT middle{(record.rect.left + record.rect.right) / 2, (record.rect.top + record.rect.bottom) / 2};
            const COLORREF pixel = GetPixel(canvas.dc(), middle.x, middle.y);
            drawn.swatch = pixel != CLR_INVALID ? pixel : record.shown;
        }
        if (drawn.text.empty() && record.op == DcOp::text) {
            drawn.text = record.text;
        }
    }
    return drawn;
}

// `cells` cells of an entry of a combo box: for an owner-drawn one the swatch and the text
// its owner draws, else its text.
void put_entry(int row, int col, int cells, const WindowInfo& combo, int index, Look look)
{
    const ComboInfo& list = *combo.combo;
    if (index < 0 || index >= static_cast<int>(list.entries.size())) {
        put_text(row, col, cells, std::u16string(static_cast<std::size_t>(std::max(0, cells)), u' '), look);
        return;
    }
    std::u16string text = list.entries[static_cast<std::size_t>(index)].text;
    if (owner_drawn(combo)) {
        const DrawnEntry drawn = draw_entry(combo, index);
        text = drawn.text.empty() ? text : drawn.text;
        if (drawn.swatch && cells > 4) {
            put_swatch(row, col, 2, *drawn.swatch & 0xFFFFFFu);
            put_text(row, col + 2, 1, u" ", look);
            col += 3;
            cells -= 3;
        }
    }
    text.resize(static_cast<std::size_t>(std::max(cells, text_cells(text))), u' ');
    put_text(row, col, cells, text, look);
}

std::u16string bar(int min, int max, int position, int width)
{
    width = std::max(1, width);
    const int span = std::max(1, max - min);
    const int at = std::clamp((position - min) * (width - 1) / span, 0, width - 1);
    std::u16string text(static_cast<std::size_t>(width), u'-');
    text[static_cast<std::size_t>(at)] = u'|';
    return text;
}

class DialogScreen {
public:
    explicit DialogScreen(HWND dialog) : dialog_(dialog) {}

    void run()
    {
        while (open()) {
            draw();
            wint_t key = 0;
            const int kind = get_wch(&key);
            if (kind == ERR) {
                // The terminal is gone: nobody can answer the dialog any more.
                SendMessageW(dialog_, WM_CLOSE, 0, 0);
                break;
            }
            if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
                continue;
            }
            handle(kind == KEY_CODE_YES, key);
        }
    }

private:
    bool open() const
    {
        const auto info = window_info(dialog_);
        return info && !info->ended;
    }

    std::vector<Control> controls() const
    {
        std::vector<Control> list;
        const auto dialog = window_info(dialog_);
        for (HWND child : dialog->children) {
            auto info = window_info(child);
            if (!info || !info->visible) {
                continue;
            }
            Control control{std::move(*info), Kind::other, {}, {}};
            control.kind = kind_of(control.info);
            list.push_back(std::move(control));
        }
        return list;
    }

    // The cells a control and its label take on the grid.
    static Cells extent_of(const Control& control)
    {
        int top = control.cells.row;
        int bottom = control.cells.row + control.cells.height;
        int left = control.cells.col;
        int right = control.cells.col + control.cells.width;
        for (const LabelLine& line : control.label) {
            top = std::min(top, line.row);
            bottom = std::max(bottom, line.row + 1);
            left = std::min(left, line.col);
            right = std::max(right, line.col + line.width);
        }
        return Cells{top, left, bottom - top, right - left};
    }

    // Scrolls so that the cells are in view: their start when they are larger than the view.
    static int scrolled_to(int scroll, int start, int size, int view)
    {
        if (start + size > scroll + view)
            scroll = start + size - view;
        return std::min(scroll, start);
    }

    void draw()
    {
        const auto dialog = window_info(dialog_);
        if (!dialog) {
            return;
        }
        const Layout layout = lay_out(dialog_, controls(), dialog->default_id);
        const Grid& grid = layout.grid;
        const std::vector<Control>& list = layout.controls;
        const int visible_rows = std::max(1, std::min(grid.rows(), LINES - 3));
        const int visible_cols = std::max(1, std::min(grid.cols(), std::min(COLS, 200) - 2));
        const int width = visible_cols + 2;
        const int height = visible_rows + 2;
        left_ = std::max(0, (COLS - width) / 2);
        top_ = std::max(0, (LINES - 1 - height) / 2);

        for (const Control& control : list) {
            if (control.info.focused) {
                const Cells shown = extent_of(control);
                scroll_ = scrolled_to(scroll_, shown.row, shown.height, visible_rows);
                scroll_cols_ = scrolled_to(scroll_cols_, shown.col, shown.width, visible_cols);
            }
        }
        scroll_ = std::clamp(scroll_, 0, std::max(0, grid.rows() - visible_rows));
        scroll_cols_ = std::clamp(scroll_cols_, 0, std::max(0, grid.cols() - visible_cols));

        erase();
        put_frame(top_, left_, height, width, dialog->text);
        origin_row_ = top_ + 1 - scroll_;
        origin_col_ = left_ + 1 - scroll_cols_;
        first_row_ = top_ + 1;
        last_row_ = top_ + visible_rows;
        int cursor_row = -1;
        int cursor_col = -1;
        {
            const CellClip inside_frame(top_ + 1, left_ + 1, visible_rows, visible_cols);
            for (const Control& control : list) {
                if (control.kind == Kind::group)
                    draw_group(control);
            }
            for (const Control& control : list) {
                if (control.kind != Kind::group)
                    draw_control(control, cursor_row, cursor_col);
            }
        }
        if (scroll_ > 0)
            put_ascii(top_, left_ + width - 8, 6, " more ", Look::title);
        if (scroll_ + visible_rows < grid.rows())
            put_ascii(top_ + height - 1, left_ + width - 8, 6, " more ", Look::title);
        if (scroll_cols_ > 0)
            put_ascii(top_ + 1, left_, 1, "<", Look::title);
        if (scroll_cols_ + visible_cols < grid.cols())
            put_ascii(top_ + 1, left_ + width - 1, 1, ">", Look::title);
        for (const Control& control : list) {
            if (control.kind == Kind::combo && control.info.combo->dropped)
                draw_list(control);
        }
        put_ascii(LINES - 1, 0, COLS, "Tab move  Space check/press  arrows choose  F4 list  Enter OK  Esc cancel");
        if (row_shown(cursor_row) && cursor_col > left_ && cursor_col <= left_ + visible_cols) {
            curs_set(1);
            move(cursor_row, cursor_col);
        } else {
            curs_set(0);
        }
        refresh();
    }

    bool row_shown(int screen_row) const { return screen_row >= first_row_ && screen_row <= last_row_; }

    // A group's frame; what lies outside the view is cut by the dialog's frame.
    void draw_group(const Control& control)
    {
        const Cells& c = control.cells;
        put_frame(origin_row_ + c.row, origin_col_ + c.col, c.height, c.width, shown_text(control.info.text),
                  control.info.enabled ? Look::normal : Look::dim);
    }

    void draw_label(const Control& control, Look look)
    {
        for (const LabelLine& line : control.label) {
            put_text(origin_row_ + line.row, origin_col_ + line.col, line.width, line.text, look);
        }
    }

    void draw_control(const Control& control, int& cursor_row, int& cursor_col)
    {
        const WindowInfo& info = control.info;
        const Look look = info.focused ? Look::focus : info.enabled ? Look::normal : Look::dim;
        switch (control.kind) {
        case Kind::check:
        case Kind::radio: draw_label(control, look); break;
        case Kind::push: {
            const auto dialog = window_info(dialog_);
            const bool is_default = is_default_button(control, dialog ? dialog->default_id : 0);
            draw_label(control, info.focused ? Look::focus : is_default && info.enabled ? Look::bold : look);
            break;
        }
        case Kind::text: draw_label(control, info.enabled ? Look::normal : Look::dim); break;
        default: draw_field(control, look, cursor_row, cursor_col); break;
        }
    }

    // A control that shows a value on its own cells: a list, an edit, a slider, a bar.
    void draw_field(const Control& control, Look look, int& cursor_row, int& cursor_col)
    {
        const WindowInfo& info = control.info;
        const int row = origin_row_ + control.cells.row;
        const int col = origin_col_ + control.cells.col;
        const int width = control.cells.width;
        if (!row_shown(row)) {
            return;
        }
        switch (control.kind) {
        case Kind::combo: {
            const int cells = std::max(1, width - 2);
            put_entry(row, col, cells, info, info.combo->selection, look);
            put_text(row, col + cells, 2, u" v", look);
            break;
        }
        case Kind::edit: {
            std::u16string shown = (info.style & ES_PASSWORD) != 0 ? std::u16string(info.text.size(), u'*') : info.text;
            const int caret = std::clamp(info.edit->selection_end, 0, static_cast<int>(shown.size()));
            const int start = std::max(0, caret - (width - 1));
            shown = shown.substr(static_cast<std::size_t>(start));
            shown.resize(static_cast<std::size_t>(std::max(width, static_cast<int>(shown.size()))), u'_');
            put_text(row, col, width, shown, look);
            if (info.focused) {
                cursor_row = row;
                cursor_col = col + std::min(width - 1, caret - start);
            }
            break;
        }
        case Kind::slider: {
            const TrackbarInfo& t = *info.trackbar;
            const std::u16string value = kvwin::from_utf8(' ' + std::to_string(t.position));
            const int bar_width = std::max(1, width - 2 - text_cells(value));
            put_text(row, col, width, u'[' + bar(t.min, t.max, t.position, bar_width) + u"]" + value, look);
            break;
        }
        case Kind::progress: {
            const ProgressInfo& p = *info.progress;
            put_text(row, col, width, u'[' + bar(p.min, p.max, p.position, std::max(1, width - 2)) + u"]", look);
            break;
        }
        default: break;
        }
    }

    // An open list under its combo box (above it when there is no room below), scrolled to
    // the selection.
    void draw_list(const Control& control)
    {
        const WindowInfo& info = control.info;
        const int count = static_cast<int>(info.combo->entries.size());
        const int width = std::max(control.cells.width, 8);
        const int col = std::min(origin_col_ + control.cells.col, std::max(0, COLS - width));
        const int row = origin_row_ + control.cells.row;
        const int below = LINES - 2 - row;
        const int above = row - 1;
        const int shown = std::max(1, std::min(count, std::max(below, above) - 2));
        const int top = below - 2 >= std::min(count, 3) ? row + 1 : row - shown - 2;
        const int selection = info.combo->selection;
        const int first = std::clamp(selection - shown + 1, 0, std::max(0, count - shown));
        clear_cells(top, col, shown + 2, width);
        put_frame(top, col, shown + 2, width, {}, Look::normal);
        for (int i = 0; i < shown && first + i < count; ++i) {
            put_entry(top + 1 + i, col + 1, width - 2, info, first + i,
                      first + i == selection ? Look::focus : Look::normal);
        }
    }

    // A key as an input event, given to the dialog as a script would give it.
    void handle(bool function_key, wint_t key)
    {
        InputEvent event;
        event.kind = InputKind::key;
        if (function_key) {
            switch (key) {
            case KEY_BTAB:
                event.key = VK_TAB;
                event.shift = true;
                break;
            case KEY_UP: event.key = VK_UP; break;
            case KEY_DOWN: event.key = VK_DOWN; break;
            case KEY_LEFT: event.key = VK_LEFT; break;
            case KEY_RIGHT: event.key = VK_RIGHT; break;
            case KEY_HOME: event.key = VK_HOME; break;
            case KEY_END: event.key = VK_END; break;
            case KEY_PPAGE: event.key = VK_PRIOR; break;
            case KEY_NPAGE: event.key = VK_NEXT; break;
            case KEY_BACKSPACE: event.key = VK_BACK; break;
            case KEY_DC: event.key = VK_DELETE; break;
            case KEY_ENTER: event.key = VK_RETURN; break;
            case KEY_F(1): event.key = VK_F1; break;
            case KEY_F(4): event.key = VK_F4; break;
            default: return;
            }
            apply_input(dialog_, event);
            return;
        }
        switch (key) {
        case L'\t': event.key = VK_TAB; break;
        case L'\r':
        case L'\n': event.key = VK_RETURN; break;
        case 0x1B: event.key = VK_ESCAPE; break;
        case L' ': event.key = VK_SPACE; break;
        case 0x7F:
        case 0x08: event.key = VK_BACK; break;
        default: {
            if (key < 0x20) {
                return;
            }
            // A character goes to the edit that has the focus; elsewhere it has no meaning.
            const HWND focus = GetFocus();
            const auto info = focus != nullptr ? window_info(focus) : std::nullopt;
            if (!info || !info->edit || info->parent != dialog_) {
                return;
            }
            event.kind = InputKind::type;
            event.control = static_cast<int>(info->id);
            const char32_t c = static_cast<char32_t>(key);
            if (c < 0x10000) {
                event.text.push_back(static_cast<char16_t>(c));
            } else {
                event.text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                event.text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
            break;
        }
        }
        apply_input(dialog_, event);
    }

    HWND dialog_;
    int scroll_ = 0;       // rows of the grid above the view
    int scroll_cols_ = 0;  // columns of the grid left of the view
    int top_ = 0;
    int left_ = 0;
    int origin_row_ = 0;
    int origin_col_ = 0;
    int first_row_ = 0;  // the rows of the view on the terminal
    int last_row_ = 0;
};

}  // namespace

void run_terminal_dialog(HWND dialog)
{
    TerminalSession session;
    if (!session.active()) {
        return;
    }
    DialogScreen(dialog).run();
}

}  // namespace kvwin::detail
