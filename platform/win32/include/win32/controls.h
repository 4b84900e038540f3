// The standard controls of the window manager: static, button, combo box (drop-down list)
// and edit, and the progress bar and trackbar of the common controls, with the common
// controls' notifications (WM_NOTIFY) and custom draw.
#pragma once

#include "win32/types.h"
#include "win32/window.h"

// Predefined class names.
#define WC_DIALOG u"#32770"
#define WC_STATICW u"Static"
#define WC_BUTTONW u"Button"
#define PROGRESS_CLASSW u"msctls_progress32"
#define WC_COMBOBOXW u"ComboBox"
#define WC_EDITW u"Edit"
#define TRACKBAR_CLASSW u"msctls_trackbar32"

// Static control styles and messages.
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_BLACKRECT 0x0004u
#define SS_GRAYRECT 0x0005u
#define SS_WHITERECT 0x0006u
#define SS_BLACKFRAME 0x0007u
#define SS_SIMPLE 0x000Bu
#define SS_LEFTNOWORDWRAP 0x000Cu
#define SS_OWNERDRAW 0x000Du
#define SS_BITMAP 0x000Eu
#define SS_TYPEMASK 0x001Fu
#define SS_REALSIZECONTROL 0x0040u
#define SS_NOPREFIX 0x0080u
#define SS_NOTIFY 0x0100u
#define SS_CENTERIMAGE 0x0200u
#define SS_RIGHTJUST 0x0400u
#define SS_REALSIZEIMAGE 0x0800u
#define SS_SUNKEN 0x1000u

#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define STM_SETIMAGE 0x0172u
#define STM_GETIMAGE 0x0173u
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1

// Button styles, messages and notifications.
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_RADIOBUTTON 0x0004u
#define BS_3STATE 0x0005u
#define BS_AUTO3STATE 0x0006u
#define BS_GROUPBOX 0x0007u
#define BS_AUTORADIOBUTTON 0x0009u
#define BS_OWNERDRAW 0x000Bu
#define BS_TYPEMASK 0x000Fu

#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u
#define BST_PUSHED 0x0004u
#define BST_FOCUS 0x0008u
#define BN_CLICKED 0

// Progress bar styles and messages. The range defaults to 0..100, the step to 10.
#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u
#define PBS_MARQUEE 0x08u

// lParam: LOWORD minimum, HIWORD maximum (unsigned 16 bits). Answers the previous range in
// the same form (each limit cut to 16 bits), or 0 when the maximum is below the minimum.
#define PBM_SETRANGE (WM_USER + 1)
// wParam: the new position, kept within the range. Answers the previous position.
#define PBM_SETPOS (WM_USER + 2)
// wParam: added to the position, kept within the range. Answers the previous position.
#define PBM_DELTAPOS (WM_USER + 3)
// wParam: the new step. Answers the previous step.
#define PBM_SETSTEP (WM_USER + 4)
// Adds the step. Past the maximum (or below the minimum, for a negative step) the position
// starts over from the other end: min + (position - min) modulo the range's width. Answers
// the previous position.
#define PBM_STEPIT (WM_USER + 5)
// wParam minimum, lParam maximum (32 bits). Answers the previous range as PBM_SETRANGE does.
#define PBM_SETRANGE32 (WM_USER + 6)
// wParam TRUE answers the minimum, FALSE the maximum; lParam, when set, a PBRANGE to fill.
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_GETSTEP (WM_USER + 13)

struct PBRANGE {
    int iLow;
    int iHigh;
};

// ---------------------------------------------------------------------------------------
// Combo box. The list keeps entries (text, item data) and a selection; a drop-down list
// (CBS_DROPDOWNLIST) shows the selected entry and opens its list on request. Owner-drawn
// lists (CBS_OWNERDRAWFIXED) send WM_MEASUREITEM to the parent when made and WM_DRAWITEM in
// the paint step (kvwin::paint_window).
#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_OEMCONVERT 0x0080u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CBS_NOINTEGRALHEIGHT 0x0400u
#define CBS_DISABLENOSCROLL 0x0800u
#define CBS_UPPERCASE 0x2000u
#define CBS_LOWERCASE 0x4000u

#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CB_GETEDITSEL 0x0140u
#define CB_LIMITTEXT 0x0141u
#define CB_SETEDITSEL 0x0142u
// lParam: the text (or, without CBS_HASSTRINGS in an owner-drawn list, the item data).
// Answers the new position, CB_ERRSPACE when the list cannot grow.
#define CB_ADDSTRING 0x0143u
// wParam: position. Answers the count left, CB_ERR for a position outside the list.
#define CB_DELETESTRING 0x0144u
#define CB_DIR 0x0145u
#define CB_GETCOUNT 0x0146u
// Answers the selected position, CB_ERR without a selection.
#define CB_GETCURSEL 0x0147u
// wParam: position; lParam: a buffer of CB_GETLBTEXTLEN + 1 characters. Answers the length.
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
// wParam: position (-1: at the end). Answers the position, CB_ERR past the end.
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
// wParam: the position after which to search (-1: from the top), wrapping; lParam: a prefix,
// compared without regard to case. Answers the position or CB_ERR.
#define CB_FINDSTRING 0x014Cu
// As CB_FINDSTRING, and selects the entry found (the selection stays otherwise).
#define CB_SELECTSTRING 0x014Du
// wParam: position (-1: none). Answers it, or CB_ERR for -1 or a position outside the list
// (which clears the selection). Sends no CBN_SELCHANGE.
#define CB_SETCURSEL 0x014Eu
// wParam: TRUE opens the list (CBN_DROPDOWN), FALSE closes it (CBN_CLOSEUP).
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_SETEXTENDEDUI 0x0155u
#define CB_GETEXTENDEDUI 0x0156u
#define CB_GETDROPPEDSTATE 0x0157u
// As CB_FINDSTRING for the whole text (without regard to case).
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_GETTOPINDEX 0x015Bu
#define CB_SETTOPINDEX 0x015Cu

// Combo box notifications (WM_COMMAND, HIWORD of wParam).
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---------------------------------------------------------------------------------------
// Edit (single line). Typed characters honour the text limit and ES_NUMBER; a change of the
// text, typed or set (WM_SETTEXT), sends EN_UPDATE and then EN_CHANGE to the parent.
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NOHIDESEL 0x0100u
#define ES_OEMCONVERT 0x0400u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u

// wParam, lParam: DWORD pointers for the start and end (may be null). Answers
// MAKELONG(start, end), each cut to 16 bits.
#define EM_GETSEL 0x00B0u
// wParam start, lParam end; start -1 removes the selection; end -1 (or past the text) is the
// end; start after end are exchanged. The caret is at the end given.
#define EM_SETSEL 0x00B1u
#define EM_GETRECT 0x00B2u
#define EM_SCROLLCARET 0x00B7u
#define EM_GETMODIFY 0x00B8u
#define EM_SETMODIFY 0x00B9u
#define EM_GETLINECOUNT 0x00BAu
// wParam: can undo (ignored); lParam: the text to put in place of the selection.
#define EM_REPLACESEL 0x00C2u
// wParam: the most characters a user may type; 0 sets the largest limit (0x7FFFFFFE).
// The text already there is kept, and the program's own texts (WM_SETTEXT) are not limited.
#define EM_LIMITTEXT 0x00C5u
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6u
#define EM_UNDO 0x00C7u
#define EM_SETREADONLY 0x00CFu
#define EM_GETLIMITTEXT 0x00D5u

// Edit notifications (WM_COMMAND, HIWORD of wParam).
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// ---------------------------------------------------------------------------------------
// Common control notifications (WM_NOTIFY, NMHDR::code).
#define NM_FIRST 0u
#define NM_OUTOFMEMORY (NM_FIRST - 1u)
#define NM_CLICK (NM_FIRST - 2u)
#define NM_DBLCLK (NM_FIRST - 3u)
#define NM_RETURN (NM_FIRST - 4u)
#define NM_RCLICK (NM_FIRST - 5u)
#define NM_RDBLCLK (NM_FIRST - 6u)
#define NM_SETFOCUS (NM_FIRST - 7u)
#define NM_KILLFOCUS (NM_FIRST - 8u)
#define NM_CUSTOMDRAW (NM_FIRST - 12u)
#define NM_HOVER (NM_FIRST - 13u)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16u)

// Custom draw: NM_CUSTOMDRAW is sent only while the control paints (the paint step), first
// with CDDS_PREPAINT; an answer with CDRF_NOTIFYITEMDRAW asks for each part
// (CDDS_ITEMPREPAINT, dwItemSpec the part), CDRF_NOTIFYPOSTPAINT for the post-paint stages.
#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
#define CDDS_PREERASE 0x00000003u
#define CDDS_POSTERASE 0x00000004u
#define CDDS_ITEM 0x00010000u
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000u

#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040

#define CDIS_SELECTED 0x0001u
#define CDIS_GRAYED 0x0002u
#define CDIS_DISABLED 0x0004u
#define CDIS_CHECKED 0x0008u
#define CDIS_FOCUS 0x0010u
#define CDIS_DEFAULT 0x0020u
#define CDIS_HOT 0x0040u

struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;

// ---------------------------------------------------------------------------------------
// Trackbar (slider). Range 0..100, position 0, line size 1, page size a fifth of the range
// and tic frequency 1 to start with. The user's keys and drags send WM_HSCROLL (WM_VSCROLL
// with TBS_VERT) to the parent: LOWORD of wParam the TB_ code, HIWORD the position for
// TB_THUMBTRACK and TB_THUMBPOSITION; lParam the trackbar. The end of a drag or of a click
// sends NM_RELEASEDCAPTURE.
#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
#define TBS_HORZ 0x0000u
#define TBS_TOP 0x0004u
#define TBS_BOTTOM 0x0000u
#define TBS_LEFT 0x0004u
#define TBS_RIGHT 0x0000u
#define TBS_BOTH 0x0008u
#define TBS_NOTICKS 0x0010u
#define TBS_ENABLESELRANGE 0x0020u
#define TBS_FIXEDLENGTH 0x0040u
#define TBS_NOTHUMB 0x0080u
#define TBS_TOOLTIPS 0x0100u
#define TBS_REVERSED 0x0200u
#define TBS_DOWNISLEFT 0x0400u

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
// wParam: redraw; lParam: the new position, kept within the range.
#define TBM_SETPOS (WM_USER + 5)
// wParam: redraw; lParam: LOWORD minimum, HIWORD maximum (signed 16 bits). The position is
// moved into the new range.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETPTICS (WM_USER + 14)
#define TBM_GETTICPOS (WM_USER + 15)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
// wParam: the tic frequency (with TBS_AUTOTICKS).
#define TBM_SETTICFREQ (WM_USER + 20)
// lParam: the new page size (PgUp, PgDn). Answers the previous one.
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
// lParam: the new line size (arrow keys). Answers the previous one.
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)

// Scroll codes of a trackbar (LOWORD of WM_HSCROLL / WM_VSCROLL wParam).
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// The parts of a trackbar in custom draw (dwItemSpec of the item stages).
#define TBCD_TICS 0x0001u
#define TBCD_THUMB 0x0002u
#define TBCD_CHANNEL 0x0003u
