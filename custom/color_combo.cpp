// The colour lists of the Custom Properties dialog.
#include "custom/color_combo.h"

#include "custom/color_table.h"

// Stays null unless assigned elsewhere; while null, DrawItem draws with whatever palette the
// device context already has.
CPalette* g_module_palette = nullptr;

namespace {

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// Empties the list and appends the eight named colours with their item data.
void FillNamedColors(CColorComboBox& combo)
{
    // Clearing first keeps repeated fills from stacking entries; SetItemData(i) assumes each
    // AddString appends, so entry i matches kNamedColors[i] only in a list that does not sort.
    combo.ResetContent();
    for (int i = 0; i < kNamedColorCount; ++i) {
        const NamedColor& named = kNamedColors[static_cast<std::size_t>(i)];
        combo.AddString(LoadText(named.string_id));
        combo.SetItemData(i, named.item_data);
    }
}

// Selects the named entry of `colour` and puts its name into `name`; false when not named.
bool SelectNamed(CColorComboBox& combo, COLORREF colour, CString& name)
{
    // Matching is on item data, not swatch, so 0x000000 finds position 0 ("White").
    const auto position = NamedColorPosition(colour);
    if (!position) {
        return false;
    }
    name = LoadText(kNamedColors[static_cast<std::size_t>(*position)].string_id);
    combo.SetCurSel(*position);
    return true;
}

}  // namespace

CColorComboBox::CColorComboBox(int own_color) : m_own_color(own_color) {}

CColorComboBox::~CColorComboBox() = default;

// Matches on the loaded display names, so "Other Colors" and any unnamed text give -1, which
// DrawItem turns into the own-colour swatch.
int CColorComboBox::FindColorItem(const CString& text)
{
    for (int i = 0; i < kNamedColorCount; ++i) {
        if (text.Compare(LoadText(kNamedColors[static_cast<std::size_t>(i)].string_id)) == 0) {
            return i;
        }
    }
    return -1;
}

void CColorComboBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    // An itemID of -1 means there is no entry to draw, such as an empty list.
    if (item->itemID == static_cast<UINT>(-1)) {
        return;
    }
    CDC* dc = CDC::FromHandle(item->hDC);
    if (!dc) {
        return;
    }
    CPalette* previous_palette = nullptr;
    if (g_module_palette) {
        previous_palette = dc->SelectPalette(g_module_palette, FALSE);
        dc->RealizePalette();
    }
    // A selected entry is drawn like any other; only a disabled list greys its text.
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    dc->SetTextColor(GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    dc->SetBkColor(GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));

    const CRect r(item->rcItem);
    // The swatch is a square inset 2 pixels each side: a 20-pixel item gives side 16, the swatch
    // spans left+2 to left+18 and the text starts at left+21.
    const int side = r.bottom - r.top - 4;
    CString text;
    GetLBText(static_cast<int>(item->itemID), text);
    const CSize extent = dc->GetTextExtent(text);
    dc->ExtTextOut(r.left + side + 5, r.top + (r.bottom - r.top - extent.cy) / 2, ETO_CLIPPED | ETO_OPAQUE, &r, text,
                   nullptr);

    const int position = FindColorItem(text);
    // Uses the swatch field, not item data, so "White" paints white although it carries 0x000000.
    const COLORREF swatch =
        position < 0 ? static_cast<COLORREF>(m_own_color) : kNamedColors[static_cast<std::size_t>(position)].swatch;
    CRect swatch_rect(r.left + 2, r.top + 2, r.left + 2 + side, r.bottom - 2);
    {
        // PALETTERGB lets a palette screen pick the nearest palette entry; the inner scope frees
        // the brush right after filling.
        CBrush brush(PALETTERGB(GetRValue(swatch), GetGValue(swatch), GetBValue(swatch)));
        dc->FillRect(&swatch_rect, &brush);
    }
    dc->FrameRect(&swatch_rect, CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    if (item->itemState & ODS_FOCUS) {
        dc->DrawFocusRect(&r);
    }
    // Restores the caller's palette so the device context leaves as it came.
    if (previous_palette) {
        dc->SelectPalette(previous_palette, FALSE);
    }
}

void FillColorCombo(CColorComboBox* combo, COLORREF colour, CString& name)
{
    FillNamedColors(*combo);
    SelectNamed(*combo, colour, name);
}

void FillColorComboWithOther(CColorComboBox* combo, COLORREF colour, CString& name)
{
    FillNamedColors(*combo);
    combo->AddString(LoadText(kOtherColorsStringId));
    // Position 8 carries the row colour even when that colour is also a named one.
    combo->SetItemData(kOtherColorsPosition, colour);
    if (!SelectNamed(*combo, colour, name)) {
        name = LoadText(kOtherColorsStringId);
        combo->SetCurSel(kOtherColorsPosition);
    }
}

void SelectColorItem(CColorComboBox* combo, COLORREF colour)
{
    // An unnamed colour changes nothing, so the previous selection stays.
    if (const auto position = NamedColorPosition(colour)) {
        combo->SetCurSel(*position);
    }
}
