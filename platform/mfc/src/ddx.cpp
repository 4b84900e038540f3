// Dialog data exchange and validation.
#include "mfc/ddx.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "mfc/msgbox.h"
#include "mfc_detail.h"

CUserException::~CUserException() = default;

// The direction is fixed at construction: a true m_bSaveAndValidate copies from controls into
// variables, a false one loads variables into controls.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

// Every exchange starts here: it looks up the control by ID, throws std::logic_error if the dialog
// has none, and records it as the last control for Fail and the DDV functions; the edit flag is
// cleared so that a non-edit control never gets its text selected.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (control == nullptr) {
        throw std::logic_error("data exchange with a control the dialog does not have: " + std::to_string(nIDC));
    }
    m_hWndLastControl = control;
    m_bEditLastControl = FALSE;
    return control;
}

// Like PrepareCtrl, but marks the control as an edit so that Fail selects its whole text.
HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND control = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return control;
}

// Focus goes back to the last control only while saving and only if that window still exists, with
// all its text selected when it is an edit; either way CUserException is thrown, which ends the
// exchange.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_hWndLastControl != nullptr && ::IsWindow(m_hWndLastControl)) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) {
            ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
        }
    }
    throw CUserException();
}

namespace {

// The framework's messages of a failed exchange.
constexpr const char16_t* kParseInt = u"Please enter an integer.";
constexpr const char16_t* kParseUInt = u"Please enter a positive integer.";
constexpr const char16_t* kIntRange = u"Please enter an integer between %d and %d.";
constexpr const char16_t* kUIntRange = u"Please enter a positive integer between %u and %u.";
constexpr const char16_t* kStringSize = u"Please enter no more than %d characters.";

// Shows the message with an exclamation icon, then Fail throws, so callers never continue past
// this call.
[[noreturn]] void fail_with(CDataExchange* pDX, const CString& message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Sets a control's text only when it differs, so that an unchanged text sends no
// notifications.
void set_text_if_changed(HWND control, const std::u16string& text)
{
    if (mfc_detail::window_text(control) != text) {
        ::SetWindowTextW(control, text.c_str());
    }
}

// A decimal number as the framework reads it: blanks around it, an optional sign, digits;
// false for anything else or a value outside [min, max].
bool parse_number(const std::u16string& text, bool allow_minus, long long min, long long max, long long& value)
{
    std::size_t i = 0;
    const auto blank = [&](std::size_t k) { return text[k] == u' ' || text[k] == u'\t'; };
    while (i < text.size() && blank(i)) {
        ++i;
    }
    bool negative = false;
    // A leading '+' is accepted even where a minus is not: "+5" parses for an unsigned value, but
    // "-5" fails.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        if (negative && !allow_minus) {
            return false;
        }
        ++i;
    }
    const std::size_t digits_start = i;
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - u'0');
        // Stopping just past 2^40 keeps the long long accumulation from ever overflowing.
        if (magnitude > (1LL << 40)) {
            return false;  // far outside every range exchanged here
        }
    }
    // A sign or blanks with no digits, such as "-" or "  ", are rejected.
    if (i == digits_start) {
        return false;
    }
    while (i < text.size() && blank(i)) {
        ++i;
    }
    // Trailing non-blank text fails the parse: "12a" is rejected, while " -12 " yields -12.
    if (i != text.size()) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return value >= min && value <= max;
}

// Loading formats value with format and writes it only if the text differs; saving parses the
// control's text and, on failure, shows parse_error and throws, leaving value unchanged. A minus
// sign is allowed only when min is negative, so the UINT exchange rejects "-0".
template <typename T>
void exchange_number(CDataExchange* pDX, int nIDC, T& value, long long min, long long max, const char16_t* format,
                     const char16_t* parse_error)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        text.Format(format, value);
        set_text_if_changed(control, text.str());
        return;
    }
    long long parsed = 0;
    if (!parse_number(mfc_detail::window_text(control), min < 0, min, max, parsed)) {
        fail_with(pDX, parse_error);
    }
    // parse_number has already confined parsed to [min, max].
    value = static_cast<T>(parsed);
}

// The low two style bits hold the combo kind, and a drop-down list is the kind without an edit
// field.
bool is_drop_list(HWND combo)
{
    return (static_cast<DWORD>(::GetWindowLongW(combo, GWL_STYLE)) & 0x0003u) == CBS_DROPDOWNLIST;
}

// The text of a combo box's entry; empty for a position without one.
std::u16string combo_entry_text(HWND combo, LRESULT index)
{
    // A negative index, such as CB_ERR from CB_GETCURSEL when nothing is selected, yields empty
    // text.
    if (index < 0) {
        return {};
    }
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) {
        return {};
    }
    // The one extra unit leaves room for the terminator that CB_GETLBTEXT writes.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const LRESULT copied =
        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

// Saving a combo's text: a drop-down list's selected entry, otherwise its edit field.
std::u16string combo_text(HWND combo)
{
    if (is_drop_list(combo)) {
        return combo_entry_text(combo, ::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    }
    return mfc_detail::window_text(combo);
}

// Saving reads combo_text; when loading, find_message decides how value is matched against the
// entries.
void exchange_combo_string(CDataExchange* pDX, int nIDC, CString& value, UINT find_message)
{
    HWND combo = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = CString(combo_text(combo));
        return;
    }
    // An empty text selects nothing, and a text no entry matches keeps the selection; a combo
    // with an edit field shows the text itself.
    if (!value.IsEmpty()) {
        const LRESULT found =
            ::SendMessageW(combo, find_message, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
        // CB_SELECTSTRING selects its match itself, while CB_FINDSTRINGEXACT only finds one, so
        // its result is selected here.
        if (found != CB_ERR) {
            if (find_message == CB_FINDSTRINGEXACT) {
                ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
            }
            return;
        }
    }
    // A drop-down list has no edit field, so an empty or unmatched value leaves it as it was.
    if (!is_drop_list(combo)) {
        set_text_if_changed(combo, value.str());
    }
}

}  // namespace

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND button = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageW(button, BM_GETCHECK, 0, 0));
        return;
    }
    // The reset is also written back into the caller's variable.
    if (value < 0 || value > 2) {
        value = 0;  // not a check state: shown unchecked
    }
    ::SendMessageW(button, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// nIDC must be the first button of its group: the walk covers it and each following sibling up to
// the next one with WS_GROUP, numbering only radio buttons. Saving yields the position of the last
// checked one, or -1 if none is checked; loading checks the button whose position equals value and
// unchecks the rest. With buttons radio, push, radio and a value of 1, the second radio gets
// checked.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND button = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = -1;
    }
    int position = 0;
    do {
        const auto style = static_cast<DWORD>(::GetWindowLongW(button, GWL_STYLE));
        const DWORD kind = style & BS_TYPEMASK;
        if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                if (::SendMessageW(button, BM_GETCHECK, 0, 0) != 0) {
                    value = position;
                }
            } else {
                ::SendMessageW(button, BM_SETCHECK, position == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++position;
        }
        button = ::GetWindow(button, GW_HWNDNEXT);
    } while (button != nullptr && (static_cast<DWORD>(::GetWindowLongW(button, GWL_STYLE)) & WS_GROUP) == 0);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    // Prepared as an edit, so a failing DDV after it selects the text.
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = CString(mfc_detail::window_text(control));
    } else {
        set_text_if_changed(control, value.str());
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    exchange_number(pDX, nIDC, value, INT_MIN, INT_MAX, u"%d", kParseInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    exchange_number(pDX, nIDC, value, 0, UINT_MAX, u"%u", kParseUInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    // Windows' long is 32 bits.
    exchange_number(pDX, nIDC, value, INT_MIN, INT_MAX, u"%lld", kParseInt);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    exchange_combo_string(pDX, nIDC, value, CB_SELECTSTRING);
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    exchange_combo_string(pDX, nIDC, value, CB_FINDSTRINGEXACT);
}

// Saving gives CB_ERR (-1) when nothing is selected; loading -1 clears the selection.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND combo = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    } else {
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND slider = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageW(slider, TBM_GETPOS, 0, 0));
    } else {
        ::SendMessageW(slider, TBM_SETPOS, TRUE, value);
    }
}

// Attaches rControl to the dialog's control the first time only; once it has a window handle,
// later exchanges in either direction return at once. A failed SubclassWindow throws
// std::logic_error.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd != nullptr) {
        return;  // tied at an earlier exchange
    }
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(control)) {
        throw std::logic_error("control " + std::to_string(nIDC) + " is tied to another object already");
    }
}

// Must follow the exchange of the control it checks, since loading reads m_hWndLastControl. Saving
// fails with a message when value has more than nChars characters, and loading sets that limit on
// the control.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            CString message;
            message.Format(kStringSize, nChars);
            fail_with(pDX, message);
        }
        return;
    }
    HWND control = pDX->m_hWndLastControl;
    if (control == nullptr) {
        return;
    }
    // The limit of the control's text: an edit's own, a combo box's edit field's.
    WCHAR class_name[16] = {};
    ::GetClassNameW(control, class_name, 16);
    // An edit gets EM_LIMITTEXT; otherwise the class name, read into 16 units, which is room
    // enough for "ComboBox", is compared without regard to case.
    if (pDX->m_bEditLastControl) {
        ::SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    } else if (_wcsicmp(class_name, u"ComboBox") == 0) {
        ::SendMessageW(control, CB_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

namespace {

// Checks only while saving; on failure it formats the message with both bounds, shows it and
// throws through Fail.
template <typename T>
void check_range(CDataExchange* pDX, T value, T minVal, T maxVal, const char16_t* format)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) {
        return;
    }
    CString message;
    message.Format(format, minVal, maxVal);
    fail_with(pDX, message);
}

}  // namespace

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    check_range(pDX, value, minVal, maxVal, kIntRange);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    check_range(pDX, value, minVal, maxVal, kUIntRange);
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    // Widened to long long so the arguments match the %lld in the message.
    check_range(pDX, static_cast<long long>(value), static_cast<long long>(minVal), static_cast<long long>(maxVal),
                u"Please enter an integer between %lld and %lld.");
}

// Saving checks the range the way DDV_MinMaxUInt does; loading sets minVal without a redraw and
// then maxVal with one on the last prepared control, so it has to follow that slider's DDX_Slider.
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal)
{
    if (pDX->m_bSaveAndValidate) {
        check_range(pDX, value, minVal, maxVal, kUIntRange);
        return;
    }
    // Loading gives the slider its range.
    if (pDX->m_hWndLastControl != nullptr) {
        ::SendMessageW(pDX->m_hWndLastControl, TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(minVal));
        ::SendMessageW(pDX->m_hWndLastControl, TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(maxVal));
    }
}
