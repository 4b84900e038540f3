// The sample dialog.
#include "sample_dialog.h"

namespace sample {

namespace {

// The name is the list entry's text and the colour becomes its item data, which both the list's
// DrawItem and the swatch button paint.
struct NamedColour {
    const char16_t* name;
    COLORREF colour;
};
// The index in this array is what m_colour means: 3 is Green by default, and Reset's 7 is Black.
constexpr NamedColour kColours[] = {
    {u"White", RGB(255, 255, 255)}, {u"Red", RGB(255, 0, 0)},    {u"Yellow", RGB(255, 255, 0)},
    {u"Green", RGB(0, 255, 0)},     {u"Cyan", RGB(0, 255, 255)}, {u"Blue", RGB(0, 0, 255)},
    {u"Magenta", RGB(255, 0, 255)}, {u"Black", RGB(0, 0, 0)},
};
// m_paper picks among these by prefix, whatever the case: a4 gives A4 Plain and roll gives Roll
// 24in.
constexpr const char16_t* kPapers[] = {u"A4 Plain", u"A3 Plain", u"A4 Photo", u"Roll 24in"};

}  // namespace

void CSwatchCombo::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    ++draw_calls;
    // itemID arrives as -1 when there is no item to draw, for example in an empty list, and only
    // shows as negative after the cast to int; each call is counted, even one that returns early.
    if (lpDrawItemStruct == nullptr || static_cast<int>(lpDrawItemStruct->itemID) < 0) {
        return;
    }
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (dc == nullptr) {
        return;
    }
    const CRect r(lpDrawItemStruct->rcItem);
    const bool disabled = (lpDrawItemStruct->itemState & ODS_DISABLED) != 0;
    const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    // Disabled grey wins over the selection colours, so a selected entry in a disabled list still
    // draws grey text on the window colour.
    dc->SetTextColor(GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc->SetBkColor(GetSysColor(selected && !disabled ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    CString text;
    GetLBText(static_cast<int>(lpDrawItemStruct->itemID), text);
    // The swatch is a square inset by 2 pixels: with the 16-pixel items, side is 12, the swatch
    // spans left+2 to left+14, and the text starts at left+17.
    const int side = r.Height() - 4;
    const CSize extent = dc->GetTextExtent(text);
    // ETO_OPAQUE fills the whole item with the background before the text, so the swatch has to be
    // painted after it.
    dc->ExtTextOut(r.left + side + 5, r.top + (r.Height() - extent.cy) / 2, ETO_CLIPPED | ETO_OPAQUE, r, text, nullptr);
    const CRect swatch(r.left + 2, r.top + 2, r.left + 2 + side, r.bottom - 2);
    CBrush fill(static_cast<COLORREF>(lpDrawItemStruct->itemData));
    dc->FillRect(swatch, &fill);
    CBrush frame;
    frame.CreateStockObject(BLACK_BRUSH);
    dc->FrameRect(swatch, &frame);
    if ((lpDrawItemStruct->itemState & ODS_FOCUS) != 0) {
        dc->DrawFocusRect(r);
    }
}

void CSwatchCombo::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    // Every entry is measured at 16 pixels high, whatever its text.
    lpMeasureItemStruct->itemHeight = 16;
}

BEGIN_MESSAGE_MAP(CSampleDialog, CDialog)
    ON_BN_CLICKED(kReset, &CSampleDialog::OnReset)
    ON_CBN_SELCHANGE(kPaper, &CSampleDialog::OnPaperChange)
    ON_CBN_CLOSEUP(kColour, &CSampleDialog::OnColourCloseUp)
    ON_NOTIFY(NM_RELEASEDCAPTURE, kDensity, &CSampleDialog::OnDensityReleased)
    ON_NOTIFY(NM_CUSTOMDRAW, kDensity, &CSampleDialog::OnDensityCustomDraw)
    ON_EN_UPDATE(kDensityText, &CSampleDialog::OnDensityTextUpdate)
    ON_WM_HSCROLL()
    ON_WM_HELPINFO()
    ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CSampleDialog::CSampleDialog(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CSampleDialog::OnInitDialog()
{
    // The lists are filled before the base class's exchange selects in them.
    CComboBox* papers = static_cast<CComboBox*>(GetDlgItem(kPaper));
    for (const char16_t* paper : kPapers) {
        papers->AddString(paper);
    }
    CComboBox* colours = static_cast<CComboBox*>(GetDlgItem(kColour));
    for (const NamedColour& c : kColours) {
        // The item data goes to the index that AddString returned, not to the loop position.
        const int at = colours->AddString(c.name);
        colours->SetItemData(at, c.colour);
    }
    CDialog::OnInitDialog();
    // The slider object is only tied to its control by DDX_Control during the base class's
    // exchange, so it can be set up only after that call; the position is set again after the
    // range.
    m_density_slider.SetRange(-50, 50, TRUE);
    m_density_slider.SetTicFreq(10);
    m_density_slider.SetPageSize(5);
    m_density_slider.SetPos(m_density);
    CString text;
    text.Format(u"%d", m_density);
    SetDlgItemText(kDensityText, text);
    ShowStatus(u"Ready");
    // TRUE leaves the focus to the system, which puts it on the first tab stop.
    return TRUE;
}

// Each range or length check follows the member it checks, and each DDX_Control comes before the
// index or slider exchange on the same control; in MFC a failed check ends the save there, so
// members exchanged later keep their values.
void CSampleDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, kBorders, m_borders);
    DDX_Radio(pDX, kPortrait, m_orientation);
    DDX_Text(pDX, kCopies, m_copies);
    DDV_MinMaxInt(pDX, m_copies, 1, 99);
    DDX_Text(pDX, kName, m_name);
    // On loading, DDV_MaxChars also limits the edit to 8 characters, which is why longer typing is
    // cut off.
    DDV_MaxChars(pDX, m_name, 8);
    DDX_CBString(pDX, kPaper, m_paper);
    DDX_Control(pDX, kColour, m_colour_list);
    DDX_CBIndex(pDX, kColour, m_colour);
    DDX_Control(pDX, kDensity, m_density_slider);
    DDX_Slider(pDX, kDensity, m_density);
}

void CSampleDialog::ShowStatus(const CString& text)
{
    SetDlgItemText(kStatus, text);
}

// The members are changed first and then loaded into the controls, so a later Cancel leaves these
// defaults in the members.
void CSampleDialog::OnReset()
{
    m_borders = 0;
    m_orientation = 1;
    m_copies = 1;
    m_name = u"";
    m_paper = u"roll";
    m_colour = 7;
    m_density = 0;
    // UpdateData(FALSE) selects Roll 24in for roll, Black for index 7, and moves the slider to 0.
    UpdateData(FALSE);
    ShowStatus(u"Defaults");
    ::InvalidateRect(::GetDlgItem(m_hWnd, kSwatch), nullptr, TRUE);
}

// The text is read from the list rather than from m_paper, because the members change only when
// the dialog saves.
void CSampleDialog::OnPaperChange()
{
    ++paper_changes;
    CString paper;
    static_cast<CComboBox*>(GetDlgItem(kPaper))
        ->GetLBText(static_cast<CComboBox*>(GetDlgItem(kPaper))->GetCurSel(), paper);
    ShowStatus(u"Paper: " + paper);
}

void CSampleDialog::OnColourCloseUp()
{
    ++colour_closeups;
    CString colour;
    // m_colour_list is usable here because DDX_Control tied it during initialisation.
    m_colour_list.GetLBText(m_colour_list.GetCurSel(), colour);
    ShowStatus(u"Colour: " + colour);
    ::InvalidateRect(::GetDlgItem(m_hWnd, kSwatch), nullptr, TRUE);
}

// The swatch button shows the chosen colour; the colour list's items go on to its DrawItem.
void CSampleDialog::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (nIDCtl != kSwatch || lpDrawItemStruct == nullptr) {
        CDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
        return;
    }
    ++swatch_draws;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (dc == nullptr) {
        return;
    }
    const int at = m_colour_list.GetCurSel();
    const CRect r(lpDrawItemStruct->rcItem);
    // With no entry selected, the button shows the button-face colour instead of a swatch.
    dc->FillSolidRect(r, at >= 0 ? static_cast<COLORREF>(m_colour_list.GetItemData(at)) : GetSysColor(COLOR_BTNFACE));
    CBrush frame;
    frame.CreateStockObject(BLACK_BRUSH);
    dc->FrameRect(r, &frame);
    if ((lpDrawItemStruct->itemState & ODS_FOCUS) != 0) {
        CRect focus(r);
        // The focus rectangle is pulled in 3 pixels so that it sits inside the black frame.
        focus.DeflateRect(3, 3);
        dc->DrawFocusRect(focus);
    }
}

void CSampleDialog::OnDensityReleased(NMHDR* /*pNMHDR*/, LRESULT* pResult)
{
    ++releases;
    // The member and the edit are updated together; writing the edit then runs
    // OnDensityTextUpdate, which sets the slider to the same position.
    m_density = m_density_slider.GetPos();
    CString text;
    text.Format(u"%d", m_density);
    SetDlgItemText(kDensityText, text);
    *pResult = 0;
}

void CSampleDialog::OnDensityCustomDraw(NMHDR* /*pNMHDR*/, LRESULT* pResult)
{
    ++custom_draws;
    *pResult = 0;  // CDRF_DODEFAULT
}

void CSampleDialog::OnDensityTextUpdate()
{
    ++density_updates;
    CString text;
    GetDlgItemText(kDensityText, text);
    // An empty edit and a lone minus are skipped while a number is being typed, so typing -3 does
    // not first move the slider to 0.
    if (text.IsEmpty() || text == CString(u"-")) {
        return;
    }
    // _wtoi reads the leading digits; text that does not start with a number gives 0.
    m_density = _wtoi(text);
    // Setting the slider notifies nothing back: no loop between the edit and the slider.
    m_density_slider.SetPos(m_density);
}

void CSampleDialog::OnHScroll(UINT /*nSBCode*/, UINT /*nPos*/, CScrollBar* /*pScrollBar*/)
{
    // Only counts the scroll messages; the density is read when the slider is released.
    ++scrolls;
}

BOOL CSampleDialog::OnHelpInfo(HELPINFO* /*pHelpInfo*/)
{
    ++help_requests;
    // TRUE reports the help request as handled.
    return TRUE;
}

}  // namespace sample
