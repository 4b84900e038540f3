// The colour picker's dialog: the index colours as a grid of swatches (owner-drawn buttons
// made at the dialog's start, each filled with its colour), the chosen colour's number and a
// sample of it (an owner-drawn static). A click on a
// swatch chooses it; OK answers the chosen number, Cancel the number it started with.
#pragma once

#include <afxwin.h>

namespace colorpicker {

// Control ids: swatch n is kFirstSwatch + n.
constexpr int kDialogTemplate = 100;
constexpr int kFirstSwatch = 1000;
constexpr int kNumberText = 1301;
constexpr int kSample = 1302;

class CColorPickerDialog : public CDialog {
public:
    // count: how many index colours are offered (1..256, from colour 0); palette: the one the
    // swatches are drawn with on a palette screen (null: none).
    CColorPickerDialog(int current, int count, HPALETTE palette);

    int chosen() const { return m_chosen; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);

private:
    void Choose(int number);
    void DrawSwatch(const DRAWITEMSTRUCT& item, int number) const;

    int m_current;
    int m_count;
    int m_chosen;
    HPALETTE m_palette;

    DECLARE_MESSAGE_MAP()
};

}  // namespace colorpicker
