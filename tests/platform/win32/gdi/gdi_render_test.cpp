// Windows drawn as a person sees them: every control kind through device contexts, what each
// drew (grey text when disabled, a tick when checked, the focus rectangle), and the picture.
#include "gdi_fixture.h"

#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK quiet_proc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class Win32GdiRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        module_ = LoadLibraryW(kvwin::from_utf8(std::string(KV_TEST_MODULE_DIR) + "/gdi_dialogs.dll").c_str());
        ASSERT_NE(module_, nullptr);
        dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(400), nullptr, quiet_proc, 0);
        ASSERT_NE(dialog_, nullptr);
        SendDlgItemMessageW(dialog_, 401, BM_SETCHECK, BST_CHECKED, 0);
        SendDlgItemMessageW(dialog_, 403, BM_SETCHECK, BST_CHECKED, 0);
        SendDlgItemMessageW(dialog_, 408, PBM_SETPOS, 60, 0);
        SetFocus(GetDlgItem(dialog_, IDOK));
    }
    void TearDown() override
    {
        DestroyWindow(dialog_);
        FreeLibrary(module_);
    }

    static std::vector<kvwin::DcRecord> drawn(HWND window, kvwin::DcOp op)
    {
        std::vector<kvwin::DcRecord> out;
        for (const auto& r : kvwin::window_records(window)) {
            if (r.op == op)
                out.push_back(r);
        }
        return out;
    }
    // The last colour a text of the window was drawn in.
    static COLORREF text_color(HWND window)
    {
        const auto texts = drawn(window, kvwin::DcOp::text);
        return texts.empty() ? CLR_INVALID : texts.back().text_color;
    }
    HWND item(int id) const { return GetDlgItem(dialog_, id); }

    HMODULE module_ = nullptr;
    HWND dialog_ = nullptr;
};

TEST_F(Win32GdiRender, EachControlDrawsItsState)
{
    const auto image = kvwin::render_window(dialog_);
    ASSERT_TRUE(image);
    RECT frame{};
    GetWindowRect(dialog_, &frame);
    EXPECT_EQ(image->width, frame.right - frame.left);
    EXPECT_EQ(image->height, frame.bottom - frame.top);

    // Enabled texts in the button text colour, disabled ones grey (over a light etching).
    struct TextCase {
        int id;
        COLORREF color;
    };
    const TextCase texts[] = {
        {405, GetSysColor(COLOR_BTNTEXT)},  {406, GetSysColor(COLOR_GRAYTEXT)}, {401, GetSysColor(COLOR_BTNTEXT)},
        {IDOK, GetSysColor(COLOR_BTNTEXT)}, {409, GetSysColor(COLOR_GRAYTEXT)},
    };
    for (const TextCase& c : texts) {
        EXPECT_EQ(text_color(item(c.id)), c.color) << c.id;
    }
    EXPECT_EQ(drawn(item(401), kvwin::DcOp::text).back().text, u"Checked box");
    // The checked box has a tick, the other none; the focused button alone a focus rectangle.
    EXPECT_FALSE(drawn(item(401), kvwin::DcOp::line).empty());
    EXPECT_TRUE(drawn(item(402), kvwin::DcOp::line).empty());
    EXPECT_EQ(drawn(item(IDOK), kvwin::DcOp::focus_rect).size(), 1u);
    EXPECT_TRUE(drawn(item(IDCANCEL), kvwin::DcOp::focus_rect).empty());
    // The default button has the dark outer frame.
    const auto ok_frames = drawn(item(IDOK), kvwin::DcOp::frame);
    ASSERT_FALSE(ok_frames.empty());
    EXPECT_EQ(ok_frames.front().color, GetSysColor(COLOR_WINDOWFRAME));
    // The progress bar is filled to 60 % in the highlight colour.
    const auto blocks = drawn(item(408), kvwin::DcOp::fill);
    ASSERT_FALSE(blocks.empty());
    const RECT bar = kvwin::window_info(item(408))->rect;
    const LONG reach = blocks.back().rect.right;
    EXPECT_NEAR(static_cast<double>(reach) / (bar.right - bar.left - 4), 0.6, 0.06);
    EXPECT_EQ(blocks.back().color, GetSysColor(COLOR_HIGHLIGHT));
    // The caption's text is drawn on the caption bar.
    const auto caption = drawn(dialog_, kvwin::DcOp::text);
    ASSERT_FALSE(caption.empty());
    EXPECT_EQ(caption.back().text, u"Every Control");
    int light = 0;
    for (int y = 3; y < 21; ++y) {
        for (int x = 3; x < 100; ++x) {
            light += (image->pixels[static_cast<std::size_t>(y * image->width + x)] & 0xFF) > 0xC0 ? 1 : 0;
        }
    }
    EXPECT_GT(light, 30);
}

TEST_F(Win32GdiRender, RenderingAgainDrawsTheNewState)
{
    ASSERT_TRUE(kvwin::render_window(dialog_));
    SendDlgItemMessageW(dialog_, 401, BM_SETCHECK, BST_UNCHECKED, 0);
    EnableWindow(item(405), FALSE);
    ASSERT_TRUE(kvwin::render_window(dialog_));
    EXPECT_TRUE(drawn(item(401), kvwin::DcOp::line).empty());
    EXPECT_EQ(text_color(item(405)), GetSysColor(COLOR_GRAYTEXT));
    // A hidden control draws nothing.
    ShowWindow(item(402), SW_HIDE);
    ASSERT_TRUE(kvwin::render_window(dialog_));
    EXPECT_TRUE(kvwin::window_records(item(402)).empty());
    EXPECT_FALSE(kvwin::render_window(reinterpret_cast<HWND>(0x4321)));
}

TEST_F(Win32GdiRender, TheDialogsPictureIsWritten)
{
    const std::string path = std::string(KV_TEST_OUTPUT_DIR) + "/gdi_every_control.png";
    ASSERT_TRUE(kvwin::headless_backend().save_png(dialog_, path));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    RECT frame{};
    GetWindowRect(dialog_, &frame);
    EXPECT_EQ(static_cast<LONG>(image.width), frame.right - frame.left);
    png_image_free(&image);
}

}  // namespace
