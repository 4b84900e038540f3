// A small MFC dialog with every control kind the driver's dialogs use: check boxes (one
// disabled), a radio group, number and text edits, a drop-down list, an owner-drawn colour
// list with an owner-drawn swatch button beside it, a slider with its edit, a status text and
// push buttons. Its exchange, handlers, OK and Cancel are what
// the sample dialog tests drive.
#pragma once

#include <afxwin.h>

namespace sample {

constexpr UINT kTemplate = 200;
constexpr int kBorders = 2001;
constexpr int kPortrait = 2002;
constexpr int kCopies = 2010;
constexpr int kName = 2011;
constexpr int kPaper = 2020;
constexpr int kColour = 2021;
constexpr int kDensity = 2030;
constexpr int kDensityText = 2031;
constexpr int kStatus = 2040;
constexpr int kReset = 2050;
constexpr int kSwatch = 2060;

// The owner-drawn list: a swatch of the entry's item data (a COLORREF) and its text.
class CSwatchCombo : public CComboBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    int draw_calls = 0;
};

class CSampleDialog : public CDialog {
public:
    explicit CSampleDialog(CWnd* parent = nullptr);

    // Exchanged with the controls.
    int m_borders = 1;
    int m_orientation = 0;
    int m_copies = 2;
    CString m_name = u"Plot";
    CString m_paper = u"a4";  // selects "A4 Plain" (prefix, any case)
    int m_colour = 3;
    int m_density = 10;

    // What the handlers saw.
    int paper_changes = 0;
    int colour_closeups = 0;
    int releases = 0;
    int custom_draws = 0;
    int scrolls = 0;
    int help_requests = 0;
    int density_updates = 0;

    CSwatchCombo m_colour_list;
    CSliderCtrl m_density_slider;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void OnReset();
    afx_msg void OnPaperChange();
    afx_msg void OnColourCloseUp();
    afx_msg void OnDensityReleased(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDensityCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDensityTextUpdate();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);

    int swatch_draws = 0;

private:
    void ShowStatus(const CString& text);

    DECLARE_MESSAGE_MAP()
};

}  // namespace sample
