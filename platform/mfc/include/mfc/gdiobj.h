// The framework's drawing objects: CGdiObject and its palettes and brushes, CDC for device
// contexts, and the small geometry types CPoint, CSize and CRect.
//
// An object made by Create... owns its handle and deletes it with the object; Attach takes a
// handle over (owned from then on), Detach gives it up. FromHandle answers a temporary object
// that never deletes the handle (one per handle, kept for the thread).
#pragma once

#include <windows.h>

#include "mfc/cstring.h"

class KV_API CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE size) : SIZE(size) {}  // NOLINT: implicit, as the framework's
    bool operator==(const SIZE& other) const { return cx == other.cx && cy == other.cy; }
};

class KV_API CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x, int y) : POINT{x, y} {}
    CPoint(POINT point) : POINT(point) {}  // NOLINT
};

class KV_API CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rect) : RECT(rect) {}  // NOLINT
    CRect(LPCRECT rect) : RECT(*rect) {}     // NOLINT

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    void InflateRect(int x, int y)
    {
        left -= x;
        top -= y;
        right += x;
        bottom += y;
    }
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void OffsetRect(int x, int y)
    {
        left += x;
        right += x;
        top += y;
        bottom += y;
    }
    operator LPRECT() { return this; }         // NOLINT
    operator LPCRECT() const { return this; }  // NOLINT
};

class KV_API CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }  // NOLINT
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    // Deletes the handle (stock objects are never deleted); FALSE without one.
    BOOL DeleteObject();
    BOOL CreateStockObject(int nIndex);

    // A handle the object shows but does not own (FromHandle).
    void set_borrowed(HGDIOBJ handle);

protected:
    bool m_stock = false;
    bool m_borrowed = false;
};

class KV_API CPalette : public CGdiObject {
public:
    static CPalette* FromHandle(HPALETTE hPalette);
    operator HPALETTE() const { return reinterpret_cast<HPALETTE>(m_hObject); }  // NOLINT
    BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
    UINT GetEntryCount();
    UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
};

class KV_API CBrush : public CGdiObject {
public:
    CBrush() = default;
    // A solid brush of the colour; throws std::bad_alloc when it cannot be made.
    explicit CBrush(COLORREF crColor);
    static CBrush* FromHandle(HBRUSH hBrush);
    operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }  // NOLINT
    BOOL CreateSolidBrush(COLORREF crColor);
};

class KV_API CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

    // A wrapper of the handle that never deletes it (kept per handle for the thread).
    static CDC* FromHandle(HDC hDC);
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }  // NOLINT
    BOOL Attach(HDC hDC);
    HDC Detach();

    // A memory device context compatible with pDC (null: the screen); owned by this object.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();

    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    UINT RealizePalette();
    CBrush* SelectObject(CBrush* pBrush);
    int GetDeviceCaps(int nIndex) const;

    COLORREF SetTextColor(COLORREF crColor);
    COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);
    COLORREF GetTextColor() const;
    COLORREF GetBkColor() const;

    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths);
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const CString& str);
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const;

    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    void DrawFocusRect(LPCRECT lpRect);

private:
    bool m_owned = false;  // made by CreateCompatibleDC
};
