// The owner-drawn colour lists of the Custom Properties dialog: each entry a framed colour
// swatch followed by the colour's name. The original-colour lists hold the eight named colours,
// the converted-colour lists add "Other Colors", which carries the row's own colour.
#pragma once

#include <afxwin.h>
#include <mfc/gdiobj.h>

class CColorComboBox : public CComboBox {
public:
    // `own_color`: the swatch of every entry that is not a named colour; -1 draws white.
    explicit CColorComboBox(int own_color = -1);
    ~CColorComboBox() override;

    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // The position 0-7 of the named colour called `text` (exact, case-sensitive), else -1.
    int FindColorItem(const CString& text);

    int own_color() const { return m_own_color; }
    void set_own_color(int color) { m_own_color = color; }

private:
    int m_own_color;
};

// The palette the colour lists draw with on palette screens (null elsewhere). Made once per
// process by the Custom Properties dialog's initialisation, never freed or replaced.
extern CPalette* g_module_palette;

// Fills an original-colour list with the eight named colours; a named colour selects its
// entry and puts its name into `name`; any other colour selects nothing and leaves `name`.
void FillColorCombo(CColorComboBox* combo, COLORREF colour, CString& name);

// As FillColorCombo, plus "Other Colors" at position 8 carrying `colour`; a colour that is not
// named selects "Other Colors" and puts that name into `name`.
void FillColorComboWithOther(CColorComboBox* combo, COLORREF colour, CString& name);

// Selects the named entry that carries `colour`; any other colour leaves the selection.
void SelectColorItem(CColorComboBox* combo, COLORREF colour);
