// OK of the Custom Properties dialog: the current paper into its slot, the working file
// rewritten from all slots, the items of the resolution in use from the dialog and those of
// the other resolution from the same paper's slot.
#include <array>

#include "custom/color_table.h"
#include "custom/custom_settings_ids.h"
#include "custom/definition_store.h"
#include "custom/detail_state.h"
#include "custom/dlg_custom_settings.h"

namespace {

using D = CDlgCustomSettings;

constexpr WCHAR kFileNotSaved[] = u"The advanced definitions could not be saved in the working file.\nThe "
                                  u"per-paper adjustments are stored in the plotter configuration only.";
constexpr WCHAR kItemsNotStored[] =
    u"The settings could not be stored (not enough memory); nothing has been changed.\nPush the OK button again or "
    u"cancel.";

constexpr std::array<ItemRef D::*, 6> kColorItems = {&D::m_item_compare1, &D::m_item_compare2, &D::m_item_compare3,
                                                     &D::m_item_swap1,    &D::m_item_swap2,    &D::m_item_swap3};

struct FlagWrite {
    ItemRef D::*item;
    int D::*flag;
};
constexpr FlagWrite kFlagWrites[] = {
    {&D::m_item_change_color, &D::m_change_color},     {&D::m_item_draw_to_black, &D::m_draw_to_black},
    {&D::m_item_convert_color1, &D::m_convert_color1}, {&D::m_item_convert_color2, &D::m_convert_color2},
    {&D::m_item_convert_color3, &D::m_convert_color3},
};

// A long item and where its value comes from: a member of the dialog or the hand-over state.
struct LongWrite {
    ItemRef D::*item;
    int D::*member;
    const int* state;
};
const LongWrite kLongWrites[] = {
    {&D::m_item_device_id, &D::m_device_id, nullptr},
    {&D::m_item_paper_matte, &D::m_paper_matte, nullptr},
    {&D::m_item_paper_photo, &D::m_paper_photo, nullptr},
    {&D::m_item_gamma, &D::m_gamma, nullptr},
    {&D::m_item_mono_gamma, &D::m_mono_gamma, nullptr},
    {&D::m_item_quality, &D::m_quality, nullptr},
    {&D::m_item_bidirectional, &D::m_bidirectional, nullptr},
    {&D::m_item_cartridge, &D::m_cartridge, nullptr},
    {&D::m_item_color10_mode, &D::m_color10_mode, nullptr},
    {&D::m_item_roll_tension, nullptr, &g_detail_back_tension},
    {&D::m_item_feed_offset, nullptr, &g_detail_feed_adjust},
    {&D::m_item_ink_density, nullptr, &g_detail_density},
    {&D::m_item_path_delay_time, nullptr, &g_detail_drying_time},
    {&D::m_item_paper_thick, nullptr, &g_detail_thickness},
    {&D::m_item_vacuum_index, nullptr, &g_detail_suction},
    {&D::m_item_platen_gap, nullptr, &g_detail_platen_gap},
};

// The per-resolution items: the _360 key and the value's place in a
// paper line. Listed in the order of the writes from the other resolution's slot.
struct ResolutionItem {
    CustomKey key_360;
    int value_index;  // gamma 0, bothway 1, inkdensity 2, delaytime 3, feedoffset 4, vacuum 5,
                      // rolltension 6, paperthick 7, gap 8, mono 9
};
constexpr ResolutionItem kResolutionItems[] = {
    {CustomKey::GammaMode_360, 0},       {CustomKey::BothSideProcess_360, 1}, {CustomKey::MonoGammaMode_360, 9},
    {CustomKey::RollTensionMode_360, 6}, {CustomKey::FeedOffset_360, 4},      {CustomKey::InkDensity_360, 2},
    {CustomKey::PathDelayTime_360, 3},   {CustomKey::PaperThick_360, 7},      {CustomKey::VacuumIndex_360, 5},
    {CustomKey::PlatenGapMode_360, 8},
};

}  // namespace

void CDlgCustomSettings::OnOK()
{
    if (!UpdateData(TRUE)) {
        return;
    }
    // Every value object is made before anything is written: when memory runs short, no item,
    // slot or working file changes, and Cancel still leaves everything as it was.
    ItemWriteBatch writes;
    WriteItems(writes);
    WriteOtherResolutionItems(writes);
    if (!writes.Commit()) {
        ShowError(kItemsNotStored);
        return;
    }
    StorePaper(CurrentPaperPosition(), m_cartridge);
    const bool has_working_file = g_definition_store.working_file_path[0] != u'\0';
    // Without a working file (no usable temporary folder) there is nothing to report here;
    // Import and Export say so themselves.
    const bool save_failed = !WriteWorkingFile(SlotPaperLine) && has_working_file;
    if (save_failed) {
        ShowError(kFileNotSaved);
    }
    // The items are written all the same. Export copies the working file, so it stays refused
    // while that file does not hold these settings.
    g_settings_confirmed = save_failed ? 0 : 1;
    EndDialog(IDOK);
}

// Items 1-27 from the dialog, prepared in `writes`.
void CDlgCustomSettings::WriteItems(ItemWriteBatch& writes)
{
    for (std::size_t i = 0; i < kColorItems.size(); ++i) {
        ColorRow& row = m_color_rows[i];
        const int selection = row.combo.GetSafeHwnd() ? row.combo.GetCurSel() : CB_ERR;
        COLORREF colour = selection >= 0 ? static_cast<COLORREF>(row.combo.GetItemData(selection)) : 0;
        // A stored colour the list cannot show stays as it is until the user chose in the list.
        if (i < m_unshown_colors.size() && m_unshown_colors[i]) {
            colour = *m_unshown_colors[i];
        }
        writes.Add(this->*kColorItems[i], static_cast<LONG>(colour));
    }
    for (const FlagWrite& flag : kFlagWrites) {
        writes.Add(this->*flag.item, this->*flag.flag != 0);
    }
    for (const LongWrite& write : kLongWrites) {
        writes.Add(this->*write.item, static_cast<LONG>(write.member ? this->*write.member : *write.state));
    }
}

// Items 28-37 from the same paper's slot at the other resolution, prepared in `writes`. A paper
// without a slot there (a position outside its list, an unusual resolution) leaves those items
// as they are. OK stores the current paper only into the slot of the resolution in use, so this
// slot holds the same values before that store as after it.
void CDlgCustomSettings::WriteOtherResolutionItems(ItemWriteBatch& writes)
{
    const bool at_360 = ResolutionSuffix(m_resolution_x) == ResolutionSet::Dpi360;
    const float other_resolution = at_360 ? 720.0f : 360.0f;
    const char* slot = GetPaperSlot(other_resolution, m_cartridge, CurrentPaperPosition(), m_color_output);
    std::array<int, kPaperValueCount> v{};
    if (!slot || !ParsePaperBlock(slot, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]) || !m_definition) {
        return;
    }
    // The other resolution's items are looked up for this write only: the dialog keeps the
    // references of the resolution in use, so that an OK that has to be repeated writes the same.
    for (const ResolutionItem& entry : kResolutionItems) {
        const ItemRef item = FindItem(*m_definition, WithResolutionSuffix(entry.key_360, at_360));
        const LONG value = v[static_cast<std::size_t>(entry.value_index)];
        writes.Add(item, value);
    }
}
