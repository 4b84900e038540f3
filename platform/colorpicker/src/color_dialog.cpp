// The colour picker's dialog.
#include "color_dialog.h"

#include <algorithm>

#include "index_colors.h"

namespace colorpicker {

namespace {

// The grid: 16 swatches a row, each 11 x 11 dialog units from (6, 6).
constexpr int kColumns = 16;
constexpr int kCell = 11;
constexpr int kMargin = 6;

}  // namespace

BEGIN_MESSAGE_MAP(CColorPickerDialog, CDialog)
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CColorPickerDialog::CColorPickerDialog(int current, int count, CPalette* palette)
    : CDialog(kDialogTemplate), m_current(current), m_count(std::clamp(count, 1, kIndexColorCount)),
      m_chosen(current), m_palette(palette) {}

BOOL CColorPickerDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const HINSTANCE instance = AfxGetInstanceHandle();
  for (int n = 0; n < m_count; ++n) {
    RECT cell{kMargin + (n % kColumns) * kCell, kMargin + (n / kColumns) * kCell, 0, 0};
    cell.right = cell.left + kCell - 1;
    cell.bottom = cell.top + kCell - 1;
    ::MapDialogRect(m_hWnd, &cell);
    // One group with one tab stop: the arrows move between the swatches.
    DWORD style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    if (n == 0) {
      style |= WS_GROUP | WS_TABSTOP;
    }
    ::CreateWindowExW(0, WC_BUTTONW, nullptr, style, cell.left, cell.top,
                      cell.right - cell.left, cell.bottom - cell.top, m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstSwatch + n)), instance,
                      nullptr);
  }
  Choose(m_current);
  if (m_current >= 0 && m_current < m_count) {
    ::SetFocus(::GetDlgItem(m_hWnd, kFirstSwatch + m_current));
    return FALSE;  // the focus is set
  }
  return TRUE;
}

BOOL CColorPickerDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && id >= kFirstSwatch && id < kFirstSwatch + m_count) {
    Choose(id - kFirstSwatch);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CColorPickerDialog::Choose(int number) {
  m_chosen = number;
  CString text;
  if (number >= 0 && number < m_count) {
    text.Format(u"%d", number);
  }
  SetDlgItemText(kNumberText, text);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CColorPickerDialog::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

}  // namespace colorpicker
