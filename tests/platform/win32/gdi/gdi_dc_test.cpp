// Device contexts: objects and their previous-object answers, colours and modes, fills,
// frames, focus rectangles, lines, copies, and what a DC records.
#include "gdi_fixture.h"

#include <vector>

namespace {

using kvtest::kBlack;
using kvtest::kWhite;
using Win32GdiDc = kvtest::MemoryDcTest;

// SelectObject answers the object of the same kind it replaced, and a fresh DC starts with
// WHITE_BRUSH and BLACK_PEN. Once deleted, a handle is gone: deleting it again fails, and
// selecting it answers nullptr.
TEST_F(Win32GdiDc, SelectObjectAnswersThePreviousObjectOfEachKind)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    EXPECT_EQ(SelectObject(dc_, red), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc_, blue), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_BRUSH), reinterpret_cast<HGDIOBJ>(red));
    EXPECT_EQ(SelectObject(dc_, GetStockObject(WHITE_BRUSH)), reinterpret_cast<HGDIOBJ>(red));
    EXPECT_EQ(SelectObject(dc_, GetStockObject(BLACK_PEN)), reinterpret_cast<HGDIOBJ>(blue));
    EXPECT_EQ(GetObjectType(red), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(blue), static_cast<DWORD>(OBJ_PEN));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_FALSE(DeleteObject(red));
    EXPECT_EQ(SelectObject(dc_, red), nullptr);  // gone
}

TEST_F(Win32GdiDc, ASelectedBitmapIsNotDeletedAndGoesIntoOneDcAtATime)
{
    // While bitmap_ is selected, DeleteObject refuses it, and selecting it into a second DC
    // answers nullptr. The second DC still answers a bitmap of its own for OBJ_BITMAP. A second
    // DeleteDC on the same handle fails.
    EXPECT_FALSE(DeleteObject(bitmap_));
    HDC other = CreateCompatibleDC(dc_);
    EXPECT_EQ(SelectObject(other, bitmap_), nullptr);
    EXPECT_EQ(GetObjectType(GetCurrentObject(other, OBJ_BITMAP)), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_FALSE(DeleteDC(other));
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
}

TEST_F(Win32GdiDc, ColourAndModeSettersAnswerThePreviousValue)
{
    // The defaults are black text, a white background and OPAQUE mode. SetBkMode with the unknown
    // mode 7 answers 0 and leaves OPAQUE in place.
    EXPECT_EQ(SetTextColor(dc_, RGB(1, 2, 3)), kBlack);
    EXPECT_EQ(SetTextColor(dc_, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(dc_), RGB(4, 5, 6));
    EXPECT_EQ(SetBkColor(dc_, RGB(7, 8, 9)), kWhite);
    EXPECT_EQ(GetBkColor(dc_), RGB(7, 8, 9));
    EXPECT_EQ(SetBkMode(dc_, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc_, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetBkMode(dc_, 7), 0);
    EXPECT_EQ(GetBkMode(dc_), OPAQUE);
    // A handle that is not a DC.
    HDC bogus = reinterpret_cast<HDC>(0x1234);
    // For a handle that is not a DC, each call gives its own failure value: CLR_INVALID, 0 or
    // nullptr.
    EXPECT_EQ(SetTextColor(bogus, 0), CLR_INVALID);
    EXPECT_EQ(SetBkMode(bogus, OPAQUE), 0);
    EXPECT_EQ(SelectObject(bogus, GetStockObject(BLACK_BRUSH)), nullptr);
    EXPECT_EQ(GetPixel(bogus, 0, 0), CLR_INVALID);
}

// FillRect takes a real brush, or a system colour index plus 1 cast to HBRUSH, the same form
// GetSysColorBrush-style code passes. The rectangle {5,5,15,12} covers 10 × 7 = 70 pixels because
// its right and bottom edges are excluded.
TEST_F(Win32GdiDc, FillRectTakesBrushesAndSystemColourIndexes)
{
    struct Case {
        HBRUSH brush;
        COLORREF expected;
    };
    HBRUSH solid = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    const Case cases[] = {
        {solid, RGB(0x12, 0x34, 0x56)},
        {static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), kBlack},
        {static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)), RGB(128, 128, 128)},
        {reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)), GetSysColor(COLOR_BTNFACE)},
        {GetSysColorBrush(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHT)},
    };
    for (const Case& c : cases) {
        const RECT r{5, 5, 15, 12};
        EXPECT_EQ(FillRect(dc_, &r, c.brush), 1);
        EXPECT_EQ(count_is(r, c.expected), 70);
        // Right and bottom edges are not filled.
        EXPECT_NE(GetPixel(dc_, 15, 5), c.expected);
        EXPECT_NE(GetPixel(dc_, 5, 12), c.expected);
        // Each fill appends a record, and its shown field holds the colour actually painted.
        const auto records = kvwin::dc_records(dc_);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().op, kvwin::DcOp::fill);
        EXPECT_EQ(records.back().shown, c.expected);
        const RECT all{0, 0, kWidth, kHeight};
        // The surface is repainted white so the next row's counts start from a blank surface.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The null brush fills nothing; a brush that is gone fails.
    const RECT r{0, 0, 10, 10};
    // The null brush answers 1 but paints nothing. A deleted brush answers 0, and the surface
    // stays white.
    EXPECT_EQ(FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
    EXPECT_EQ(count_not(r, kWhite), 0);
    DeleteObject(solid);
    EXPECT_EQ(FillRect(dc_, &r, solid), 0);
    EXPECT_EQ(count_not(r, kWhite), 0);
}

TEST_F(Win32GdiDc, FrameRectDrawsTheBorderOnly)
{
    const RECT r{10, 10, 20, 18};
    EXPECT_EQ(FrameRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    // The rectangle is 10 wide and 8 high with a one-pixel border. The top and bottom rows give 10
    // pixels each, and the side columns give 6 each without their corners, so the total is 32.
    EXPECT_EQ(count_is(r, kBlack), 2 * 10 + 2 * 6);
    EXPECT_EQ(count_not(RECT{11, 11, 19, 17}, kWhite), 0);
    EXPECT_EQ(kvwin::dc_records(dc_).back().op, kvwin::DcOp::frame);
}

TEST_F(Win32GdiDc, FocusRectangleIsDottedAndASecondCallTakesItAway)
{
    const RECT r{4, 4, 24, 14};
    const RECT all{0, 0, kWidth, kHeight};
    ASSERT_TRUE(DrawFocusRect(dc_, &r));
    const int dots = count_not(all, kWhite);
    EXPECT_GT(dots, 10);
    // A solid 20 × 10 border would have fewer than 60 pixels, so staying under that shows gaps. A
    // second call turns every dot white again.
    EXPECT_LT(dots, 2 * 20 + 2 * 10);  // dotted, not solid
    EXPECT_EQ(count_not(RECT{5, 5, 23, 13}, kWhite), 0);
    EXPECT_EQ(kvwin::dc_records(dc_).back().op, kvwin::DcOp::focus_rect);
    ASSERT_TRUE(DrawFocusRect(dc_, &r));
    EXPECT_EQ(count_not(all, kWhite), 0);
}

TEST_F(Win32GdiDc, RectangleAndLinesUseThePenAndBrush)
{
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ old_brush = SelectObject(dc_, green);
    // The outline uses the current pen, black by default, and the inside uses the selected brush.
    // The right and bottom edges are excluded, so pixel (11,9) is black and (12,9) stays white.
    ASSERT_TRUE(Rectangle(dc_, 2, 2, 12, 10));
    EXPECT_EQ(GetPixel(dc_, 2, 2), kBlack);
    EXPECT_EQ(GetPixel(dc_, 11, 9), kBlack);
    EXPECT_EQ(GetPixel(dc_, 12, 9), kWhite);
    EXPECT_EQ(GetPixel(dc_, 5, 5), RGB(0, 255, 0));
    SelectObject(dc_, old_brush);
    DeleteObject(green);

    POINT previous{};
    ASSERT_TRUE(MoveToEx(dc_, 20, 30, nullptr));
    // MoveToEx reports the position it replaces, here (20,30) from the previous call.
    ASSERT_TRUE(MoveToEx(dc_, 20, 20, &previous));
    EXPECT_EQ(previous.x, 20);
    EXPECT_EQ(previous.y, 30);
    ASSERT_TRUE(LineTo(dc_, 30, 20));
    // The line from (20,20) to (30,20) paints x = 20 to 29, which is 10 pixels, and leaves the end
    // point out.
    EXPECT_EQ(count_is(RECT{20, 20, 30, 21}, kBlack), 10);
    EXPECT_EQ(GetPixel(dc_, 30, 20), kWhite);  // the end point is not drawn
    const auto last = kvwin::dc_records(dc_).back();
    EXPECT_EQ(last.op, kvwin::DcOp::line);
    EXPECT_EQ(last.pen_color, kBlack);
}

TEST_F(Win32GdiDc, DrawingStaysOnTheSurface)
{
    // Drawing is clipped to the surface. An oversized fill paints everything, and GetPixel outside
    // the surface answers CLR_INVALID. SetPixel far outside does not fail, and lines or focus
    // rectangles that cross the edges still succeed.
    const RECT outside{-100, -100, 1000, 1000};
    EXPECT_EQ(FillRect(dc_, &outside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(GetPixel(dc_, kWidth - 1, kHeight - 1), kBlack);
    EXPECT_EQ(GetPixel(dc_, kWidth, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc_, -1, 0), CLR_INVALID);
    ASSERT_TRUE(MoveToEx(dc_, -50, -50, nullptr));
    EXPECT_TRUE(LineTo(dc_, 500, 400));
    EXPECT_NE(SetPixel(dc_, 5000, 5000, kWhite), CLR_INVALID);
    const RECT focus{-10, -10, 500, 500};
    EXPECT_TRUE(DrawFocusRect(dc_, &focus));
}

TEST_F(Win32GdiDc, BitBltCopiesBetweenDcs)
{
    HDC source = CreateCompatibleDC(dc_);
    HBITMAP picture = CreateCompatibleBitmap(dc_, 4, 3);
    HGDIOBJ old = SelectObject(source, picture);
    const RECT all{0, 0, 4, 3};
    FillRect(source, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetPixel(source, 1, 1, RGB(255, 0, 0));
    ASSERT_TRUE(BitBlt(dc_, 10, 10, 4, 3, source, 0, 0, SRCCOPY));
    // The 4 × 3 copy is 12 pixels. One of them is red, so 11 are black, and column 14 lies outside
    // the copy.
    EXPECT_EQ(count_is(RECT{10, 10, 14, 13}, kBlack), 11);
    EXPECT_EQ(GetPixel(dc_, 11, 11), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc_, 14, 10), kWhite);
    EXPECT_FALSE(BitBlt(dc_, 0, 0, 4, 3, source, 0, 0, 0x00EE0086));  // only SRCCOPY
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(picture);
}

}  // namespace
