// What the drawing tests share: a memory DC with a bitmap of its own, and pixel helpers.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

namespace kvtest {

class MemoryDcTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 60;
    static constexpr int kHeight = 40;

    void SetUp() override
    {
        dc_ = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, kWidth, kHeight);
        ASSERT_NE(bitmap_, nullptr);
        original_ = SelectObject(dc_, bitmap_);
        ASSERT_NE(original_, nullptr);
        const RECT all{0, 0, kWidth, kHeight};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        kvwin::clear_dc_records(dc_);
    }
    void TearDown() override
    {
        SelectObject(dc_, original_);
        EXPECT_TRUE(DeleteDC(dc_));
        EXPECT_TRUE(DeleteObject(bitmap_));
    }

    // The pixels of a rectangle that are not the colour.
    int count_not(const RECT& r, COLORREF color) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                n += GetPixel(dc_, x, y) != color ? 1 : 0;
            }
        }
        return n;
    }
    int count_is(const RECT& r, COLORREF color) const
    {
        return (r.right - r.left) * (r.bottom - r.top) - count_not(r, color);
    }

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ original_ = nullptr;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

}  // namespace kvtest
