// The colour picker's dialog: the index colours as a grid of swatches (owner-drawn buttons
// made at the dialog's start), the chosen colour's number and a sample of it. A click on a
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
  // count: how many index colours are offered (1..256, from colour 0).
  CColorPickerDialog(int current, int count, CPalette* palette);

  int chosen() const { return m_chosen; }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);

private:
  void Choose(int number);

  int m_current;
  int m_count;
  int m_chosen;
  CPalette* m_palette;

  DECLARE_MESSAGE_MAP()
};

}  // namespace colorpicker
