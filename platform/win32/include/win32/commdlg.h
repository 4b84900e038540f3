// Common file dialogs: GetOpenFileNameW and GetSaveFileNameW, answered by the display
// backend (win32/display.h: DisplayBackend::file_dialog). The headless backend answers from
// the test script and records each request; the terminal backend asks for a path on a line.
#pragma once

#include "win32/types.h"
#include "win32/window.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;  // pairs of texts (description, patterns "*.a;*.b"), ended by an empty one
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;     // 1-based; answers the filter in use
    LPWSTR lpstrFile;       // in: the initial file name; out: the full path chosen
    DWORD nMaxFile;         // characters of lpstrFile, terminator included
    LPWSTR lpstrFileTitle;  // out: the file name without its folder (may be null)
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;  // null: "Open" or "Save As"
    DWORD Flags;
    WORD nFileOffset;     // out: where the file name starts in lpstrFile
    WORD nFileExtension;  // out: where the extension starts (after the dot); at the
                          // terminator without one, 0 when the name ends with a dot
    LPCWSTR lpstrDefExt;  // appended (three characters at most) to a name without extension
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
using OPENFILENAME = OPENFILENAMEW;
using LPOPENFILENAME = LPOPENFILENAMEW;

// The size of the record without its last three members, which older callers give.
#define OPENFILENAME_SIZE_VERSION_400W (offsetof(OPENFILENAMEW, lpTemplateName) + sizeof(LPCWSTR))

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_SHOWHELP 0x00000010u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_ENABLETEMPLATE 0x00000040u
#define OFN_ENABLETEMPLATEHANDLE 0x00000080u
#define OFN_NOVALIDATE 0x00000100u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_EXTENSIONDIFFERENT 0x00000400u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_SHAREAWARE 0x00004000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_NOTESTFILECREATE 0x00010000u
#define OFN_NONETWORKBUTTON 0x00020000u
#define OFN_NOLONGNAMES 0x00040000u
#define OFN_EXPLORER 0x00080000u
#define OFN_NODEREFERENCELINKS 0x00100000u
#define OFN_LONGNAMES 0x00200000u
#define OFN_ENABLEINCLUDENOTIFY 0x00400000u
#define OFN_ENABLESIZING 0x00800000u
#define OFN_DONTADDTORECENT 0x02000000u
#define OFN_FORCESHOWHIDDEN 0x10000000u

// CommDlgExtendedError answers.
#define CDERR_DIALOGFAILURE 0xFFFFu
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define CDERR_NOTEMPLATE 0x0003u
#define CDERR_NOHINSTANCE 0x0004u
#define CDERR_LOADSTRFAILURE 0x0005u
#define CDERR_FINDRESFAILURE 0x0006u
#define CDERR_LOADRESFAILURE 0x0007u
#define CDERR_LOCKRESFAILURE 0x0008u
#define CDERR_MEMALLOCFAILURE 0x0009u
#define CDERR_MEMLOCKFAILURE 0x000Au
#define CDERR_NOHOOK 0x000Bu
#define FNERR_SUBCLASSFAILURE 0x3001u
#define FNERR_INVALIDFILENAME 0x3002u
#define FNERR_BUFFERTOOSMALL 0x3003u

// The user chooses a file (to open) or a file name (to save). TRUE with the full path in
// lpstrFile; FALSE when the user cancelled (CommDlgExtendedError 0) or on an error
// (CommDlgExtendedError tells which; FNERR_BUFFERTOOSMALL leaves the characters needed,
// terminator included, in the first WORD of lpstrFile). OFN_FILEMUSTEXIST and
// OFN_PATHMUSTEXIST refuse a missing file or folder with a message box, OFN_OVERWRITEPROMPT
// asks before an existing file is chosen for saving; the dialog then stays open.
KV_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
KV_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The error of this thread's last common dialog call; 0 after success or a cancel.
KV_API DWORD CommDlgExtendedError();
