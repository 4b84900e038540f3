// The Custom Properties dialog's initialisation: the store, the module palette, the items and
// every control's content and state.
#include <vector>

#include "custom/color_table.h"
#include "custom/custom_settings_ids.h"
#include "custom/definition_store.h"
#include "custom/detail_state.h"
#include "custom/dlg_custom_settings.h"
#include "device/setting_lists.h"
#include "kavel/palette.h"
#include "plotcfg/plotter_configuration.h"
#include "plotcfg/plotter_definition.h"
#include "plotcfg/res_color_mem.h"

namespace {

using D = CDlgCustomSettings;

// The x resolution of the configured resolution-and-colour settings; 0 without settings.
float ConfiguredResolutionX(const KT_Plotter_Definition& definition)
{
    // Each missing level (configuration, resolution-and-colour configuration, settings) gives 0.
    // Only the x part of the resolution pair is used.
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    if (!configuration) {
        return 0.0f;
    }
    KT_Smart_Pointer<KT_ResColorMem_Configuration> res_color_mem = configuration->get_res_color_mem_configuration();
    if (!res_color_mem) {
        return 0.0f;
    }
    KT_Smart_Pointer<KT_ResColorMem_Settings> settings = res_color_mem->get_rescolormem_settings();
    return settings ? settings->get_resolution_xy().x : 0.0f;
}

// The colour rows' items, in the order of the rows.
constexpr std::array<ItemRef D::*, 6> kColorRowItems = {&D::m_item_compare1, &D::m_item_compare2, &D::m_item_compare3,
                                                        &D::m_item_swap1,    &D::m_item_swap2,    &D::m_item_swap3};
// Pairs by index with kColorRowItems: key i finds the item stored in member i.
constexpr std::array<CustomKey, 6> kColorRowKeys = {
    CustomKey::RASTER_RGB_Compare1_IndexColor, CustomKey::RASTER_RGB_Compare2_IndexColor,
    CustomKey::RASTER_RGB_Compare3_IndexColor, CustomKey::RASTER_RGB_Swap1_IndexColor,
    CustomKey::RASTER_RGB_Swap2_IndexColor,    CustomKey::RASTER_RGB_Swap3_IndexColor};

// A boolean item read into an int flag of the dialog as 1 or 0. A flag is left at its previous
// value when the item is missing or the read fails.
struct FlagItem {
    CustomKey key;
    ItemRef D::*item;
    int D::*flag;
};
constexpr FlagItem kFlagItems[] = {
    {CustomKey::RASTER_ChangeColor, &D::m_item_change_color, &D::m_change_color},
    {CustomKey::RASTER_Draw2Black, &D::m_item_draw_to_black, &D::m_draw_to_black},
    {CustomKey::RASTER_ConvertColor1, &D::m_item_convert_color1, &D::m_convert_color1},
    {CustomKey::RASTER_ConvertColor2, &D::m_item_convert_color2, &D::m_convert_color2},
    {CustomKey::RASTER_ConvertColor3, &D::m_item_convert_color3, &D::m_convert_color3},
};

// Which item of a name the dialog uses: the name itself, the one of the colour mode in use
// (the key names the _color item, the _mono item follows it), or the one of the resolution in
// use (the key names the _360 item).
enum class KeyChoice { Fixed, ByColorMode, ByResolution };

// A printer setting: read from its item only when a custom capability of the same name exists
// too, else its default. The value goes to a member of the dialog or to the hand-over state.
struct PrinterSetting {
    // The key as the table names it; ChosenKey turns it into the key of the colour mode or
    // resolution in use.
    CustomKey key;
    KeyChoice choice;
    ItemRef D::*item;
    // Each table row sets exactly one of member and state; ReadPrinterSettings writes to whichever
    // is set.
    int D::*member;
    int* state;
    // Used when the item is missing, has no matching capability, or cannot be read. PaperThick_360
    // is the one row whose default is 1.
    int default_value;
};
const PrinterSetting kPrinterSettings[] = {
    {CustomKey::Device_ID, KeyChoice::Fixed, &D::m_item_device_id, &D::m_device_id, nullptr, 0},
    {CustomKey::CartrigeOpt, KeyChoice::Fixed, &D::m_item_cartridge, &D::m_cartridge, nullptr, 0},
    {CustomKey::Color10Mode, KeyChoice::Fixed, &D::m_item_color10_mode, &D::m_color10_mode, nullptr, 0},
    {CustomKey::PaperKindMode_mk_color, KeyChoice::ByColorMode, &D::m_item_paper_matte, &D::m_paper_matte, nullptr, 0},
    {CustomKey::PaperKindMode_pk_color, KeyChoice::ByColorMode, &D::m_item_paper_photo, &D::m_paper_photo, nullptr, 0},
    {CustomKey::ColorCorrectMode, KeyChoice::Fixed, &D::m_item_quality, &D::m_quality, nullptr, 0},
    {CustomKey::GammaMode_360, KeyChoice::ByResolution, &D::m_item_gamma, &D::m_gamma, nullptr, 0},
    {CustomKey::MonoGammaMode_360, KeyChoice::ByResolution, &D::m_item_mono_gamma, &D::m_mono_gamma, nullptr, 0},
    {CustomKey::BothSideProcess_360, KeyChoice::ByResolution, &D::m_item_bidirectional, &D::m_bidirectional, nullptr,
     0},
    {CustomKey::RollTensionMode_360, KeyChoice::ByResolution, &D::m_item_roll_tension, nullptr, &g_detail_back_tension,
     0},
    {CustomKey::FeedOffset_360, KeyChoice::ByResolution, &D::m_item_feed_offset, nullptr, &g_detail_feed_adjust, 0},
    {CustomKey::InkDensity_360, KeyChoice::ByResolution, &D::m_item_ink_density, nullptr, &g_detail_density, 0},
    {CustomKey::PathDelayTime_360, KeyChoice::ByResolution, &D::m_item_path_delay_time, nullptr, &g_detail_drying_time,
     0},
    {CustomKey::PaperThick_360, KeyChoice::ByResolution, &D::m_item_paper_thick, nullptr, &g_detail_thickness, 1},
    {CustomKey::VacuumIndex_360, KeyChoice::ByResolution, &D::m_item_vacuum_index, nullptr, &g_detail_suction, 0},
    {CustomKey::PlatenGapMode_360, KeyChoice::ByResolution, &D::m_item_platen_gap, nullptr, &g_detail_platen_gap, 0},
};

CustomKey ChosenKey(CustomKey key, KeyChoice choice, int color_output, float resolution_x)
{
    switch (choice) {
    // For example, PaperKindMode_mk_color with monochrome output gives the enum value right after
    // it, its _mono item. Resolution keys take the suffix that ResolutionSuffix derives from the x
    // resolution.
    case KeyChoice::ByColorMode: return color_output ? key : static_cast<CustomKey>(static_cast<int>(key) + 1);
    case KeyChoice::ByResolution: return WithResolutionSuffix(key, ResolutionSuffix(resolution_x));
    case KeyChoice::Fixed: break;
    }
    return key;
}

// The number of palette entries the host's colour cube fills; the greys take the rest of the
// 236 entries from 10.
constexpr int kPaletteFirst = 10;
// Entries 10 through 245 are filled; entries 0-9 and 246-255 of the logical palette stay zero.
constexpr int kPaletteUsed = 236;
constexpr int kPaletteSize = 256;

}  // namespace

BOOL CDlgCustomSettings::OnInitDialog()
{
    // The store is opened before the base class initialisation runs.
    OpenDefinitionStore(GetSafeHwnd());
    CDialog::OnInitDialog();
    CreateModulePalette();

    // Colour output and resolution must be known before ReadPrinterSettings, since ChosenKey picks
    // keys from them. Without a definition, both keep their earlier values.
    if (m_definition) {
        m_color_output = IsColorOutput(*m_definition) ? 1 : 0;
        m_resolution_x = ConfiguredResolutionX(*m_definition);
    }
    ReadColorRows();
    UpdateSubstitutionControls();
    ReadPrinterSettings();
    // The cartridge is normalised before FillPaperList, because the paper table and position both
    // depend on it.
    NormaliseCartridge();
    FillPaperList();
    SetDlgItemText(kQualityLabel, m_resolution_x == 360.0f ? u"Quality Selection: Fast" : u"Quality Selection: High");
    RefreshPaper();
    // Sets the record Paper Config will open, matching the paper just shown.
    g_detail_record_index = GetPaperRecordIndex(CurrentPaperPosition(), m_resolution_x, m_cartridge, m_color_output);
    UpdateData(FALSE);

    for (std::size_t i = 0; i < m_unshown_colors.size(); ++i) {
        const ColorRow& row = m_color_rows[i];
        // A row with an item (other_position non-zero) whose stored colour is not a named colour
        // is remembered. WriteItems then writes it unchanged until the user changes that original
        // list.
        if (row.other_position != 0 && !NamedColorPosition(row.color)) {
            m_unshown_colors[i] = row.color;
        }
    }
    return TRUE;
}

void CDlgCustomSettings::CreateModulePalette()
{
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    std::array<PALETTEENTRY, kPaletteSize> system{};
    // All 256 system entries must be read. Otherwise no palette is made, and CloseUpColor then
    // runs the picker without selecting one.
    if (GetSystemPaletteEntries(memory.GetSafeHdc(), 0, kPaletteSize, system.data()) != kPaletteSize) {
        return;
    }
    KT_Color_Cube cube(2, 2, 2, 1.0, 0);
    cube.set_levels(6, 6, 6);
    cube.set_first_index(kPaletteFirst);
    cube.validate();
    KT_Palette host_palette;
    host_palette.install(cube);
    const int cube_colors = cube.get_color_count();
    const int greys = kPaletteUsed - cube_colors;
    for (int i = 0; i < greys; ++i) {
        // The greys run evenly from 0 to 255. For example, with 20 greys, i = 1 gives 1 * 255 / 19
        // = 13 and i = 19 gives 255.
        const std::uint32_t v = greys > 1 ? static_cast<std::uint32_t>(i * 255 / (greys - 1)) : 0u;
        host_palette.set_entry(kPaletteFirst + cube_colors + i, 0xFF000000u | v << 16 | v << 8 | v);
    }
    // The palette is created once; later dialogs reuse g_module_palette as it is.
    if (g_module_palette) {
        return;
    }
    // LOGPALETTE already holds one PALETTEENTRY, so 255 more are added to reach 256; the zero fill
    // leaves unused entries black.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + (kPaletteSize - 1) * sizeof(PALETTEENTRY), 0);
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = kPaletteSize;
    for (int i = kPaletteFirst; i < kPaletteFirst + kPaletteUsed; ++i) {
        const std::uint32_t color = host_palette.get_entry(i);
        PALETTEENTRY& entry = logical->palPalEntry[i];
        entry.peRed = static_cast<BYTE>(color >> 16);
        entry.peGreen = static_cast<BYTE>(color >> 8);
        entry.peBlue = static_cast<BYTE>(color);
        // PC_NOCOLLAPSE asks Windows to place the colour in a free system palette entry instead of
        // matching it to an existing one.
        entry.peFlags = PC_NOCOLLAPSE;
    }
    g_module_palette = new CPalette;
    g_module_palette->CreatePalette(logical);
}

void CDlgCustomSettings::ReadColorRows()
{
    for (std::size_t i = 0; i < m_color_rows.size(); ++i) {
        ColorRow& row = m_color_rows[i];
        // Every row starts with no "other" position; it is set only once the row's item is found,
        // and CloseUpColor and OnInitDialog rely on that.
        row.other_position = 0;
        row.text.LoadString(kNamedColors[0].string_id);
        row.combo.set_own_color(-1);
        ItemRef& item = this->*kColorRowItems[i];
        item = m_definition ? FindItem(*m_definition, kColorRowKeys[i]) : ItemRef();
        LONG value = 0;
        if (item && ReadItem(item, value)) {
            // When the read fails, row.color keeps whatever it held before.
            row.color = static_cast<COLORREF>(value);
        }
        if (item) {
            if (i < static_cast<std::size_t>(kOriginalColorRows)) {
                FillColorCombo(&row.combo, row.color, row.text);
            } else {
                FillColorComboWithOther(&row.combo, row.color, row.text);
            }
            row.other_position = kOtherColorsPosition;
        }
        // All bits set (-1) marks "no custom colour" for each row and for the shared value.
        m_custom_colors[i] = static_cast<COLORREF>(-1);
    }
    m_custom_color = static_cast<COLORREF>(-1);
    for (const FlagItem& flag : kFlagItems) {
        ItemRef& item = this->*flag.item;
        item = m_definition ? FindItem(*m_definition, flag.key) : ItemRef();
        bool on = false;
        if (item && ReadItem(item, on)) {
            this->*flag.flag = on ? 1 : 0;
        }
    }
}

void CDlgCustomSettings::ReadPrinterSettings()
{
    for (const PrinterSetting& setting : kPrinterSettings) {
        const CustomKey key = ChosenKey(setting.key, setting.choice, m_color_output, m_resolution_x);
        ItemRef& item = this->*setting.item;
        item = m_definition ? FindItem(*m_definition, key) : ItemRef();
        LONG value = setting.default_value;
        // *m_definition is reached only when an item was found, which needs a definition. The item
        // reference is kept even without the capability, so OK still writes to it.
        if (!item || !HasCustomCapability(*m_definition, key) || !ReadItem(item, value)) {
            value = setting.default_value;  // a failed read may have left anything
        }
        if (setting.member) {
            this->*setting.member = value;
        } else {
            *setting.state = value;
        }
    }
}

// Any non-zero cartridge counts as Photo Black; holding it as 1 keeps every paper position,
// slot and item of the dialog to the two cartridges there are.
void CDlgCustomSettings::NormaliseCartridge()
{
    // For example, a stored cartridge of 2 becomes 1. The radio buttons are set only when
    // m_color10_mode is non-zero; otherwise they are left as the template has them.
    m_cartridge = m_cartridge != 0 ? 1 : 0;
    if (m_color10_mode == 0) {
        return;
    }
    CheckDlgButton(kPhotoBlackButton, m_cartridge == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kMatteBlackButton, m_cartridge == 0 ? BST_CHECKED : BST_UNCHECKED);
}
