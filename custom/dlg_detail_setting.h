// The "Paper Config" dialog (template 133): the seven mechanical adjustments of the current
// paper at the resolution in use. It starts from the detail hand-over state, keeps each slider
// and its edit field in step, corrects what is typed in place, can reset the values to the
// paper's defaults, and hands them back to the hand-over state on OK only.
#pragma once

#include <afxwin.h>

class CDlgDetailSetting : public CDialog {
public:
    explicit CDlgDetailSetting(CWnd* parent = nullptr);
    ~CDlgDetailSetting() override;

    INT_PTR DoModal() override;

    CString m_feed_adjust_text;
    int m_feed_adjust = 0;
    CString m_drying_time_text;
    int m_drying_time = 0;
    CString m_thickness_text;
    int m_thickness = 0;
    CString m_back_tension_text;
    int m_back_tension = 0;
    CString m_platen_gap_text;
    int m_platen_gap = 0;
    int m_suction = 0;
    CSliderCtrl m_density_slider;
    CSliderCtrl m_drying_time_slider;
    CSliderCtrl m_feed_adjust_slider;
    CSliderCtrl m_suction_slider;
    CString m_density_text;
    int m_density = 0;

    // An edit field with its checks, and a slider with the edit field that shows its position.
    struct EditRule;
    struct SliderLink;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnResetDefaults();
    afx_msg void OnEditChangeBackTension();
    afx_msg void OnEditUpdateBackTension();
    afx_msg void OnSelChangeBackTension();
    afx_msg void OnOutOfMemoryDensitySlider(NMHDR* header, LRESULT* result);
    afx_msg void OnOutOfMemoryDryingSlider(NMHDR* header, LRESULT* result);
    afx_msg void OnOutOfMemoryFeedSlider(NMHDR* header, LRESULT* result);
    afx_msg void OnOutOfMemorySuctionSlider(NMHDR* header, LRESULT* result);
    afx_msg void OnReleasedCaptureDensitySlider(NMHDR* header, LRESULT* result);
    afx_msg void OnReleasedCaptureDryingSlider(NMHDR* header, LRESULT* result);
    afx_msg void OnReleasedCaptureFeedSlider(NMHDR* header, LRESULT* result);
    afx_msg void OnReleasedCaptureSuctionSlider(NMHDR* header, LRESULT* result);
    afx_msg void OnUpdateDensityEdit();
    afx_msg void OnUpdateDryingEdit();
    afx_msg void OnUpdateFeedEdit();
    afx_msg void OnUpdateThicknessEdit();
    afx_msg void OnCustomDrawDensitySlider(NMHDR* header, LRESULT* result);
    afx_msg void OnCustomDrawDryingSlider(NMHDR* header, LRESULT* result);
    afx_msg void OnCustomDrawFeedSlider(NMHDR* header, LRESULT* result);
    afx_msg void OnEditChangePlatenGap();
    afx_msg void OnEditUpdatePlatenGap();
    afx_msg void OnSelChangePlatenGap();
    DECLARE_MESSAGE_MAP()

private:
    void FillControls();
    void ApplyEditRule(const EditRule& rule);
    void TakeSliderPosition(const SliderLink& link, LRESULT* result);
};
