// The Custom Properties dialog: construction, data exchange, message map and Cancel.
#include "custom/dlg_custom_settings.h"

#include "custom/color_table.h"
#include "custom/custom_settings_ids.h"
#include "custom/detail_state.h"
#include "plotcfg/plotter_definition.h"

// Routes the dialog's notifications to handlers. The three original-colour lists get both a
// close-up and a selection-change handler, while the converted-colour lists get only close-up. The
// quality, gamma and paper lists each route edit change, edit update and selection change.
BEGIN_MESSAGE_MAP(CDlgCustomSettings, CDialog)
    ON_BN_CLICKED(kHelpButton, &CDlgCustomSettings::OnHelp)
    ON_WM_HELPINFO()
    ON_BN_CLICKED(kApplyColorConversion, &CDlgCustomSettings::OnApplyColorConversion)
    ON_BN_CLICKED(kConvertAllToBlack, &CDlgCustomSettings::OnConvertAllToBlack)
    ON_BN_CLICKED(kApplyRow1, &CDlgCustomSettings::OnApplyRow1)
    ON_BN_CLICKED(kApplyRow2, &CDlgCustomSettings::OnApplyRow2)
    ON_BN_CLICKED(kApplyRow3, &CDlgCustomSettings::OnApplyRow3)
    ON_CBN_CLOSEUP(kOriginalColor1, &CDlgCustomSettings::OnCloseUpOriginalColor1)
    ON_CBN_CLOSEUP(kOriginalColor2, &CDlgCustomSettings::OnCloseUpOriginalColor2)
    ON_CBN_CLOSEUP(kOriginalColor3, &CDlgCustomSettings::OnCloseUpOriginalColor3)
    ON_CBN_CLOSEUP(kConvertedColor1, &CDlgCustomSettings::OnCloseUpConvertedColor1)
    ON_CBN_CLOSEUP(kConvertedColor2, &CDlgCustomSettings::OnCloseUpConvertedColor2)
    ON_CBN_CLOSEUP(kConvertedColor3, &CDlgCustomSettings::OnCloseUpConvertedColor3)
    ON_CBN_EDITCHANGE(kQualityList, &CDlgCustomSettings::OnEditChangeQuality)
    ON_CBN_EDITUPDATE(kQualityList, &CDlgCustomSettings::OnEditUpdateQuality)
    ON_CBN_SELCHANGE(kQualityList, &CDlgCustomSettings::OnSelChangeQuality)
    ON_CBN_EDITCHANGE(kGammaList, &CDlgCustomSettings::OnEditChangeGamma)
    ON_CBN_EDITUPDATE(kGammaList, &CDlgCustomSettings::OnEditUpdateGamma)
    ON_CBN_SELCHANGE(kGammaList, &CDlgCustomSettings::OnSelChangeGamma)
    ON_CBN_EDITCHANGE(kPaperList, &CDlgCustomSettings::OnEditChangePaperType)
    ON_CBN_EDITUPDATE(kPaperList, &CDlgCustomSettings::OnEditUpdatePaperType)
    ON_CBN_SELCHANGE(kPaperList, &CDlgCustomSettings::OnSelChangePaperType)
    ON_BN_CLICKED(kPaperConfigButton, &CDlgCustomSettings::OnPaperConfig)
    ON_BN_CLICKED(kExportButton, &CDlgCustomSettings::OnExport)
    ON_BN_CLICKED(kImportButton, &CDlgCustomSettings::OnImport)
    ON_BN_CLICKED(kBidirectionalBox, &CDlgCustomSettings::OnBidirectional)
    ON_BN_CLICKED(kMatteBlackButton, &CDlgCustomSettings::OnMatteBlack)
    ON_BN_CLICKED(kPhotoBlackButton, &CDlgCustomSettings::OnPhotoBlack)
    ON_CBN_SELCHANGE(kOriginalColor1, &CDlgCustomSettings::OnSelChangeOriginalColor1)
    ON_CBN_SELCHANGE(kOriginalColor2, &CDlgCustomSettings::OnSelChangeOriginalColor2)
    ON_CBN_SELCHANGE(kOriginalColor3, &CDlgCustomSettings::OnSelChangeOriginalColor3)
END_MESSAGE_MAP()

CDlgCustomSettings::CDlgCustomSettings(KT_Smart_Pointer<KT_Plotter_Definition> definition, CWnd* parent)
    : CDialog(kCustomSettingsTemplate, parent), m_definition(definition)
{
    // Every colour row's text starts as the string resource of the first kNamedColors entry. The
    // first exchange into the controls shows this text until initialisation sets the rows
    // otherwise.
    for (ColorRow& row : m_color_rows) {
        row.text.LoadString(kNamedColors[0].string_id);
    }
}

CDlgCustomSettings::~CDlgCustomSettings() = default;

// Ignores every argument but the parent and creates the dialog modelessly from the Custom
// Properties template, so a class name, style, rectangle or id passed in has no effect.
BOOL CDlgCustomSettings::Create(LPCTSTR, LPCTSTR, DWORD, const RECT&, CWnd* parent, UINT, CCreateContext*)
{
    return CDialog::Create(kCustomSettingsTemplate, parent);
}

BOOL CDlgCustomSettings::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

INT_PTR CDlgCustomSettings::DoModal()
{
    return CDialog::DoModal();
}

// Runs both ways, filling the controls or reading them back. It covers the five check boxes, then
// the six colour rows, then the quality, gamma and paper texts.
void CDlgCustomSettings::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, kApplyColorConversion, m_change_color);
    DDX_Check(dx, kConvertAllToBlack, m_draw_to_black);
    DDX_Check(dx, kApplyRow1, m_convert_color1);
    DDX_Check(dx, kApplyRow2, m_convert_color2);
    DDX_Check(dx, kApplyRow3, m_convert_color3);
    // Each row is bound to its control through kColorListIds at the same index, so the two arrays
    // must keep the same order: original colours of rows 1-3, then converted.
    for (std::size_t i = 0; i < m_color_rows.size(); ++i) {
        DDX_Control(dx, kColorListIds[i], m_color_rows[i].combo);
        DDX_CBString(dx, kColorListIds[i], m_color_rows[i].text);
    }
    DDX_CBString(dx, kQualityList, m_quality_text);
    DDX_CBString(dx, kGammaList, m_gamma_text);
    DDX_CBString(dx, kPaperList, m_paper_text);
    // A row colour that no named entry shows but the index colour table holds is drawn as the
    // list's own colour.
    for (ColorRow& row : m_color_rows) {
        // This runs on every exchange, loading or saving, after the texts. A row with no such
        // colour leaves its combo's own colour as it was.
        if (const auto own = OwnColorOf(row.color)) {
            row.combo.set_own_color(static_cast<int>(*own));
        }
    }
}

void CDlgCustomSettings::OnCancel()
{
    // Clearing the flag refuses Export until the dialog is next closed with OK. It is cleared
    // before the base class ends the dialog.
    g_settings_confirmed = 0;
    CDialog::OnCancel();
}

void CDlgCustomSettings::ShowError(const WCHAR* text)
{
    // Modal error box owned by this dialog's window, with the fixed error caption and a single OK
    // button.
    MessageBoxW(GetSafeHwnd(), text, kErrorCaption, MB_OK | MB_ICONERROR);
}
