// The exports of color.dll. The caller's device context carries the palette the swatches are
// drawn with (on a palette screen); the answer is the chosen index colour number.
#include <afxwin.h>

#include "color_dialog.h"
#include "index_colors.h"

extern "C" KV_API void WINAPI InitColorDLL()
{
    // Nothing to prepare: the colours are a constant table and the dialog comes from the
    // module's resources when it opens.
}

// dc: a device context with the palette selected (may be null); current: the colour number
// shown as chosen; count: how many colours to offer (256). Answers the number chosen with OK,
// or current when the user cancels or the dialog cannot be shown.
extern "C" KV_API int WINAPI DoColorDialog(CDC* dc, int current, int count, int /*reserved1*/, int /*reserved2*/)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The swatches are drawn with the palette the caller selected (on a palette screen).
    const HDC caller = dc != nullptr ? dc->GetSafeHdc() : nullptr;
    const auto palette = caller != nullptr ? static_cast<HPALETTE>(GetCurrentObject(caller, OBJ_PAL)) : nullptr;
    colorpicker::CColorPickerDialog dialog(current, count, palette);
    return dialog.DoModal() == IDOK ? dialog.chosen() : current;
}
