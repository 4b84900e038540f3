// CString: the framework's wide string with value semantics.
//
// Lengths and positions are counted in UTF-16 code units as the framework counts characters.
// A null text constructs an empty string; MAKEINTRESOURCEW(id) in place of a text loads string
// id from the current resource module.
#pragma once

#include <cstdarg>
#include <string>

#include <windows.h>

class KV_API CStringW {
public:
    CStringW() = default;
    CStringW(LPCWSTR psz);  // NOLINT: implicit, as the framework's
    CStringW(LPCWSTR pch, int nLength);
    CStringW(WCHAR ch, int nRepeat = 1);
    CStringW(const std::u16string& s) : m_text(s) {}  // NOLINT

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    operator LPCWSTR() const { return m_text.c_str(); }  // NOLINT
    LPCWSTR GetString() const { return m_text.c_str(); }
    const std::u16string& str() const { return m_text; }

    // Out-of-range positions answer 0 and are ignored by SetAt.
    WCHAR GetAt(int nIndex) const;
    void SetAt(int nIndex, WCHAR ch);

    CStringW& operator=(LPCWSTR psz);
    CStringW& operator+=(const CStringW& s);
    CStringW& operator+=(LPCWSTR psz);
    CStringW& operator+=(WCHAR ch);

    int Compare(LPCWSTR psz) const;
    int CompareNoCase(LPCWSTR psz) const;

    // Pieces; counts and positions are clamped to the string as the framework clamps them.
    CStringW Left(int nCount) const;
    CStringW Right(int nCount) const;
    CStringW Mid(int iFirst) const;
    CStringW Mid(int iFirst, int nCount) const;

    // Position of the first occurrence at or after iStart, or -1.
    int Find(WCHAR ch, int iStart = 0) const;
    int Find(LPCWSTR pszSub, int iStart = 0) const;
    int ReverseFind(WCHAR ch) const;

    CStringW& MakeUpper();
    CStringW& MakeLower();
    CStringW& Trim();
    CStringW& TrimLeft();
    CStringW& TrimRight();

    // Writable buffer of at least nMinBufferLength characters plus a terminator. After writing,
    // ReleaseBuffer(-1) takes the length up to the first terminator, ReleaseBuffer(n) sets it.
    LPWSTR GetBuffer(int nMinBufferLength);
    LPWSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);

    // Loads string nID from the current resource module; FALSE (and the string unchanged) when
    // there is none.
    BOOL LoadString(UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);

    // printf-style formatting with the platform's wide formatting (%s takes a wide text).
    void Format(LPCWSTR pszFormat, ...);
    void FormatV(LPCWSTR pszFormat, va_list args);

private:
    std::u16string m_text;
};

using CString = CStringW;

KV_API CStringW operator+(const CStringW& a, const CStringW& b);
KV_API CStringW operator+(const CStringW& a, LPCWSTR b);
KV_API CStringW operator+(LPCWSTR a, const CStringW& b);
KV_API CStringW operator+(const CStringW& a, WCHAR b);
KV_API bool operator==(const CStringW& a, const CStringW& b);
KV_API bool operator==(const CStringW& a, LPCWSTR b);
KV_API bool operator<(const CStringW& a, const CStringW& b);
