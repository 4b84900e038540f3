// The Custom Properties dialog's control handlers: colour substitution, colour lists and the
// colour picker, paper, cartridge, gamma, quality, bidirectional printing, Paper Config, help.
#include "custom/color_table.h"
#include "custom/custom_settings_ids.h"
#include "custom/definition_store.h"
#include "custom/detail_state.h"
#include "custom/dialog_lists.h"
#include "custom/dlg_custom_settings.h"
#include "custom/dlg_detail_setting.h"
#include "device/setting_lists.h"
#include "kcreg/kcreg.h"
#include "plotcfg/plotter_definition.h"

namespace {

// One colour-substitution row: its apply check box, its original and converted colour lists, and,
// as a member pointer, the dialog flag that says whether the row is applied. Lets one loop or one
// helper serve all three rows.
struct SubstitutionRow {
    int apply;
    int original;
    int converted;
    int CDlgCustomSettings::*flag;
};
// Rows 1-3 in order; OnApplyRow1-3 index this table as 0-2.
constexpr SubstitutionRow kSubstitutionRows[] = {
    {kApplyRow1, kOriginalColor1, kConvertedColor1, &CDlgCustomSettings::m_convert_color1},
    {kApplyRow2, kOriginalColor2, kConvertedColor2, &CDlgCustomSettings::m_convert_color2},
    {kApplyRow3, kOriginalColor3, kConvertedColor3, &CDlgCustomSettings::m_convert_color3},
};

// Four paper tables, chosen by cartridge (non-zero is Photo Black) and colour output. For example,
// cartridge 0 with monochrome output gives PaperTypeListB, and cartridge 1 with colour output
// gives PaperTypeListC.
const PaperTypeEntry* PaperList(int cartridge, int color_output)
{
    if (cartridge) {
        return color_output ? PaperTypeListC : PaperTypeListD;
    }
    return color_output ? PaperTypeListA : PaperTypeListB;
}

using InitColorProc = void (*)();
using DoColorDialogProc = int(WINAPI*)(CDC*, int, int, int, int);

}  // namespace

// ---- Colour substitution controls ----------------------------------------------------------------

// The enabled states of the substitution controls follow the three kinds of flag.
void CDlgCustomSettings::UpdateSubstitutionControls()
{
    // A control missing from the template makes GetDlgItem return null and is simply skipped.
    const auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(on ? TRUE : FALSE);
        }
    };
    // With conversion off, every substitution control is disabled. The flags themselves are left
    // alone, so turning conversion back on restores each row as it was.
    if (!m_change_color) {
        for (const SubstitutionRow& row : kSubstitutionRows) {
            enable(row.original, false);
            enable(row.converted, false);
        }
        enable(kConvertAllToBlack, false);
        for (const SubstitutionRow& row : kSubstitutionRows) {
            enable(row.apply, false);
        }
        return;
    }
    // With conversion on, the all-black box is enabled and rows_on decides the rest. For example,
    // with m_draw_to_black 0 and only m_convert_color2 set, all three apply boxes are enabled, but
    // only row 2's two lists are.
    enable(kConvertAllToBlack, true);
    for (const SubstitutionRow& row : kSubstitutionRows) {
        const bool rows_on = !m_draw_to_black;
        enable(row.apply, rows_on);
        enable(row.original, rows_on && this->*row.flag);
        enable(row.converted, rows_on && this->*row.flag);
    }
}

// Toggles the member and sets the box from it, rather than reading the box, so flag and box cannot
// drift apart. It then recomputes every enabled state from the three kinds of flag.
void CDlgCustomSettings::OnApplyColorConversion()
{
    m_change_color = m_change_color ? 0 : 1;
    CheckDlgButton(kApplyColorConversion, m_change_color ? BST_CHECKED : BST_UNCHECKED);
    UpdateSubstitutionControls();
}

// Only the rows are recomputed here; the all-black box itself stays enabled.
void CDlgCustomSettings::OnConvertAllToBlack()
{
    m_draw_to_black = m_draw_to_black ? 0 : 1;
    CheckDlgButton(kConvertAllToBlack, m_draw_to_black ? BST_CHECKED : BST_UNCHECKED);
    // 1005 is enabled only while colour conversion is on, so the rows follow their own flags.
    for (const SubstitutionRow& row : kSubstitutionRows) {
        const bool rows_on = !m_draw_to_black;
        if (CWnd* apply = GetDlgItem(row.apply)) {
            apply->EnableWindow(rows_on);
        }
        for (int list : {row.original, row.converted}) {
            if (CWnd* control = GetDlgItem(list)) {
                control->EnableWindow(rows_on && this->*row.flag);
            }
        }
    }
}

namespace {

// Flips the row's flag through its member pointer and enables the row's two lists to match. It
// ignores m_change_color and m_draw_to_black because UpdateSubstitutionControls keeps the apply
// box disabled unless conversion is on and all-black is off.
void ToggleRow(CDlgCustomSettings& dialog, const SubstitutionRow& row)
{
    int& flag = dialog.*row.flag;
    flag = flag ? 0 : 1;
    dialog.CheckDlgButton(row.apply, flag ? BST_CHECKED : BST_UNCHECKED);
    for (int list : {row.original, row.converted}) {
        if (CWnd* control = dialog.GetDlgItem(list)) {
            control->EnableWindow(flag ? TRUE : FALSE);
        }
    }
}

}  // namespace

void CDlgCustomSettings::OnApplyRow1()
{
    ToggleRow(*this, kSubstitutionRows[0]);
}
void CDlgCustomSettings::OnApplyRow2()
{
    ToggleRow(*this, kSubstitutionRows[1]);
}
void CDlgCustomSettings::OnApplyRow3()
{
    ToggleRow(*this, kSubstitutionRows[2]);
}

// ---- Colour lists and the colour picker --------------------------------------------------------

void CDlgCustomSettings::OnCloseUpOriginalColor1()
{
    // Indices 0-2 are the original-colour rows and 3-5 the converted-colour rows, the order of
    // kColorListIds and m_color_rows.
    CloseUpColor(0);
}
void CDlgCustomSettings::OnCloseUpOriginalColor2()
{
    CloseUpColor(1);
}
void CDlgCustomSettings::OnCloseUpOriginalColor3()
{
    CloseUpColor(2);
}
void CDlgCustomSettings::OnCloseUpConvertedColor1()
{
    CloseUpColor(3);
}
void CDlgCustomSettings::OnCloseUpConvertedColor2()
{
    CloseUpColor(4);
}
void CDlgCustomSettings::OnCloseUpConvertedColor3()
{
    CloseUpColor(5);
}

// A changed selection of an original-colour list is the user's choice: from now on the row
// stores the entry's colour, also when the list is back on the entry it showed at opening.
void CDlgCustomSettings::OnSelChangeOriginalColor1()
{
    // Once this optional is empty, WriteItems stores the list's item data for the row instead of
    // the colour read at opening.
    m_unshown_colors[0].reset();
}
void CDlgCustomSettings::OnSelChangeOriginalColor2()
{
    m_unshown_colors[1].reset();
}
void CDlgCustomSettings::OnSelChangeOriginalColor3()
{
    m_unshown_colors[2].reset();
}

// Runs when a colour list closes. It takes the selected entry's item data as the row's colour. On
// the "other" position it runs the colour picker, and a new pick becomes the row's own colour. It
// then re-selects the colour and saves the row's custom colour.
void CDlgCustomSettings::CloseUpColor(int index)
{
    // Maps the row index to its item; a row whose item is null returns early below and is left
    // untouched.
    static constexpr std::array<ItemRef CDlgCustomSettings::*, 6> kRowItems = {
        &CDlgCustomSettings::m_item_compare1, &CDlgCustomSettings::m_item_compare2,
        &CDlgCustomSettings::m_item_compare3, &CDlgCustomSettings::m_item_swap1,
        &CDlgCustomSettings::m_item_swap2,    &CDlgCustomSettings::m_item_swap3};
    const auto i = static_cast<std::size_t>(index);
    if (!m_definition) {
        return;
    }
    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = m_definition->get_plotter_capabilities();
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = m_definition->get_plotter_configuration();
    ColorRow& row = m_color_rows[i];
    CColorComboBox* list = row.combo.GetSafeHwnd() ? &row.combo : nullptr;
    if (!capabilities || !configuration || !list || !(this->*kRowItems[i])) {
        return;
    }
    // Starts from this row's last custom colour and is stored back at the end, so a close-up
    // without a new pick keeps the row's earlier custom colour.
    m_custom_color = m_custom_colors[i];
    const int selection = list->GetCurSel();
    row.color = static_cast<COLORREF>(list->GetItemData(selection));
    if (selection == row.other_position) {
        // The library is loaded once and kept in m_color_module, and InitColorDLL runs only right
        // after that first successful load. If the load fails, it is retried on the next close-up.
        if (!m_color_module) {
            m_color_module = LoadLibraryW(u"color.dll");
            if (m_color_module) {
                if (auto init = reinterpret_cast<InitColorProc>(GetProcAddress(m_color_module, "InitColorDLL"))) {
                    init();
                }
            }
        }
        // If the library or its DoColorDialog export is missing, the picker step is skipped and
        // the selected entry's item data stands as the row's colour.
        const auto pick = m_color_module
            ? reinterpret_cast<DoColorDialogProc>(GetProcAddress(m_color_module, "DoColorDialog"))
            : nullptr;
        if (pick) {
            // The picker gets a memory DC compatible with the window DC, which is released at
            // once. The module palette is selected into the memory DC only for the call, and the
            // old palette is restored before DeleteDC.
            CDC memory;
            CDC* window_dc = GetDC();
            memory.CreateCompatibleDC(window_dc);
            ReleaseDC(window_dc);
            CPalette* previous = g_module_palette ? memory.SelectPalette(g_module_palette, FALSE) : nullptr;
            const int current = ColorToIndexNumber(row.color);
            const int chosen = pick(&memory, current, kIndexColorCount, 0, 0);
            if (previous) {
                memory.SelectPalette(previous, FALSE);
            }
            memory.DeleteDC();
            // Only an index from 1 to kIndexColorCount - 1 that differs from the current one is
            // taken. A return of 0 or of current leaves row.color at the selected entry's data.
            if (chosen >= 1 && chosen < kIndexColorCount && chosen != current) {
                row.color = kIndexColorTable[static_cast<std::size_t>(chosen)];
                list->set_own_color(static_cast<int>(row.color));
                m_custom_color = row.color;
            }
        }
    }
    // Only a converted-colour list has an entry at that position.
    if (row.other_position < list->GetCount()) {
        // The "other" entry carries the row's colour, so the next close-up on it opens the picker
        // from that colour.
        list->SetItemData(row.other_position, row.color);
    }
    SelectColorItem(list, row.color);
    m_custom_colors[i] = m_custom_color;
}

// ---- Paper, cartridge, gamma, quality ----------------------------------------------------------

int CDlgCustomSettings::CurrentPaperPosition() const
{
    // Each cartridge keeps its own paper position: Photo Black (1) uses m_paper_photo and Matte
    // Black (0) uses m_paper_matte. Switching the cartridge therefore returns to that cartridge's
    // last paper.
    return m_cartridge ? m_paper_photo : m_paper_matte;
}

// The same choice as CurrentPaperPosition, as a writable reference for OnSelChangePaperType.
int& CDlgCustomSettings::CurrentPaperPositionMember()
{
    return m_cartridge ? m_paper_photo : m_paper_matte;
}

// Monochrome papers with the mono-gamma flag take the mono gamma list. A position outside its
// list (from a stored item) has no flag and takes the gamma list.
bool CDlgCustomSettings::MonoGammaInUse() const
{
    // Colour output never uses the mono gamma list.
    if (m_color_output) {
        return false;
    }
    // Colour output is already excluded, so the monochrome table of the cartridge is the one the
    // position refers to.
    const PaperTypeEntry* list = PaperList(m_cartridge, 0);
    const int position = CurrentPaperPosition();
    return position >= 0 && position < ListRowCount(list) && list[position].mono_gamma == 1;
}

bool CDlgCustomSettings::QualityAvailable() const
{
    // For example, Matte Black (m_cartridge 0) at paper position 1 has no quality list even with
    // colour output, while Photo Black always has one with colour output.
    return m_color_output && (m_cartridge || m_paper_matte != 1);
}

// StorePaper writes the dialog's paper values and the hand-over state into the slot for position,
// resolution and cartridge, and LoadPaper reads them back. Callers store the outgoing paper before
// they change position or cartridge.
void CDlgCustomSettings::StorePaper(int position, int cartridge)
{
    StorePaperValues(position, m_resolution_x, cartridge, m_gamma, m_bidirectional, g_detail_density,
                     g_detail_drying_time, g_detail_feed_adjust, g_detail_suction, g_detail_back_tension,
                     g_detail_thickness, g_detail_platen_gap, m_mono_gamma, m_color_output);
}

void CDlgCustomSettings::LoadPaper(int position, int cartridge)
{
    LoadPaperValues(position, m_resolution_x, cartridge, m_gamma, m_bidirectional, g_detail_density,
                    g_detail_drying_time, g_detail_feed_adjust, g_detail_suction, g_detail_back_tension,
                    g_detail_thickness, g_detail_platen_gap, m_mono_gamma, m_color_output);
}

void CDlgCustomSettings::FillPaperList()
{
    FillSettingList(*this, kPaperList, PaperList(m_cartridge, m_color_output), CurrentPaperPosition());
}

// The gamma list is refilled from the table MonoGammaInUse picks, with that member as its
// selection. The quality list is emptied, then refilled and enabled only while quality is
// available. A bidirectional value other than 0 or 1 leaves the box as it is.
void CDlgCustomSettings::RefreshPaper()
{
    if (MonoGammaInUse()) {
        FillSettingList(*this, kGammaList, MonoGammaList, m_mono_gamma);
    } else {
        FillSettingList(*this, kGammaList, GammaList, m_gamma);
    }
    EmptyList(*this, kQualityList);
    if (QualityAvailable()) {
        FillSettingList(*this, kQualityList, ColorModeList, m_quality);
    }
    if (CWnd* quality = GetDlgItem(kQualityList)) {
        quality->EnableWindow(QualityAvailable() ? TRUE : FALSE);
    }
    if (m_bidirectional == 0 || m_bidirectional == 1) {
        CheckDlgButton(kBidirectionalBox, m_bidirectional ? BST_CHECKED : BST_UNCHECKED);
    }
}

// The outgoing paper is stored only when the selection really changed; the chosen paper's slot is
// then loaded into the members and controls.
void CDlgCustomSettings::OnSelChangePaperType()
{
    const int selection = ListSelection(*this, kPaperList);
    if (selection != CurrentPaperPosition()) {
        StorePaper(CurrentPaperPosition(), m_cartridge);
    }
    CurrentPaperPositionMember() = selection;
    LoadPaper(CurrentPaperPosition(), m_cartridge);
    RefreshPaper();
    // Clearing g_settings_confirmed marks the working file as not holding these settings; only a
    // successful save in OnOK sets it back to 1.
    g_settings_confirmed = 0;
}

// On a real change, the paper is stored under the old cartridge. m_cartridge is switched before
// the load so that CurrentPaperPosition reads the new cartridge's position. The paper list is
// refilled for the cartridge afterwards.
void CDlgCustomSettings::ChangeCartridge(int target)
{
    if (m_cartridge != target) {
        StorePaper(CurrentPaperPosition(), m_cartridge);
        m_cartridge = target;
        LoadPaper(CurrentPaperPosition(), m_cartridge);
        RefreshPaper();
    }
    m_cartridge = target;
    UpdateData(TRUE);
    FillPaperList();
    g_settings_confirmed = 0;
}

void CDlgCustomSettings::OnMatteBlack()
{
    ChangeCartridge(0);
}
void CDlgCustomSettings::OnPhotoBlack()
{
    ChangeCartridge(1);
}

// The selection goes to whichever member RefreshPaper filled the gamma list from.
void CDlgCustomSettings::OnSelChangeGamma()
{
    (MonoGammaInUse() ? m_mono_gamma : m_gamma) = ListSelection(*this, kGammaList);
    g_settings_confirmed = 0;
}

void CDlgCustomSettings::OnSelChangeQuality()
{
    m_quality = ListSelection(*this, kQualityList);
}

// Quality edits only pull the control data; unlike gamma and paper edits, they leave
// g_settings_confirmed as it is.
void CDlgCustomSettings::OnEditChangeQuality()
{
    UpdateData(TRUE);
}
void CDlgCustomSettings::OnEditUpdateQuality()
{
    UpdateData(TRUE);
}

void CDlgCustomSettings::OnEditChangeGamma()
{
    UpdateData(TRUE);
    g_settings_confirmed = 0;
}

void CDlgCustomSettings::OnEditUpdateGamma()
{
    UpdateData(TRUE);
    g_settings_confirmed = 0;
}

void CDlgCustomSettings::OnEditChangePaperType()
{
    UpdateData(TRUE);
    g_settings_confirmed = 0;
}

void CDlgCustomSettings::OnEditUpdatePaperType()
{
    UpdateData(TRUE);
    g_settings_confirmed = 0;
}

void CDlgCustomSettings::OnBidirectional()
{
    // The flag is taken from the box's state, not toggled, so it matches what the user sees.
    m_bidirectional = IsDlgButtonChecked(kBidirectionalBox) == BST_CHECKED ? 1 : 0;
    UpdateData(TRUE);
    g_settings_confirmed = 0;
}

void CDlgCustomSettings::OnPaperConfig()
{
    CDlgDetailSetting paper_config(nullptr);
    // The detail dialog works on the hand-over state, so it must be told the record of the current
    // paper, resolution, cartridge and colour output before it opens. Only its OK clears the
    // confirmation.
    g_detail_record_index = GetPaperRecordIndex(CurrentPaperPosition(), m_resolution_x, m_cartridge, m_color_output);
    if (paper_config.DoModal() == IDOK) {
        g_settings_confirmed = 0;
    }
}

// ---- Help --------------------------------------------------------------------------------------

void CDlgCustomSettings::OnHelp()
{
    _DoHtmlHelp(u"drv_zanto_mr36x58x_en.chm", u"html/menu02", 0);
}

// Returns TRUE without any further action; help is reached through OnHelp.
BOOL CDlgCustomSettings::OnHelpInfo(HELPINFO*)
{
    return TRUE;
}
