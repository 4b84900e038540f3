// The drawing objects over the device contexts, palettes and brushes of win32/gdi.h.
#include "mfc/gdiobj.h"

#include "mfc/wnd.h"

#include <memory>
#include <new>
#include <unordered_map>

namespace {

// Temporary wrappers of handles the framework does not own, one per handle, kept for the
// process: they hold nothing but the handle.
template <typename Object, typename Handle>
Object* temporary_for(Handle handle)
{
    // A null handle gets no entry and no wrapper.
    if (handle == nullptr) {
        return nullptr;
    }
    // There is one map per thread, and it lives until the thread ends, so the same handle looked
    // up on two threads gets two wrappers.
    thread_local std::unordered_map<Handle, std::unique_ptr<Object>> map;
    // operator[] inserts an empty slot the first time a handle is seen; later lookups return the
    // same object.
    auto& slot = map[handle];
    if (!slot) {
        slot = std::make_unique<Object>();
    }
    // This runs on every lookup, so the wrapper is always marked borrowed: its DeleteObject and
    // its destructor never free the handle.
    slot->set_borrowed(handle);
    return slot.get();
}

}  // namespace

CGdiObject::~CGdiObject()
{
    // The handle is freed only when it is owned, that is, neither stock nor borrowed (see
    // DeleteObject).
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // Attach refuses a null handle and an object that already holds one. An attached handle
    // becomes owned and is freed with the object.
    if (hObject == nullptr || m_hObject != nullptr) {
        return FALSE;
    }
    m_hObject = hObject;
    m_borrowed = false;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    m_hObject = nullptr;
    // The flags are cleared with the handle, so the next handle the object takes does not keep the
    // old handle's ownership.
    m_stock = false;
    m_borrowed = false;
    return handle;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr) {
        return FALSE;
    }
    // Ownership is read before Detach, because Detach clears both flags.
    const bool owned = !m_stock && !m_borrowed;
    HGDIOBJ handle = Detach();
    // Stock and borrowed handles count as deleted: TRUE comes back without the GDI call.
    return owned ? ::DeleteObject(handle) : TRUE;
}

BOOL CGdiObject::CreateStockObject(int nIndex)
{
    if (m_hObject != nullptr) {
        return FALSE;
    }
    m_hObject = ::GetStockObject(nIndex);
    m_stock = true;
    return m_hObject != nullptr;
}

void CGdiObject::set_borrowed(HGDIOBJ handle)
{
    m_hObject = handle;
    m_borrowed = true;
    m_stock = false;
}

CPalette* CPalette::FromHandle(HPALETTE hPalette)
{
    return temporary_for<CPalette>(reinterpret_cast<HGDIOBJ>(hPalette));
}

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette)
{
    if (m_hObject != nullptr) {
        return FALSE;
    }
    // Attach refuses a null handle, so a failed ::CreatePalette gives FALSE and leaves the object
    // empty.
    return Attach(reinterpret_cast<HGDIOBJ>(::CreatePalette(lpLogPalette)));
}

UINT CPalette::GetEntryCount()
{
    // With a count of zero and no array, ::GetPaletteEntries returns the number of entries in the
    // palette.
    return ::GetPaletteEntries(*this, 0, 0, nullptr);
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const
{
    return ::GetPaletteEntries(*this, nStartIndex, nNumEntries, lpPaletteColors);
}

CBrush::CBrush(COLORREF crColor)
{
    if (!CreateSolidBrush(crColor)) {
        // Unlike CreateSolidBrush, the constructor reports a failure by throwing std::bad_alloc.
        throw std::bad_alloc();
    }
}

CBrush* CBrush::FromHandle(HBRUSH hBrush)
{
    return temporary_for<CBrush>(reinterpret_cast<HGDIOBJ>(hBrush));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    if (m_hObject != nullptr) {
        return FALSE;
    }
    return Attach(reinterpret_cast<HGDIOBJ>(::CreateSolidBrush(crColor)));
}

CDC::~CDC()
{
    // Only a DC that came through Attach or CreateCompatibleDC is deleted. FromHandle wrappers
    // leave their DC alone.
    if (m_owned) {
        DeleteDC();
    }
}

CDC* CDC::FromHandle(HDC hDC)
{
    if (hDC == nullptr) {
        return nullptr;
    }
    // DC wrappers have their own per-thread map, built the same way as temporary_for.
    thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> map;
    auto& slot = map[hDC];
    if (!slot) {
        slot = std::make_unique<CDC>();
    }
    // Both handles are reset and ownership is cleared on every lookup, so a wrapper that is reused
    // for a recycled handle never deletes it.
    slot->m_hDC = hDC;
    slot->m_hAttribDC = hDC;
    slot->m_owned = false;
    return slot.get();
}

BOOL CDC::Attach(HDC hDC)
{
    if (hDC == nullptr || m_hDC != nullptr) {
        return FALSE;
    }
    m_hDC = hDC;
    m_hAttribDC = hDC;
    m_owned = true;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC handle = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    m_owned = false;
    return handle;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    if (m_hDC != nullptr) {
        return FALSE;
    }
    // A null pDC passes a null DC, which makes a memory DC compatible with the screen.
    return Attach(::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr));
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == nullptr) {
        return FALSE;
    }
    const bool owned = m_owned;
    HDC handle = Detach();
    return owned ? ::DeleteDC(handle) : TRUE;
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground)
{
    HPALETTE previous =
        ::SelectPalette(m_hDC, pPalette != nullptr ? static_cast<HPALETTE>(*pPalette) : nullptr, bForceBackground);
    // The previous palette comes back as a borrowed per-thread wrapper, or null when there was
    // none.
    return CPalette::FromHandle(previous);
}

UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    HGDIOBJ previous = ::SelectObject(m_hDC, pBrush != nullptr ? pBrush->m_hObject : nullptr);
    // The previous selected object is wrapped as a brush, borrowed and never freed by the wrapper.
    return CBrush::FromHandle(reinterpret_cast<HBRUSH>(previous));
}

int CDC::GetDeviceCaps(int nIndex) const
{
    // Queries go to m_hAttribDC and drawing goes to m_hDC. Attach and FromHandle both set them to
    // the same handle.
    return ::GetDeviceCaps(m_hAttribDC, nIndex);
}

COLORREF CDC::SetTextColor(COLORREF crColor)
{
    return ::SetTextColor(m_hDC, crColor);
}
COLORREF CDC::SetBkColor(COLORREF crColor)
{
    return ::SetBkColor(m_hDC, crColor);
}
int CDC::SetBkMode(int nBkMode)
{
    return ::SetBkMode(m_hDC, nBkMode);
}
COLORREF CDC::GetTextColor() const
{
    return ::GetTextColor(m_hAttribDC);
}
COLORREF CDC::GetBkColor() const
{
    return ::GetBkColor(m_hAttribDC);
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT lpDxWidths)
{
    return ::ExtTextOutW(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths)
{
    return ExtTextOut(x, y, nOptions, lpRect, str.GetString(), static_cast<UINT>(str.GetLength()), lpDxWidths);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount)
{
    return ::TextOutW(m_hDC, x, y, lpszString, nCount);
}

BOOL CDC::TextOut(int x, int y, const CString& str)
{
    return TextOut(x, y, str.GetString(), str.GetLength());
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(m_hAttribDC, lpszString, nCount, &size);
    return CSize(size);
}

CSize CDC::GetTextExtent(const CString& str) const
{
    return GetTextExtent(str.GetString(), str.GetLength());
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush)
{
    ::FillRect(m_hDC, lpRect, pBrush != nullptr ? static_cast<HBRUSH>(*pBrush) : nullptr);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    // As the framework does: an opaque text output of nothing in the colour.
    const COLORREF previous = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, previous);
}

void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush)
{
    ::FrameRect(m_hDC, lpRect, pBrush != nullptr ? static_cast<HBRUSH>(*pBrush) : nullptr);
}

void CDC::DrawFocusRect(LPCRECT lpRect)
{
    ::DrawFocusRect(m_hDC, lpRect);
}

CDC* CWnd::GetDC()
{
    // The wrapper does not own the DC, so the DC has to be given back through ReleaseDC. The
    // pointer lasts only until the outermost dispatch clears temporaries or the thread ends.
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    // A null pDC releases nothing and gives 0.
    return pDC != nullptr ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0;
}
