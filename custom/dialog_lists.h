// The drop-down lists of the two dialogs that show rows of the shared setting lists, reached
// through their dialog by control id.
#pragma once

#include <afxwin.h>

// Empties list `id` of the dialog.
inline void EmptyList(CWnd& dialog, int id)
{
    dialog.SendDlgItemMessage(id, CB_RESETCONTENT);
}

// Empties list `id`, inserts the names of `rows` in order up to the list's empty end row and
// selects `selection` (a position outside the rows selects nothing).
template <typename Entry>
void FillSettingList(CWnd& dialog, int id, const Entry* rows, int selection)
{
    EmptyList(dialog, id);
    for (int i = 0; rows[i].name[0] != u'\0'; ++i) {
        dialog.SendDlgItemMessage(id, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(rows[i].name));
    }
    dialog.SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(selection));
}

// The selected position of list `id`; CB_ERR (-1) without a selection.
inline int ListSelection(const CWnd& dialog, int id)
{
    return static_cast<int>(dialog.SendDlgItemMessage(id, CB_GETCURSEL));
}
