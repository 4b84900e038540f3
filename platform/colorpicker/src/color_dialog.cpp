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

CColorPickerDialog::CColorPickerDialog(int current, int count, HPALETTE palette)
    : CDialog(kDialogTemplate), m_current(current), m_count(std::clamp(count, 1, kIndexColorCount)), m_chosen(current),
      m_palette(palette)
{
}

BOOL CColorPickerDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const HINSTANCE instance = AfxGetInstanceHandle();
    for (int n = 0; n < m_count; ++n) {
        // Swatch n sits at column n % 16 and row n / 16, in dialog units; for example, n = 17
        // gives left 6 + 1 * 11 = 17 and top 6 + 1 * 11 = 17.
        RECT cell{kMargin + (n % kColumns) * kCell, kMargin + (n / kColumns) * kCell, 0, 0};
        // Right and bottom stop 10 units past the corner while the next cell starts 11 units on,
        // so each pair of neighbours has a one-unit gap before MapDialogRect turns the rectangle
        // into pixels.
        cell.right = cell.left + kCell - 1;
        cell.bottom = cell.top + kCell - 1;
        ::MapDialogRect(m_hWnd, &cell);
        // One group with one tab stop: the arrows move between the swatches.
        DWORD style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
        // Only swatch 0 opens the group and takes the tab stop, so Tab enters the grid once.
        if (n == 0) {
            style |= WS_GROUP | WS_TABSTOP;
        }
        ::CreateWindowExW(0, WC_BUTTONW, nullptr, style, cell.left, cell.top, cell.right - cell.left,
                          cell.bottom - cell.top, m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstSwatch + n)), instance, nullptr);
    }
    // Choose also writes the number text; a current outside 0 .. m_count - 1 leaves that text
    // empty and marks no swatch.
    Choose(m_current);
    if (m_current >= 0 && m_current < m_count) {
        ::SetFocus(::GetDlgItem(m_hWnd, kFirstSwatch + m_current));
        // Returning FALSE keeps the dialog manager from moving the focus back to the first tab
        // stop.
        return FALSE;  // the focus is set
    }
    return TRUE;
}

BOOL CColorPickerDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Only clicks on the ids of offered swatches choose a colour; every other command, OK and
    // Cancel among them, goes on to CDialog.
    if (HIWORD(wParam) == BN_CLICKED && id >= kFirstSwatch && id < kFirstSwatch + m_count) {
        Choose(id - kFirstSwatch);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CColorPickerDialog::Choose(int number)
{
    m_chosen = number;
    CString text;
    if (number >= 0 && number < m_count) {
        text.Format(u"%d", number);
    }
    // An empty string clears the number when the chosen number is outside the offered colours.
    SetDlgItemText(kNumberText, text);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CColorPickerDialog::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct == nullptr || lpDrawItemStruct->hDC == nullptr) {
        return;
    }
    if (nIDCtl >= kFirstSwatch && nIDCtl < kFirstSwatch + m_count) {
        DrawSwatch(*lpDrawItemStruct, nIDCtl - kFirstSwatch);
    } else if (nIDCtl == kSample) {
        // The sample is drawn with the chosen number, but its CtlType is not ODT_BUTTON, so it
        // never gets the chosen frame.
        DrawSwatch(*lpDrawItemStruct, m_chosen);
    } else {
        CDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
    }
}

// A swatch: the colour framed in grey; the chosen one framed black and white, the focused one
// with a focus rectangle inside. A number outside the offered colours leaves the face colour.
void CColorPickerDialog::DrawSwatch(const DRAWITEMSTRUCT& item, int number) const
{
    const HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    // The caller's palette is selected as a background palette and realized so that PALETTERGB
    // colours map onto its entries; the previous palette is restored at the end.
    const HPALETTE previous = m_palette != nullptr ? ::SelectPalette(dc, m_palette, FALSE) : nullptr;
    if (m_palette != nullptr) {
        ::RealizePalette(dc);
    }
    const bool offered = number >= 0 && number < m_count;
    const bool chosen = offered && number == m_chosen && item.CtlType == ODT_BUTTON;
    ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
    if (offered) {
        const COLORREF c = index_colors()[static_cast<std::size_t>(number)];
        // PALETTERGB lets the brush take the nearest entry of the selected palette instead of a
        // dithered colour.
        const HBRUSH brush = ::CreateSolidBrush(PALETTERGB(GetRValue(c), GetGValue(c), GetBValue(c)));
        // The fill stops one pixel short of each edge so that the frame drawn next keeps the outer
        // ring.
        const RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        ::FillRect(dc, &inside, brush);
        ::DeleteObject(brush);
    }
    ::FrameRect(dc, &r, ::GetSysColorBrush(chosen ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW));
    if (chosen) {
        // The white frame sits one pixel inside the black one, giving the chosen swatch a double
        // border.
        const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        ::FrameRect(dc, &inner, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    if ((item.itemState & ODS_FOCUS) != 0) {
        // The focus rectangle is inset two pixels so it lies inside both frames.
        const RECT focus{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        ::DrawFocusRect(dc, &focus);
    }
    if (previous != nullptr) {
        ::SelectPalette(dc, previous, FALSE);
    }
}

}  // namespace colorpicker
