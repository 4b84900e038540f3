// The paint step draws into real window DCs: what owners draw through WM_DRAWITEM and
// NM_CUSTOMDRAW lands in the control's place of the picture, the DC is the control's client DC
// and is released afterwards, and every control kind shows its state.
#include "gdi_fixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kOwnerList = 421;
constexpr int kPlainList = 422;
constexpr int kEdit = 423;
constexpr int kSlider = 424;
constexpr int kSwatch = 425;
constexpr COLORREF kSwatchColor = RGB(200, 30, 160);

// What the owner saw and how it answers.
struct Owner {
    struct Draw {
        DRAWITEMSTRUCT item{};
        bool dc_alive = false;
        POINT origin{};  // where the DC's (0, 0) lies on the window's surface
    };
    std::vector<Draw> draws;
    std::vector<NMCUSTOMDRAW> custom;
    bool draws_items = true;                // answers WM_DRAWITEM with TRUE after drawing
    LRESULT thumb_answer = CDRF_DODEFAULT;  // the slider's thumb stage
    bool paint_after_thumb = false;         // draws a mark in the thumb's post-paint stage
};
Owner& owner()
{
    static Owner o;
    return o;
}

POINT origin_of(HDC dc)
{
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;
    POINT origin{-1, -1};
    kvwin::dc_surface(dc, width, height, pixels, origin);
    return origin;
}

// The owner's drawing: an entry as a swatch of its item data beside its text; the button as
// one swatch of its own colour.
void draw_item(const DRAWITEMSTRUCT& d)
{
    // The owner-drawn list sends itemID as -1 when its field has no entry, so the cast to int is
    // what keeps that case from drawing. Only combo boxes and buttons are drawn; every other
    // CtlType is left untouched.
    if (d.CtlType == ODT_COMBOBOX && static_cast<int>(d.itemID) >= 0) {
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(d.itemData));
        // The swatch is 12 pixels wide, from left + 2 to left + 14, so the pixel that
        // WhatTheOwnerDrawsIsInThePicture reads at field.left + 6 falls inside it.
        const RECT swatch{d.rcItem.left + 2, d.rcItem.top + 2, d.rcItem.left + 14, d.rcItem.bottom - 2};
        FillRect(d.hDC, &swatch, brush);
        DeleteObject(brush);
    } else if (d.CtlType == ODT_BUTTON) {
        HBRUSH brush = CreateSolidBrush(kSwatchColor);
        FillRect(d.hDC, &d.rcItem, brush);
        DeleteObject(brush);
    }
}

// The dialog procedure for template 420. It writes down every WM_DRAWITEM and NM_CUSTOMDRAW into
// the shared Owner, then answers as that Owner's flags tell it to.
INT_PTR CALLBACK owner_proc(HWND, UINT message, WPARAM, LPARAM lparam)
{
    Owner& o = owner();
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_DRAWITEM: {
        const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        // Each draw is stored together with whether its DC still answered GetDeviceCaps during the
        // message. Tests later check that the same handle answers 0 once the paint step is over.
        o.draws.push_back({d, GetDeviceCaps(d.hDC, BITSPIXEL) != 0, origin_of(d.hDC)});
        if (!o.draws_items) {
            return FALSE;
        }
        draw_item(d);
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto& cd = *reinterpret_cast<const NMCUSTOMDRAW*>(lparam);
        if (cd.hdr.code != NM_CUSTOMDRAW) {
            return FALSE;
        }
        o.custom.push_back(cd);
        LRESULT answer = CDRF_DODEFAULT;
        if (cd.dwDrawStage == CDDS_PREPAINT) {
            // Asking for item notifications at the pre-paint stage is what makes the slider send
            // its per-part stages. Without it, thumb_answer and the post-paint mark would never be
            // reached.
            answer = CDRF_NOTIFYITEMDRAW;
        } else if (cd.dwDrawStage == CDDS_ITEMPREPAINT && cd.dwItemSpec == TBCD_THUMB) {
            answer = o.thumb_answer;
        } else if (cd.dwDrawStage == CDDS_ITEMPOSTPAINT && o.paint_after_thumb) {
            HBRUSH brush = CreateSolidBrush(kSwatchColor);
            FillRect(cd.hdc, &cd.rc, brush);
            DeleteObject(brush);
        }
        // A dialog procedure cannot return an NM_CUSTOMDRAW answer directly. The answer goes into
        // DWLP_MSGRESULT of the dialog, which is the notifying control's parent, and returning
        // TRUE tells the dialog manager to use it.
        SetWindowLongPtrW(GetParent(cd.hdr.hwndFrom), DWLP_MSGRESULT, answer);
        return TRUE;
    }
    default: return FALSE;
    }
}

class Win32GdiPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        // The Owner is a function-local static that outlives each test. It is reset here and in
        // TearDown so that draws and answers from one test never leak into the next.
        owner() = Owner{};
        module_ = LoadLibraryW(kvwin::from_utf8(std::string(KV_TEST_MODULE_DIR) + "/gdi_dialogs.dll").c_str());
        ASSERT_NE(module_, nullptr);
        dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(420), nullptr, owner_proc, 0);
        ASSERT_NE(dialog_, nullptr);
        const struct {
            const char16_t* name;
            COLORREF color;
        } colours[] = {{u"Red", RGB(255, 0, 0)}, {u"Green", RGB(0, 255, 0)}, {u"Blue", RGB(0, 0, 255)}};
        for (const auto& c : colours) {
            const auto at = send(kOwnerList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
            send(kOwnerList, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(c.color));
            send(kPlainList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
        }
        // Index 2 is "Blue" in the owner-drawn list. Index 1 is "Green" in the plain list, which
        // is the text DisabledControlsAreGreyAndTheFocusedOneIsMarked expects.
        send(kOwnerList, CB_SETCURSEL, 2);
        send(kPlainList, CB_SETCURSEL, 1);
        SetDlgItemTextW(dialog_, kEdit, u"Plot 7");
        ShowWindow(dialog_, SW_SHOW);
    }
    void TearDown() override
    {
        DestroyWindow(dialog_);
        FreeLibrary(module_);
        owner() = Owner{};
    }

    HWND item(int id) const { return GetDlgItem(dialog_, id); }
    LRESULT send(int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const
    {
        return SendMessageW(item(id), message, wparam, lparam);
    }
    // The picture, and where a control's client area lies on it.
    kvwin::Image picture() const
    {
        auto image = kvwin::render_window(dialog_);
        EXPECT_TRUE(image.has_value());
        // On a failed render the failure is recorded, and an empty Image is returned so the caller
        // can still continue.
        return image ? *image : kvwin::Image{};
    }
    // Adds nothing to the point; it yields {-1, -1} when the control's client corner cannot be
    // placed on the picture, so any pixel lookup based on it misses.
    POINT place(int id) const { return kvwin::client_on_picture(item(id)).value_or(POINT{-1, -1}); }
    static COLORREF pixel(const kvwin::Image& image, POINT at, int x, int y)
    {
        return image.color_at(at.x + x, at.y + y);
    }
    std::vector<Owner::Draw> draws_of(int id) const
    {
        std::vector<Owner::Draw> out;
        for (const auto& d : owner().draws) {
            if (d.item.hwndItem == item(id))
                out.push_back(d);
        }
        return out;
    }
    std::vector<kvwin::DcRecord> drawn(int id, kvwin::DcOp op) const
    {
        std::vector<kvwin::DcRecord> out;
        for (const auto& r : kvwin::window_records(item(id))) {
            if (r.op == op)
                out.push_back(r);
        }
        return out;
    }

    HMODULE module_ = nullptr;
    HWND dialog_ = nullptr;
};

TEST_F(Win32GdiPaint, OwnersDrawOnTheControlsClientDcWhichIsReleasedAfterwards)
{
    kvwin::paint_window(dialog_);
    const auto list = draws_of(kOwnerList);
    const auto button = draws_of(kSwatch);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(button.size(), 1u);
    // Both records get the same checks, so the loop runs over pointers to the list's draw and the
    // button's draw.
    for (const auto* d : {&list[0], &button[0]}) {
        EXPECT_NE(d->item.hDC, nullptr);
        EXPECT_TRUE(d->dc_alive);
        // Released when the paint step is over.
        EXPECT_EQ(GetDeviceCaps(d->item.hDC, BITSPIXEL), 0);
    }
    // The DC's origin is the control's client corner; the items are in client coordinates.
    EXPECT_EQ(list[0].origin.x, place(kOwnerList).x);
    // Together with the x check, this shows the DC's (0, 0) was moved to the list's client corner
    // on the window's surface.
    EXPECT_EQ(list[0].origin.y, place(kOwnerList).y);
    RECT client{};
    GetClientRect(item(kSwatch), &client);
    EXPECT_EQ(button[0].item.rcItem.left, 0);
    EXPECT_EQ(button[0].item.rcItem.top, 0);
    EXPECT_EQ(button[0].item.rcItem.right, client.right);
    EXPECT_EQ(button[0].item.rcItem.bottom, client.bottom);
    EXPECT_EQ(button[0].item.CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(button[0].item.CtlID, static_cast<UINT>(kSwatch));
    EXPECT_EQ(button[0].item.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    // Nothing changed: the next paint step draws nothing.
    owner().draws.clear();
    kvwin::paint_window(dialog_);
    // A second paint step with no state change in between must send no WM_DRAWITEM at all.
    EXPECT_TRUE(owner().draws.empty());
}

TEST_F(Win32GdiPaint, WhatTheOwnerDrawsIsInThePicture)
{
    const kvwin::Image image = picture();
    ASSERT_TRUE(kvwin::write_png(image, std::string(KV_TEST_OUTPUT_DIR) + "/gdi_owner_drawing.png"));
    const auto list = draws_of(kOwnerList);
    ASSERT_FALSE(list.empty());
    // rcItem is in the control's client coordinates. pixel() adds the control's place on the
    // picture to turn it into picture coordinates.
    const RECT field = list.back().item.rcItem;
    // The selected entry ("Blue") as the owner drew it: its swatch in the field.
    EXPECT_EQ(pixel(image, place(kOwnerList), field.left + 6, (field.top + field.bottom) / 2), RGB(0, 0, 255));
    send(kOwnerList, CB_SETCURSEL, 1);
    // The same field is read again on a fresh picture. After the selection moves to index 1, the
    // swatch must now show the green of that entry's item data.
    EXPECT_EQ(pixel(picture(), place(kOwnerList), field.left + 6, (field.top + field.bottom) / 2), RGB(0, 255, 0));
    // The owner-drawn button is the owner's colour all over.
    RECT client{};
    GetClientRect(item(kSwatch), &client);
    EXPECT_EQ(pixel(image, place(kSwatch), client.right / 2, client.bottom / 2), kSwatchColor);
    // draw_item fills the whole of rcItem, so even the corner pixel carries the owner's colour.
    EXPECT_EQ(pixel(image, place(kSwatch), 0, 0), kSwatchColor);
}

TEST_F(Win32GdiPaint, OwnersGetTheStatesOfTheirControls)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        int id;
        UINT state;
    };
    const std::vector<Case> cases = {
        {"button at rest", [] {}, kSwatch, 0},
        {"button focused", [this] { SetFocus(item(kSwatch)); }, kSwatch, ODS_FOCUS},
        {"button pushed", [this] { send(kSwatch, BM_SETSTATE, TRUE); }, kSwatch, ODS_SELECTED},
        {"button disabled", [this] { EnableWindow(item(kSwatch), FALSE); }, kSwatch, ODS_DISABLED},
        {"list disabled", [this] { EnableWindow(item(kOwnerList), FALSE); }, kOwnerList,
         ODS_COMBOBOXEDIT | ODS_DISABLED},
        {"list focused", [this] { SetFocus(item(kOwnerList)); }, kOwnerList,
         ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS},
    };
    // Each case applies its change, clears the draws, renders, and checks the last draw's
    // itemState. It then re-enables the control, un-pushes the button and clears focus, so the
    // next case starts from rest instead of from the states gathered so far.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        owner().draws.clear();
        (void)picture();
        const auto draws = draws_of(c.id);
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws.back().item.itemState, c.state);
        EnableWindow(item(c.id), TRUE);
        send(kSwatch, BM_SETSTATE, FALSE);
        SetFocus(nullptr);
    }
}

TEST_F(Win32GdiPaint, AListWithStringsWhoseOwnerDoesNotDrawShowsItsText)
{
    // With draws_items false, owner_proc returns FALSE from WM_DRAWITEM. The list then draws the
    // selected entry's text, which is "Blue", by itself.
    owner().draws_items = false;
    (void)picture();
    const auto texts = drawn(kOwnerList, kvwin::DcOp::text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, u"Blue");
    // A drawing owner draws it alone.
    owner().draws_items = true;
    (void)picture();
    // Once the owner draws the entry and returns TRUE, the list records no text of its own.
    EXPECT_TRUE(drawn(kOwnerList, kvwin::DcOp::text).empty());
}

TEST_F(Win32GdiPaint, DisabledControlsAreGreyAndTheFocusedOneIsMarked)
{
    EnableWindow(item(kEdit), FALSE);
    EnableWindow(item(kPlainList), FALSE);
    (void)picture();
    // Disabled text must use the system grey-text colour. Once the controls are enabled again, the
    // expected colour becomes COLOR_WINDOWTEXT.
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    ASSERT_FALSE(drawn(kEdit, kvwin::DcOp::text).empty());
    EXPECT_EQ(drawn(kEdit, kvwin::DcOp::text).back().text, u"Plot 7");
    EXPECT_EQ(drawn(kEdit, kvwin::DcOp::text).back().text_color, grey);
    ASSERT_FALSE(drawn(kPlainList, kvwin::DcOp::text).empty());
    EXPECT_EQ(drawn(kPlainList, kvwin::DcOp::text).back().text, u"Green");
    EXPECT_EQ(drawn(kPlainList, kvwin::DcOp::text).back().text_color, grey);

    EnableWindow(item(kEdit), TRUE);
    EnableWindow(item(kPlainList), TRUE);
    (void)picture();
    EXPECT_EQ(drawn(kEdit, kvwin::DcOp::text).back().text_color, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(drawn(kPlainList, kvwin::DcOp::text).back().text_color, GetSysColor(COLOR_WINDOWTEXT));
    // A focus rectangle on the focused list and slider, none elsewhere.
    for (const int id : {kPlainList, kSlider}) {
        SCOPED_TRACE(id);
        // The check runs before focusing, so it relies on the picture taken just before. In the
        // second pass, that picture is the one with the plain list focused.
        EXPECT_TRUE(drawn(id, kvwin::DcOp::focus_rect).empty());
        SetFocus(item(id));
        (void)picture();
        EXPECT_EQ(drawn(id, kvwin::DcOp::focus_rect).size(), 1u);
    }
}

TEST_F(Win32GdiPaint, TheThumbMovesWithThePosition)
{
    send(kSlider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    // Sets the position with a redraw, then asks the slider where the thumb now lies.
    const auto thumb_at = [&](int position) {
        send(kSlider, TBM_SETPOS, TRUE, position);
        RECT thumb{};
        send(kSlider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        return thumb;
    };
    const RECT left = thumb_at(10);
    const kvwin::Image at_start = picture();
    const RECT right = thumb_at(90);
    const kvwin::Image at_end = picture();
    // On a 0 to 100 range, positions 10 and 90 must give thumbs that do not overlap. Otherwise the
    // column checks below would not tell them apart.
    ASSERT_LT(left.right, right.left);
    RECT channel{};
    send(kSlider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // Across the channel's dark line: the thumb's face where the thumb is, the channel where not.
    const int y = channel.top + 1;
    const int x_left = (left.left + left.right) / 2, x_right = (right.left + right.right) / 2;
    const COLORREF face = GetSysColor(COLOR_BTNFACE), dark = GetSysColor(COLOR_3DDKSHADOW);
    // At position 10 the left column is covered by the thumb's face, and the right column shows
    // the channel's dark line. At position 90 the two swap.
    EXPECT_EQ(pixel(at_start, place(kSlider), x_left, y), face);
    EXPECT_EQ(pixel(at_start, place(kSlider), x_right, y), dark);
    EXPECT_EQ(pixel(at_end, place(kSlider), x_left, y), dark);
    EXPECT_EQ(pixel(at_end, place(kSlider), x_right, y), face);
}

TEST_F(Win32GdiPaint, TicsFollowTheFrequency)
{
    const auto tics = [&](int frequency) {
        send(kSlider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        send(kSlider, TBM_SETTICFREQ, static_cast<WPARAM>(frequency));
        (void)picture();
        std::map<LONG, int> columns;  // a tic is a one-pixel column below the channel
        for (const auto& r : drawn(kSlider, kvwin::DcOp::fill)) {
            // A fill counts as a tic only if it is one pixel wide, starts at row 20 or lower, and
            // is in the button-text colour. The map keeps one key per x, so repeated fills in a
            // column count once.
            if (r.rect.right - r.rect.left == 1 && r.rect.top >= 20 && r.color == GetSysColor(COLOR_BTNTEXT)) {
                ++columns[r.rect.left];
            }
        }
        return columns.size();
    };
    // Tics fall on every multiple of the frequency from 0 to 100 inclusive. Frequency 10 gives 0,
    // 10, ..., 100, which is 11 columns; 50 gives 0, 50 and 100; 25 gives 5.
    EXPECT_EQ(tics(10), 11u);
    EXPECT_EQ(tics(50), 3u);
    EXPECT_EQ(tics(25), 5u);
}

TEST_F(Win32GdiPaint, CustomDrawGetsTheDcAndCanReplaceThePartsOfTheSlider)
{
    // SKIPDEFAULT stops the slider from drawing its own thumb. NOTIFYPOSTPAINT still sends the
    // thumb's post-paint stage, where owner_proc fills cd.rc with kSwatchColor.
    owner().thumb_answer = CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT;
    owner().paint_after_thumb = true;
    send(kSlider, TBM_SETPOS, TRUE, 30);
    const kvwin::Image image = picture();
    ASSERT_FALSE(owner().custom.empty());
    for (const NMCUSTOMDRAW& cd : owner().custom) {
        EXPECT_NE(cd.hdc, nullptr);
        // Every DC handed out through NM_CUSTOMDRAW must no longer answer after the paint step.
        EXPECT_EQ(GetDeviceCaps(cd.hdc, BITSPIXEL), 0);  // released after the paint step
    }
    RECT thumb{};
    send(kSlider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The thumb is what the parent painted in its post-paint stage, not the default one.
    EXPECT_EQ(pixel(image, place(kSlider), (thumb.left + thumb.right) / 2, thumb.top + 2), kSwatchColor);
}

TEST_F(Win32GdiPaint, TemplateControlsWithoutAStyleAreVisibleChildren)
{
    const auto plain = kvwin::window_info(item(426));
    ASSERT_TRUE(plain);
    // Control 426 has no style in the template, yet it must still come out as a visible child of
    // the dialog.
    EXPECT_EQ(plain->style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(plain->parent, dialog_);
    // A style given as a number is taken as it is: here a hidden child.
    const auto numbered = kvwin::window_info(item(427));
    ASSERT_TRUE(numbered);
    EXPECT_EQ(numbered->style, static_cast<DWORD>(WS_CHILD));
    (void)picture();
    EXPECT_FALSE(drawn(426, kvwin::DcOp::text).empty());
    // Control 427 is a child without WS_VISIBLE, so the render leaves no records for it.
    EXPECT_TRUE(kvwin::window_records(item(427)).empty());
}

}  // namespace
