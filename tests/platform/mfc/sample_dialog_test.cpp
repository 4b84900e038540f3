// The sample dialog run modally from scripts as a person would use it: initialisation and
// exchange into the controls, the handlers, OK with the exchange back, Cancel, a refused
// exchange, and its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <afxwin.h>

#include "sample_dialog.h"

namespace {

using namespace sample;

kvwin::HeadlessBackend& screen()
{
    return kvwin::headless_backend();
}

HWND item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

std::u16string text_of(HWND dialog, int id)
{
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

LRESULT send(HWND dialog, int id, UINT message, WPARAM w = 0, LPARAM l = 0)
{
    return SendMessageW(item(dialog, id), message, w, l);
}

POINT place(HWND control)
{
    return kvwin::client_on_picture(control).value_or(POINT{-1, -1});
}

COLORREF pixel(const kvwin::Image& image, POINT at)
{
    return image.color_at(at.x, at.y);
}

class SampleDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        screen().clear();
    }
    void TearDown() override
    {
        screen().clear();
        EXPECT_TRUE(kvwin::top_level_windows().empty());
    }
    void script(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(screen().push_script(text, error)) << error;
    }
    void look(std::function<void(HWND)> at) { screen().push_input(std::move(at)); }

    CSampleDialog dialog_;
};

TEST_F(SampleDialog, InitialisationShowsTheMembers)
{
    look([](HWND d) {
        EXPECT_EQ(IsDlgButtonChecked(d, kBorders), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(d, kPortrait), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(text_of(d, kCopies), u"2");
        EXPECT_EQ(text_of(d, kName), u"Plot");
        EXPECT_EQ(text_of(d, kPaper), u"A4 Plain");  // "a4": the first entry it begins, any case
        EXPECT_EQ(send(d, kColour, CB_GETCURSEL), 3);
        EXPECT_EQ(send(d, kDensity, TBM_GETPOS), 10);
        EXPECT_EQ(send(d, kDensity, TBM_GETRANGEMIN), -50);
        EXPECT_EQ(text_of(d, kDensityText), u"10");
        EXPECT_EQ(text_of(d, kStatus), u"Ready");
        EXPECT_EQ(GetFocus(), item(d, kBorders));  // the first tab stop
    });
    script("key Escape");
    EXPECT_EQ(dialog_.DoModal(), IDCANCEL);
    // The owner-drawn list was drawn by its class in the paint step.
    EXPECT_GT(dialog_.m_colour_list.draw_calls, 0);
}

TEST_F(SampleDialog, HandlersRunAndOkExchangesBack)
{
    script(R"(click 2001
click 2003
type 2010 "5"
type 2011 "Sheet"
select 2020 "a3"
select 2021 #5
drag 2030 25
)");
    look([](HWND d) {
        EXPECT_EQ(text_of(d, kStatus), u"Colour: Blue");
        EXPECT_EQ(text_of(d, kDensityText), u"25");  // the release handler wrote it
    });
    // Tab from the slider into its edit selects the text, which the typing replaces.
    script(R"(key Tab
type 2031 "-3"
click 1
)");
    ASSERT_EQ(dialog_.DoModal(), IDOK);
    EXPECT_EQ(dialog_.m_borders, 0);
    EXPECT_EQ(dialog_.m_orientation, 1);
    EXPECT_EQ(dialog_.m_copies, 25);                  // typed after the "2" with the caret at the end
    EXPECT_EQ(dialog_.m_name, CString(u"PlotShee"));  // DDV_MaxChars limited the typing to 8
    EXPECT_EQ(dialog_.m_paper, CString(u"A3 Plain"));
    EXPECT_EQ(dialog_.m_colour, 5);
    EXPECT_EQ(dialog_.m_density, -3);  // the edit moved the slider back
    EXPECT_EQ(dialog_.paper_changes, 1);
    EXPECT_EQ(dialog_.colour_closeups, 1);
    EXPECT_EQ(dialog_.releases, 1);
    EXPECT_GE(dialog_.scrolls, 1);
    EXPECT_GT(dialog_.custom_draws, 0);
    EXPECT_GT(dialog_.density_updates, 0);
}

TEST_F(SampleDialog, ResetLoadsTheDefaultsAndCancelKeepsTheMembers)
{
    look([](HWND d) {
        screen().click(item(d, kReset));
        EXPECT_EQ(IsDlgButtonChecked(d, kBorders), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(text_of(d, kPaper), u"Roll 24in");
        EXPECT_EQ(send(d, kColour, CB_GETCURSEL), 7);
        EXPECT_EQ(send(d, kDensity, TBM_GETPOS), 0);
        EXPECT_EQ(text_of(d, kStatus), u"Defaults");
    });
    script("click 2");
    EXPECT_EQ(dialog_.DoModal(), IDCANCEL);
    // Reset set the members itself; Cancel exchanged nothing back over them.
    EXPECT_EQ(dialog_.m_paper, CString(u"roll"));
    EXPECT_EQ(dialog_.paper_changes, 0);
}

TEST_F(SampleDialog, ARefusedExchangeKeepsTheDialogOpen)
{
    script(R"(click 2010
key Backspace
type 2010 "0"
answer IDOK
click 1
)");
    look([](HWND d) {
        EXPECT_FALSE(kvwin::window_info(d)->ended);
        EXPECT_EQ(GetFocus(), item(d, kCopies));
    });
    script(R"(type 2010 "7"
click 1
)");
    ASSERT_EQ(dialog_.DoModal(), IDOK);
    ASSERT_EQ(screen().message_boxes().size(), 1u);
    EXPECT_EQ(dialog_.m_copies, 7);
}

TEST_F(SampleDialog, ThePictureShowsEveryControl)
{
    const std::string path = std::string(KV_TEST_OUTPUT_DIR) + "/sample_dialog.png";
    std::optional<kvwin::Image> image;
    POINT swatch{};
    POINT button{};
    POINT status{};
    std::vector<kvwin::DcRecord> duplex;
    script(R"(select 2021 "Green"
click 2001
)");
    look([&](HWND d) {
        SetFocus(item(d, kDensity));
        image = kvwin::render_window(d);
        ASSERT_TRUE(screen().save_png(d, path));
        // The colour list's field shows the owner's swatch of the selected entry.
        const POINT list = place(item(d, kColour));
        swatch = POINT{list.x + 3 + 4, list.y + 3 + 8};
        status = place(item(d, kStatus));
        button = place(item(d, kSwatch));
        duplex = kvwin::window_records(item(d, 2004));
        EXPECT_EQ(text_of(d, kStatus), u"Colour: Green");
    });
    script("click 2");
    EXPECT_EQ(dialog_.DoModal(), IDCANCEL);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixel(*image, swatch), RGB(0, 255, 0));
    // The owner-drawn button beside it shows the chosen colour too, drawn by the dialog.
    EXPECT_EQ(pixel(*image, POINT{button.x + 8, button.y + 8}), RGB(0, 255, 0));
    EXPECT_GT(dialog_.swatch_draws, 0);
    EXPECT_GT(dialog_.custom_draws, 0);
    // The disabled check box's text is grey.
    ASSERT_FALSE(duplex.empty());
    EXPECT_EQ(duplex.back().op, kvwin::DcOp::text);
    EXPECT_EQ(duplex.back().text_color, GetSysColor(COLOR_GRAYTEXT));
    // The status text was drawn: dark pixels in its box.
    int dark = 0;
    for (int y = 2; y < 12; ++y) {
        for (int x = 2; x < 120; ++x) {
            dark += pixel(*image, POINT{status.x + x, status.y + y}) == GetSysColor(COLOR_BTNFACE) ? 0 : 1;
        }
    }
    EXPECT_GT(dark, 20);
}

}  // namespace
