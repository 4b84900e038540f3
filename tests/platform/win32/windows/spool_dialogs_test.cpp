// The Print Spool Status dialogs of the language resource module, built the way the page
// output builds them, and their picture.
#include <png.h>

#include <filesystem>
#include <vector>

#include "windows_fixture.h"

namespace {

using kvtest::WindowTest;

// A spool status procedure as the driver's: records the window and makes its bars.
HWND g_window = nullptr;
// Stays null unless spool_status_proc sees a nonzero g_copies_range; SetUp resets it so a bar from
// an earlier test cannot leak in.
HWND g_copies_bar = nullptr;
HWND g_page_bar = nullptr;
// Zero means one copy: no copies bar, and the page bar takes the top place. Tests set it before
// open() because only WM_INITDIALOG reads it.
int g_copies_range = 0;
// Only the low 16 bits reach the bar, so 70000 becomes 70000 - 65536 = 4464.
int g_page_range = 0;
// Instance handed to CreateWindowExW for both bars; SetUp points it at the language module.
HINSTANCE g_instance = nullptr;

// Records the window on every message, so open() can compare it with the handle CreateDialogParamW
// returns. Bars are built only on WM_INITDIALOG; every other message answers FALSE and is left to
// the dialog manager.
INT_PTR spool_status_proc(HWND window, UINT message, WPARAM, LPARAM)
{
    g_window = window;
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    // The page bar sits at 25 when alone and at 75 below a copies bar; ThreeCopiesHaveTwoBars
    // checks both tops.
    int y = 25;
    if (g_copies_range != 0) {
        g_copies_bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 15, 25, 300, 20,
                                       window, nullptr, g_instance, nullptr);
        SendMessageW(g_copies_bar, PBM_SETRANGE, 0, MAKELPARAM(0, g_copies_range));
        SendMessageW(g_copies_bar, PBM_SETSTEP, 1, 0);
        y = 75;
    }
    g_page_bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 15, y, 300, 20, window,
                                 nullptr, g_instance, nullptr);
    // PBM_SETRANGE carries the maximum in a 16-bit word, hence the mask; 4209 passes unchanged,
    // 70000 arrives as 4464.
    SendMessageW(g_page_bar, PBM_SETRANGE, 0, MAKELPARAM(0, g_page_range & 0xFFFF));
    // Step 1, so each PBM_STEPIT advances the bar by one page.
    SendMessageW(g_page_bar, PBM_SETSTEP, 1, 0);
    return TRUE;
}

class Win32SpoolDialogs : public WindowTest {
protected:
    // The globals outlive a test, so all are reset here; the 4209 page range is what
    // OneCopyHasOnlyThePageBar expects back.
    void SetUp() override
    {
        WindowTest::SetUp();
        g_window = g_copies_bar = g_page_bar = nullptr;
        g_instance = language_;
        g_copies_range = 0;
        g_page_range = 4209;
    }
    // Creates a modeless dialog from the language module's template, owned by the active window.
    // The expectation proves spool_status_proc ran during creation; on failure it returns null and
    // callers assert.
    HWND open(int template_id)
    {
        HWND made =
            CreateDialogParamW(language_, MAKEINTRESOURCEW(template_id), GetActiveWindow(), spool_status_proc, 0);
        EXPECT_EQ(made, g_window);
        return made;
    }
};

// One expected child of a dialog, compared field by field in TemplatesBuildTheirControls.
struct Placed {
    int id;  // 0xFFFF for the pictures
    const char16_t* text;
    DWORD style;
    RECT rect;  // pixels in the client area; pictures take the size of their bitmap
    // Nonzero only for pictures; the test then reads the static's image and compares its width.
    int bitmap_width = 0;
};

TEST_F(Win32SpoolDialogs, TemplatesBuildTheirControls)
{
    // MS Sans Serif 9 is drawn with the 8-point font: 6 x 13 base units.
    struct Case {
        int template_id;
        std::vector<Placed> controls;
    };
    // Compared exactly against each child's style word.
    const DWORD text1 = 0x50020200, text2 = 0x50020000, picture = 0x5000000E;
    // The three templates differ only in the first label's right edge and the second picture's
    // place and size.
    const Case cases[] = {
        {112,
         {{1041, u"Number of Copies", text1, {15, 10, 105, 23}},
          {1042, u"Current Page", text2, {15, 59, 80, 72}},
          {0xFFFF, u"", picture, {9, 114, 9 + 112, 114 + 24}, 112},
          {0xFFFF, u"", picture, {327, 21, 327 + 74, 21 + 80}, 74}}},
        {116,
         {{1041, u"Number of Copies", text1, {15, 10, 99, 23}},
          {1042, u"Current Page", text2, {15, 59, 80, 72}},
          {0xFFFF, u"", picture, {9, 114, 9 + 112, 114 + 24}, 112},
          {0xFFFF, u"", picture, {345, 23, 345 + 74, 23 + 80}, 74}}},
        {117,
         {{1041, u"Number of Copies", text1, {15, 10, 99, 23}},
          {1042, u"Current Page", text2, {15, 59, 80, 72}},
          {0xFFFF, u"", picture, {12, 114, 12 + 112, 114 + 24}, 112},
          {0xFFFF, u"", picture, {342, 23, 342 + 79, 23 + 79}, 79}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.template_id);
        HWND dialog = open(c.template_id);
        ASSERT_NE(dialog, nullptr);
        const auto info = kvwin::window_info(dialog);
        EXPECT_EQ(info->text, u"Print Spool Status");
        EXPECT_EQ(info->style, 0x90C002C0u);
        EXPECT_EQ(info->ex_style, 0u);
        // Horizontal units are a quarter of the 6-pixel base: 287 * 6 / 4 = 430.5, rounded to 431.
        EXPECT_EQ(info->client.right, 431);    // 287 dialog units
        // Vertical units are an eighth of the 13-pixel base: 91 * 13 / 8 = 147.875, rounded to
        // 148.
        EXPECT_EQ(info->client.bottom, 148);   // 91 dialog units
        // The loop below compares only the first four children; the page bar is the fifth, and
        // with g_copies_range at 0 there is no copies bar.
        ASSERT_EQ(info->children.size(), 5u);  // four controls and the page bar
        for (std::size_t i = 0; i < c.controls.size(); ++i) {
            SCOPED_TRACE(i);
            const Placed& want = c.controls[i];
            const auto got = kvwin::window_info(info->children[i]);
            EXPECT_EQ(got->class_name, u"Static");
            EXPECT_EQ(got->id, static_cast<UINT_PTR>(want.id));
            EXPECT_EQ(got->text, want.text);
            EXPECT_EQ(got->style, want.style);
            EXPECT_EQ(got->rect.left, want.rect.left);
            EXPECT_EQ(got->rect.top, want.rect.top);
            EXPECT_EQ(got->rect.right, want.rect.right);
            EXPECT_EQ(got->rect.bottom, want.rect.bottom);
            if (want.bitmap_width != 0) {
                BITMAP bitmap{};
                ASSERT_NE(got->image, nullptr);
                // GetObjectW fills the BITMAP from the static's image handle, giving the width to
                // compare.
                GetObjectW(got->image, sizeof bitmap, &bitmap);
                EXPECT_EQ(bitmap.bmWidth, want.bitmap_width);
            }
        }
        DestroyWindow(dialog);
    }
}

TEST_F(Win32SpoolDialogs, OneCopyHasOnlyThePageBar)
{
    HWND dialog = open(112);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_copies_bar, nullptr);
    const auto bar = kvwin::window_info(g_page_bar);
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(bar->parent, dialog);
    // Zero because the bar was created with a null menu argument, which for a child window is its
    // id.
    EXPECT_EQ(bar->id, 0u);
    // WS_CHILD | WS_VISIBLE | WS_BORDER, exactly as spool_status_proc requested.
    EXPECT_EQ(bar->style, 0x50800000u);
    EXPECT_EQ(bar->rect.left, 15);
    EXPECT_EQ(bar->rect.top, 25);
    // 15 + 300 wide and 25 + 20 high, the size passed to CreateWindowExW.
    EXPECT_EQ(bar->rect.right, 315);
    EXPECT_EQ(bar->rect.bottom, 45);
    ASSERT_TRUE(bar->progress.has_value());
    EXPECT_EQ(bar->progress->max, 4209);
    EXPECT_EQ(bar->progress->step, 1);
    // The page output relabels the single bar.
    EXPECT_TRUE(SetDlgItemTextW(dialog, 1041, u"Current Page"));
    EXPECT_TRUE(SetDlgItemTextW(dialog, 1042, u""));
    EXPECT_EQ(kvtest::text_of(GetDlgItem(dialog, 1041)), u"Current Page");
    EXPECT_EQ(kvtest::text_of(GetDlgItem(dialog, 1042)), u"");
    EXPECT_EQ(kvtest::text_of(dialog), u"Print Spool Status");
    DestroyWindow(dialog);
}

// Both ranges must be set before open(), since the bars are made during WM_INITDIALOG.
TEST_F(Win32SpoolDialogs, ThreeCopiesHaveTwoBars)
{
    g_copies_range = 100;
    g_page_range = 70000;
    HWND dialog = open(112);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(kvtest::rect_of(g_copies_bar).top, 25);
    EXPECT_EQ(kvtest::rect_of(g_page_bar).top, 75);
    // With FALSE the answer is the high limit: 70000 & 0xFFFF = 4464.
    EXPECT_EQ(SendMessageW(g_page_bar, PBM_GETRANGE, FALSE, 0), 4464);
    EXPECT_TRUE(SetWindowTextW(dialog, u"Print Spool Status (3 Copies)"));
    // PBM_STEPIT answers the previous position, 0; the bar is now at 1 of 100, which the line
    // shows as 1%.
    EXPECT_EQ(SendMessageW(g_copies_bar, PBM_STEPIT, 0, 0), 0);
    // A 10-cell bar: 1% and 0% both fill no cell.
    EXPECT_EQ(kvwin::progress_line(dialog, 10),
              "Print Spool Status (3 Copies): Number of Copies [          ] 1% "
              "Current Page [          ] 0%");
    DestroyWindow(dialog);
}

TEST_F(Win32SpoolDialogs, PictureOfDialog112)
{
    // A copies bar pushes the page bar down to 75, the row sampled below.
    g_copies_range = 100;
    HWND dialog = open(112);
    ASSERT_NE(dialog, nullptr);
    SetWindowTextW(dialog, u"Print Spool Status (2 Copies)");
    for (int i = 0; i < 40; ++i)
        SendMessageW(g_copies_bar, PBM_STEPIT, 0, 0);
    // 3000 of 4209 is about 71%, the fill checked below.
    for (int i = 0; i < 3000; ++i)
        SendMessageW(g_page_bar, PBM_STEPIT, 0, 0);
    const std::string path = std::string(KV_TEST_OUTPUT_DIR) + "/spool_status_112.png";
    // Removed first so a file from an earlier run cannot pass the read.
    std::filesystem::remove(path);
    ASSERT_TRUE(kvwin::headless_backend().save_png(dialog, path));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Asking for RGB before the final read makes libpng hand back three bytes a pixel, the layout
    // at() indexes.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed back to back, matching the PNG_IMAGE_SIZE buffer.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    RECT frame{};
    GetWindowRect(dialog, &frame);
    // The picture spans the whole window frame, so the client offsets below add 3 for the frame
    // and 18 for the caption.
    EXPECT_EQ(static_cast<LONG>(image.width), frame.right - frame.left);
    EXPECT_EQ(static_cast<LONG>(image.height), frame.bottom - frame.top);
    // Packs the pixel at x, y as 0xRRGGBB.
    const auto at = [&](int x, int y) {
        const png_byte* p = &pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
        return (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
    };
    // The logo's blue field at its place in the client area (frame 3, caption 18).
    EXPECT_EQ(at(3 + 9 + 4, 21 + 114 + 2), 0x10247Au);
    // The page bar is filled to about 71 %, the rest stays empty.
    const int bar_y = 21 + 75 + 10;
    // Three pixels inside the bar's left edge, at half its height.
    EXPECT_EQ(at(3 + 15 + 3, bar_y), 0x0A246Au);
    // 290 pixels in lies past the filled part (about 71% of 300), so it must not be the fill
    // colour.
    EXPECT_NE(at(3 + 15 + 290, bar_y), 0x0A246Au);
    DestroyWindow(dialog);

    // The other two, for a person to compare.
    g_copies_range = 0;
    // Single-bar templates, relabelled like the page output; their pictures are saved only, not
    // checked.
    for (int id : {116, 117}) {
        dialog = open(id);
        SetDlgItemTextW(dialog, 1041, u"Current Page");
        SetDlgItemTextW(dialog, 1042, u"");
        EXPECT_TRUE(kvwin::headless_backend().save_png(
            dialog, std::string(KV_TEST_OUTPUT_DIR) + "/spool_status_" + std::to_string(id) + ".png"));
        DestroyWindow(dialog);
    }
}

}  // namespace
