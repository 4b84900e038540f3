// The driver's "Custom Properties" dialog (template 101). It edits the custom data items of a
// plotter definition's configuration: colour substitution, cartridge, paper type, quality,
// gamma, bidirectional printing and, through the Paper Config dialog, the per-paper mechanical
// adjustments, which it also keeps per paper in the advanced-definitions store. OK writes the
// items and the store's working file; Import and Export move that file.
//
// Initialisation is in custom_settings_init.cpp, OK in custom_settings_ok.cpp, the handlers in
// custom_settings_handlers.cpp, Import and Export in custom_settings_transfer.cpp.
#pragma once

#include <array>
#include <optional>

#include <afxwin.h>

#include "custom/color_combo.h"
#include "custom/custom_items.h"

class KT_Plotter_Definition;

// One colour substitution list: the combo, the text exchanged with it, the row's colour (the
// value of its item) and the position of its "Other Colors" entry.
struct ColorRow {
    CColorComboBox combo{-1};
    CString text;
    COLORREF color = 0;
    int other_position = 0;
};

class CDlgCustomSettings : public CDialog {
public:
    CDlgCustomSettings(KT_Smart_Pointer<KT_Plotter_Definition> definition, CWnd* parent);
    ~CDlgCustomSettings() override;

    BOOL Create(LPCTSTR class_name, LPCTSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    INT_PTR DoModal() override;

    HMODULE m_color_module = nullptr;
    int m_change_color = 0;
    int m_draw_to_black = 0;
    int m_convert_color1 = 0;
    int m_convert_color2 = 0;
    int m_convert_color3 = 0;
    // 1004, 1006, 1007 (original colours of rows 1-3), then 1008, 1009, 1010 (converted).
    std::array<ColorRow, 6> m_color_rows;
    int m_color_output = 1;
    CString m_quality_text;
    int m_quality = 0;
    CString m_gamma_text;
    int m_gamma = 0;
    int m_mono_gamma = 0;
    CString m_paper_text;
    int m_paper_matte = 0;
    int m_paper_photo = 0;
    int m_bidirectional = 0;
    int m_cartridge = 0;
    int m_color10_mode = 0;
    int m_device_id = 0;
    float m_resolution_x = 0.0f;
    COLORREF m_custom_color = static_cast<COLORREF>(-1);
    std::array<COLORREF, 6> m_custom_colors{};
    KT_Smart_Pointer<KT_Plotter_Definition> m_definition;
    ItemRef m_item_change_color;
    ItemRef m_item_draw_to_black;
    ItemRef m_item_convert_color1;
    ItemRef m_item_convert_color2;
    ItemRef m_item_convert_color3;
    ItemRef m_item_compare1;
    ItemRef m_item_compare2;
    ItemRef m_item_compare3;
    ItemRef m_item_swap1;
    ItemRef m_item_swap2;
    ItemRef m_item_swap3;
    ItemRef m_item_device_id;
    ItemRef m_item_gamma;
    ItemRef m_item_paper_matte;
    ItemRef m_item_paper_photo;
    ItemRef m_item_bidirectional;
    ItemRef m_item_quality;
    ItemRef m_item_feed_offset;
    ItemRef m_item_ink_density;
    ItemRef m_item_path_delay_time;
    ItemRef m_item_paper_thick;
    ItemRef m_item_vacuum_index;
    ItemRef m_item_cartridge;
    ItemRef m_item_color10_mode;
    ItemRef m_item_platen_gap;
    ItemRef m_item_roll_tension;
    ItemRef m_item_mono_gamma;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnHelp();
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    afx_msg void OnApplyColorConversion();
    afx_msg void OnConvertAllToBlack();
    afx_msg void OnApplyRow1();
    afx_msg void OnApplyRow2();
    afx_msg void OnApplyRow3();
    afx_msg void OnCloseUpOriginalColor1();
    afx_msg void OnCloseUpOriginalColor2();
    afx_msg void OnCloseUpOriginalColor3();
    afx_msg void OnCloseUpConvertedColor1();
    afx_msg void OnCloseUpConvertedColor2();
    afx_msg void OnCloseUpConvertedColor3();
    afx_msg void OnSelChangeOriginalColor1();
    afx_msg void OnSelChangeOriginalColor2();
    afx_msg void OnSelChangeOriginalColor3();
    afx_msg void OnEditChangeQuality();
    afx_msg void OnEditUpdateQuality();
    afx_msg void OnSelChangeQuality();
    afx_msg void OnEditChangeGamma();
    afx_msg void OnEditUpdateGamma();
    afx_msg void OnSelChangeGamma();
    afx_msg void OnEditChangePaperType();
    afx_msg void OnEditUpdatePaperType();
    afx_msg void OnSelChangePaperType();
    afx_msg void OnPaperConfig();
    afx_msg void OnExport();
    afx_msg void OnImport();
    afx_msg void OnBidirectional();
    afx_msg void OnMatteBlack();
    afx_msg void OnPhotoBlack();
    DECLARE_MESSAGE_MAP()

private:
    // Initialisation steps.
    void CreateModulePalette();
    void ReadColorRows();
    void ReadPrinterSettings();
    void NormaliseCartridge();
    // Shared by initialisation and the handlers.
    void UpdateSubstitutionControls();
    void FillPaperList();
    void RefreshPaper();
    bool MonoGammaInUse() const;
    bool QualityAvailable() const;
    int CurrentPaperPosition() const;
    int& CurrentPaperPositionMember();
    void StorePaper(int position, int cartridge);
    void LoadPaper(int position, int cartridge);
    void ChangeCartridge(int target);
    void CloseUpColor(int row);
    // OK's steps.
    void WriteItems(ItemWriteBatch& writes);
    void WriteOtherResolutionItems(ItemWriteBatch& writes);
    void ShowError(const WCHAR* text);

    // The stored colour of an original-colour row that none of its entries shows: OK keeps it
    // until the user changes the row's selection (CBN_SELCHANGE, by mouse or key).
    std::array<std::optional<COLORREF>, 3> m_unshown_colors;
};
