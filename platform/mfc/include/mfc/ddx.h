// Dialog data exchange: moving values between a dialog's members and its controls
// (DoDataExchange, UpdateData) and checking them.
//
// m_bSaveAndValidate FALSE loads the controls from the members, TRUE saves the controls into
// the members. A check that fails tells the user with the framework's message, puts the focus
// on the control last prepared and calls Fail, which throws CUserException; UpdateData
// catches it and answers FALSE, so OnOK does not end the dialog.
#pragma once

#include "mfc/wnd.h"

// The exception that stops a data exchange after the user has been told.
class KV_API CUserException {
public:
    virtual ~CUserException();
};

class KV_API CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;

    // The control nIDC of the dialog, remembered as the one a failure focuses; a missing
    // control is a programming error and throws std::logic_error.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Focuses the last prepared control (an edit with its whole text selected) and throws
    // CUserException.
    [[noreturn]] void Fail();
};

// Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate.
KV_API void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The first radio button of a group: value is the position of the checked button in the
// group (-1 none).
KV_API void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Edit texts. The number forms show "Please enter an integer." (or an unsigned one) when the
// text is not a number of the type's range.
KV_API void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
KV_API void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
KV_API void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
KV_API void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
// Combo boxes. DDX_CBString loads by selecting the first entry that begins with the text
// (case-insensitive; no match, an empty text included, keeps the selection) and saves the
// selected entry's text (empty without a selection; the edit text of a combo with an edit
// field). DDX_CBStringExact loads the entry equal to the text. DDX_CBIndex exchanges the
// selected position (-1 none).
KV_API void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
KV_API void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
KV_API void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Trackbars: the position.
KV_API void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
// Ties a control to its member object (subclasses the control) the first time.
KV_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// Length limit of a text: loading sets the edit's text limit; saving refuses a longer text
// with "Please enter no more than %d characters.".
KV_API void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
// Range checks, on saving only: "Please enter an integer between %d and %d.".
KV_API void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
KV_API void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
KV_API void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
KV_API void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
