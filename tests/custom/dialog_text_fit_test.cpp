// The texts of the dialogs as the pictures draw them: every static, push button, check box,
// radio button and group box title of Custom Properties, Paper Config and the colour picker,
// measured in the font the pictures use, fits the room its control leaves it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "custom/color_table.h"
#include "dialog_fixture.h"
#include "win32/text.h"

using namespace dialog_test;

namespace {

// The pixels a control keeps from its text in the classic look, or -1 for a control without a
// text of its own: a check box or radio button draws its 13-pixel box and a 4-pixel gap before
// the text; a push button its raised frame, two pixels on each side (the default button is
// framed once more); a group box starts its title 10 pixels in and ends it 2 before its right
// edge; a sunken static has a one-pixel edge on each side.
int TextMargins(const kvwin::WindowInfo& control)
{
    if (_wcsicmp(control.class_name.c_str(), WC_STATICW) == 0) {
        switch (control.style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP: return (control.style & SS_SUNKEN) != 0 ? 2 : 0;
        default: return -1;
        }
    }
    if (_wcsicmp(control.class_name.c_str(), WC_BUTTONW) != 0) {
        return -1;
    }
    switch (control.style & BS_TYPEMASK) {
    case BS_PUSHBUTTON: return 2 * 2;
    case BS_DEFPUSHBUTTON: return 2 * 3;
    case BS_GROUPBOX: return 10 + 2;
    case BS_OWNERDRAW: return -1;
    default: return 13 + 4;  // the check box and radio button kinds
    }
}

struct Measured {
    std::u16string text;
    int needed = 0;  // pixels
    int room = 0;
};

// Every text of the dialog's controls with what it needs in the dialog's font, on one line as
// the controls draw it, and the room its control leaves it.
std::vector<Measured> MeasureTexts(HWND dialog)
{
    std::vector<Measured> texts;
    const auto info = kvwin::window_info(dialog);
    if (!info) {
        ADD_FAILURE() << "no dialog";
        return texts;
    }
    const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    for (HWND child : info->children) {
        const auto control = kvwin::window_info(child);
        const int margins = control ? TextMargins(*control) : -1;
        if (margins < 0 || control->text.empty()) {
            continue;
        }
        HDC dc = GetDC(child);
        SelectObject(dc, font);
        RECT extent{0, 0, 0, 0};
        DrawTextW(dc, control->text.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE);
        ReleaseDC(child, dc);
        texts.push_back(
            {control->text, extent.right - extent.left, control->client.right - control->client.left - margins});
    }
    return texts;
}

}  // namespace

class DialogTextFit : public CustomConfigureTest {};

TEST_F(DialogTextFit, EveryTextFitsItsControl)
{
    // The colour picker opens from "Other Colors" of an enabled converted-colour list.
    set_bool(u"RASTER_ChangeColor", true);
    set_bool(u"RASTER_ConvertColor1", true);
    std::vector<std::string> cut;
    std::set<std::u16string> seen;
    const auto measure = [&](const char* dialog_name) {
        return Look([&cut, &seen, dialog_name](HWND dialog) {
            for (const Measured& m : MeasureTexts(dialog)) {
                seen.insert(m.text);
                if (m.needed > m.room) {
                    cut.push_back(std::string(dialog_name) + ": \"" + kvwin::to_utf8(m.text) + "\" needs "
                                  + std::to_string(m.needed) + " px, has " + std::to_string(m.room));
                }
            }
        });
    };
    ASSERT_FALSE(Run({measure("Custom Properties"), Click(kPaperConfig), measure("Paper Config"), Cancel(),
                      PickColor(kConverted1, kOtherColorsPosition), measure("colour picker"), Cancel(), Cancel()}));

    std::string report;
    for (const std::string& line : cut) {
        report += "\n  " + line;
    }
    EXPECT_TRUE(cut.empty()) << "texts cut in the font " << kvwin::font_file() << ":" << report;
    // The texts once found cut, and one of each dialog, were measured.
    for (const char16_t* text : {u"Apply Color Conversion", u"Bidirectional Printing", u"Print Converted Color",
                                 u"Quality Selection: Fast", u"(%)", u"Reset To Defaults", u"Index color:"}) {
        EXPECT_EQ(seen.count(text), 1u) << kvwin::to_utf8(text);
    }
}
