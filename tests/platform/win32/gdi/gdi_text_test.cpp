// Text: extents from the template font, anti-aliased glyphs with clip and opaque rectangles,
// formatted text, and a missing font file.
#include "gdi_fixture.h"

#include <string>

namespace {

using kvtest::kBlack;
using kvtest::kWhite;

class Win32GdiText : public kvtest::MemoryDcTest {
protected:
    void SetUp() override
    {
        kvtest::MemoryDcTest::SetUp();
        SelectObject(dc_, reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    }
    SIZE extent(const std::u16string& s)
    {
        SIZE size{-1, -1};
        EXPECT_TRUE(GetTextExtentPoint32W(dc_, s.c_str(), static_cast<int>(s.size()), &size));
        return size;
    }
};

TEST_F(Win32GdiText, ExtentsFollowTheTemplateFont)
{
    // An 8-point dialog font: 13 pixels high, 6 wide on average.
    EXPECT_EQ(extent(u"").cx, 0);
    EXPECT_EQ(extent(u"Hello").cy, 13);
    EXPECT_EQ(extent(u"ab").cx, extent(u"a").cx + extent(u"b").cx);
    EXPECT_GT(extent(u"W").cx, extent(u"i").cx);  // proportional
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const double average = static_cast<double>(extent(letters).cx) / static_cast<double>(letters.size());
    EXPECT_NEAR(average, 6.0, 1.0);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    // The system font is larger.
    SelectObject(dc_, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    EXPECT_EQ(extent(u"Hello").cy, 16);
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32W(dc_, u"x", -1, &size));
}

TEST_F(Win32GdiText, OpaqueAndClippedTextPaintsItsRectangleOnly)
{
    SetBkColor(dc_, RGB(255, 0, 0));
    SetTextColor(dc_, kBlack);
    const RECT r{10, 10, 40, 23};
    const std::u16string text = u"WWWWWWWWWWWW";  // wider than the rectangle
    ASSERT_TRUE(
        ExtTextOutW(dc_, 12, 10, ETO_OPAQUE | ETO_CLIPPED, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr));
    const RECT all{0, 0, kWidth, kHeight};
    EXPECT_EQ(count_not(all, kWhite), 30 * 13);  // nothing outside the rectangle
    const int red = count_is(r, RGB(255, 0, 0));
    EXPECT_GT(red, 30 * 13 / 3);   // the background
    EXPECT_LT(red, 30 * 13 - 30);  // and ink on it
    const auto record = kvwin::dc_records(dc_).back();
    EXPECT_EQ(record.op, kvwin::DcOp::text);
    EXPECT_EQ(record.text, text);
    EXPECT_EQ(record.text_color, kBlack);
    EXPECT_EQ(record.bk_color, RGB(255, 0, 0));
    EXPECT_EQ(record.options, static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED));
}

TEST_F(Win32GdiText, BackgroundModeDecidesWhetherTheCellIsFilled)
{
    SetBkColor(dc_, RGB(0, 0, 255));
    const SIZE size = extent(u"Hi");
    struct Case {
        int mode;
        bool filled;
    };
    for (const Case c : {Case{TRANSPARENT, false}, Case{OPAQUE, true}}) {
        const RECT all{0, 0, kWidth, kHeight};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc_, c.mode);
        ASSERT_TRUE(TextOutW(dc_, 5, 5, u"Hi", 2));
        const RECT cell{5, 5, 5 + size.cx, 5 + size.cy};
        EXPECT_EQ(count_is(cell, RGB(0, 0, 255)) > 0, c.filled) << c.mode;
        EXPECT_GT(count_not(cell, c.filled ? RGB(0, 0, 255) : kWhite), 3) << c.mode;  // ink
        EXPECT_EQ(count_not(RECT{0, 0, kWidth, 5}, kWhite), 0) << c.mode;
    }
}

TEST_F(Win32GdiText, DrawTextPlacesAndMeasures)
{
    SetBkMode(dc_, TRANSPARENT);
    // Centred on one line: as much room on the left of the ink as on the right.
    RECT box{0, 0, kWidth, kHeight};
    EXPECT_EQ(DrawTextW(dc_, u"I", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 13);
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (GetPixel(dc_, x, y) != kWhite) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_NEAR(left, kWidth - 1 - right, 2);
    EXPECT_NEAR(top, kHeight - 1 - bottom, 4);
    // Measuring lines; "&&" is one '&', a single '&' marks the next letter.
    struct Case {
        const char16_t* text;
        UINT format;
        int width;  // 0: only the height is checked
        int height;
    };
    const Case cases[] = {
        {u"a\nb", DT_LEFT, 0, 26},
        {u"a\nb", DT_SINGLELINE, 0, 13},
        {u"&File", DT_SINGLELINE, static_cast<int>(extent(u"File").cx), 13},
        {u"A&&B", DT_SINGLELINE, static_cast<int>(extent(u"A&B").cx), 13},
        {u"A&&B", DT_SINGLELINE | DT_NOPREFIX, static_cast<int>(extent(u"A&&B").cx), 13},
    };
    for (const Case& c : cases) {
        RECT r{3, 4, 200, 4};
        EXPECT_EQ(DrawTextW(dc_, c.text, -1, &r, c.format | DT_CALCRECT), c.height) << kvwin::to_utf8(c.text);
        EXPECT_EQ(r.bottom - r.top, c.height);
        if (c.width != 0) {
            EXPECT_EQ(r.right - r.left, c.width) << kvwin::to_utf8(c.text);
        }
    }
    // Words wrap at the rectangle's width.
    const int word = extent(u"word").cx;
    RECT narrow{0, 0, word + extent(u" ").cx + word / 2, 0};
    EXPECT_EQ(DrawTextW(dc_, u"word word word", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 39);
    // The drawn text is recorded without its mnemonic mark, and the letter is underlined (a
    // letter without a descender: an underscore may lie on the underline's row).
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT at{2, 2, kWidth, kHeight};
    DrawTextW(dc_, u"&x", -1, &at, DT_SINGLELINE);
    EXPECT_EQ(kvwin::dc_records(dc_).back().text, u"x");
    RECT plain{2, 20, kWidth, kHeight};
    DrawTextW(dc_, u"x", -1, &plain, DT_SINGLELINE);
    EXPECT_GT(count_not(RECT{0, 0, kWidth, 18}, kWhite), count_not(RECT{0, 18, kWidth, kHeight}, kWhite));
}

TEST_F(Win32GdiText, AMissingFontFileKeepsMetricsAndDrawsNoGlyphs)
{
    const SIZE before = extent(u"Hello");
    kvwin::set_font_file("/nonexistent/fonts/NoSuchSans.ttf");
    const std::string error = kvwin::font_error();
    EXPECT_NE(error.find("/nonexistent/fonts/NoSuchSans.ttf"), std::string::npos) << error;
    EXPECT_EQ(extent(u"Hello").cy, 13);
    EXPECT_EQ(extent(u"Hello").cx, 5 * 6);  // the template's average width
    SetBkColor(dc_, RGB(255, 0, 0));
    const RECT r{0, 0, 30, 13};
    EXPECT_TRUE(ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &r, u"Hello", 5, nullptr));
    EXPECT_EQ(count_is(r, RGB(255, 0, 0)), 30 * 13);  // the background, no glyphs
    kvwin::set_font_file("");
    EXPECT_EQ(kvwin::font_error(), "");
    EXPECT_EQ(extent(u"Hello").cx, before.cx);
}

}  // namespace
