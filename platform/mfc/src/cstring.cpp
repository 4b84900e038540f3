// CString.
#include "mfc/cstring.h"

#include <algorithm>

#include "mfc/module_state.h"

namespace {

// Counts code units up to the terminating zero; psz must not be null.
std::size_t text_length(LPCWSTR psz)
{
    std::size_t n = 0;
    while (psz[n] != 0) {
        ++n;
    }
    return n;
}

// Shifts a-z, and 0xE0 through 0xFE except 0xF7, down by 0x20: 0xE9 becomes 0xC9, while 0xFF and
// every unit above it stay unchanged.
WCHAR to_upper(WCHAR c)
{
    // Latin-1 letters fold as the platform's wide-character case mapping does.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
        return static_cast<WCHAR>(c - 0x20);
    }
    return c;
}

// The mirror of to_upper: A-Z, and 0xC0 through 0xDE except 0xD7, move up by 0x20.
WCHAR to_lower(WCHAR c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<WCHAR>(c + 0x20);
    }
    return c;
}

// Space and the control characters 0x09 through 0x0D are the blanks the Trim methods remove.
bool is_space(WCHAR c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

// Reduces a comparison result to exactly -1, 0 or 1.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

CStringW::CStringW(LPCWSTR psz)
{
    if (psz == nullptr) {
        return;
    }
    // A pointer value small enough to be a resource ID is loaded as that string resource instead
    // of being read; a failed load leaves the string empty.
    if (IS_INTRESOURCE(psz)) {
        LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
        return;
    }
    m_text.assign(psz, text_length(psz));
}

// Takes exactly nLength units without looking for a terminator, so embedded zeros are kept; a null
// pointer or a non-positive length gives an empty string.
CStringW::CStringW(LPCWSTR pch, int nLength)
{
    if (pch != nullptr && nLength > 0) {
        m_text.assign(pch, static_cast<std::size_t>(nLength));
    }
}

CStringW::CStringW(WCHAR ch, int nRepeat)
{
    if (nRepeat > 0) {
        m_text.assign(static_cast<std::size_t>(nRepeat), ch);
    }
}

WCHAR CStringW::GetAt(int nIndex) const
{
    // Out-of-range reads return 0 instead of failing, and SetAt likewise ignores out-of-range
    // writes.
    if (nIndex < 0 || nIndex >= GetLength()) {
        return 0;
    }
    return m_text[static_cast<std::size_t>(nIndex)];
}

void CStringW::SetAt(int nIndex, WCHAR ch)
{
    if (nIndex >= 0 && nIndex < GetLength()) {
        m_text[static_cast<std::size_t>(nIndex)] = ch;
    }
}

// Goes through the constructor, so a null pointer empties the string and a resource ID loads it.
CStringW& CStringW::operator=(LPCWSTR psz)
{
    *this = CStringW(psz);
    return *this;
}

CStringW& CStringW::operator+=(const CStringW& s)
{
    m_text += s.m_text;
    return *this;
}

CStringW& CStringW::operator+=(LPCWSTR psz)
{
    if (psz != nullptr) {
        m_text.append(psz, text_length(psz));
    }
    return *this;
}

CStringW& CStringW::operator+=(WCHAR ch)
{
    m_text += ch;
    return *this;
}

int CStringW::Compare(LPCWSTR psz) const
{
    // A null argument compares as the empty string; the order is by code unit value.
    std::u16string_view other = psz != nullptr ? std::u16string_view(psz) : std::u16string_view();
    return sign(std::u16string_view(m_text).compare(other));
}

// Compares code units after to_lower; when one string is a prefix of the other the shorter sorts
// first, so "abc" against "ABCD" gives -1.
int CStringW::CompareNoCase(LPCWSTR psz) const
{
    std::u16string_view other = psz != nullptr ? std::u16string_view(psz) : std::u16string_view();
    std::size_t n = std::min(m_text.size(), other.size());
    for (std::size_t i = 0; i < n; ++i) {
        WCHAR a = to_lower(m_text[i]);
        WCHAR b = to_lower(other[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return m_text.size() == other.size() ? 0 : (m_text.size() < other.size() ? -1 : 1);
}

CStringW CStringW::Left(int nCount) const
{
    nCount = std::clamp(nCount, 0, GetLength());
    return CStringW(m_text.substr(0, static_cast<std::size_t>(nCount)));
}

CStringW CStringW::Right(int nCount) const
{
    // The count is clamped to [0, length]: on "abc", Right(10) gives "abc" and Right(-1) gives "".
    nCount = std::clamp(nCount, 0, GetLength());
    return CStringW(m_text.substr(static_cast<std::size_t>(GetLength() - nCount)));
}

CStringW CStringW::Mid(int iFirst) const
{
    return Mid(iFirst, GetLength());
}

CStringW CStringW::Mid(int iFirst, int nCount) const
{
    iFirst = std::clamp(iFirst, 0, GetLength());
    // After iFirst is clamped, nCount is cut to what remains: Mid(3, 10) on "hello" gives "lo".
    nCount = std::clamp(nCount, 0, GetLength() - iFirst);
    return CStringW(m_text.substr(static_cast<std::size_t>(iFirst), static_cast<std::size_t>(nCount)));
}

int CStringW::Find(WCHAR ch, int iStart) const
{
    // A start at or past the end finds nothing, unlike the substring Find below, which accepts a
    // start equal to the length, so an empty substring is found there.
    if (iStart < 0 || iStart >= GetLength()) {
        return -1;
    }
    std::size_t pos = m_text.find(ch, static_cast<std::size_t>(iStart));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CStringW::Find(LPCWSTR pszSub, int iStart) const
{
    if (pszSub == nullptr || iStart < 0 || iStart > GetLength()) {
        return -1;
    }
    std::size_t pos = m_text.find(pszSub, static_cast<std::size_t>(iStart));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CStringW::ReverseFind(WCHAR ch) const
{
    std::size_t pos = m_text.rfind(ch);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CStringW& CStringW::MakeUpper()
{
    for (WCHAR& c : m_text) {
        c = to_upper(c);
    }
    return *this;
}

CStringW& CStringW::MakeLower()
{
    for (WCHAR& c : m_text) {
        c = to_lower(c);
    }
    return *this;
}

CStringW& CStringW::Trim()
{
    return TrimRight().TrimLeft();
}

CStringW& CStringW::TrimLeft()
{
    std::size_t i = 0;
    while (i < m_text.size() && is_space(m_text[i])) {
        ++i;
    }
    m_text.erase(0, i);
    return *this;
}

CStringW& CStringW::TrimRight()
{
    while (!m_text.empty() && is_space(m_text.back())) {
        m_text.pop_back();
    }
    return *this;
}

// The buffer never shrinks: a request below the current length returns the whole text.
LPWSTR CStringW::GetBuffer(int nMinBufferLength)
{
    // The characters up to the requested size belong to the string until ReleaseBuffer says how
    // many are meant; the terminator after them stays writable with a zero.
    m_text.resize(static_cast<std::size_t>(std::max(nMinBufferLength, GetLength())), u'\0');
    return m_text.data();
}

LPWSTR CStringW::GetBufferSetLength(int nLength)
{
    // A negative length is treated as 0.
    m_text.resize(static_cast<std::size_t>(std::max(nLength, 0)), u'\0');
    return m_text.data();
}

void CStringW::ReleaseBuffer(int nNewLength)
{
    // A negative length cuts at the first zero, so a 260-unit buffer holding "abc" and then zeros
    // becomes length 3; a count larger than the buffer leaves the length as it is.
    if (nNewLength < 0) {
        std::size_t end = m_text.find(u'\0');
        if (end != std::u16string::npos) {
            m_text.resize(end);
        }
        return;
    }
    m_text.resize(std::min(static_cast<std::size_t>(nNewLength), m_text.size()));
}

BOOL CStringW::LoadString(UINT nID)
{
    return LoadString(AfxGetResourceHandle(), nID);
}

BOOL CStringW::LoadString(HINSTANCE hInstance, UINT nID)
{
    const WCHAR* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text, which need
    // not end in a zero, and returns its length, so the text is copied by that length.
    int len = LoadStringW(hInstance, nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (len <= 0 || text == nullptr) {
        return FALSE;
    }
    m_text.assign(text, static_cast<std::size_t>(len));
    return TRUE;
}

void CStringW::Format(LPCWSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CStringW::FormatV(LPCWSTR pszFormat, va_list args)
{
    // A null format leaves the string empty.
    m_text = pszFormat != nullptr ? kvwin::vformat(pszFormat, args) : std::u16string();
}

CStringW operator+(const CStringW& a, const CStringW& b)
{
    CStringW r(a);
    r += b;
    return r;
}

CStringW operator+(const CStringW& a, LPCWSTR b)
{
    CStringW r(a);
    r += b;
    return r;
}

CStringW operator+(LPCWSTR a, const CStringW& b)
{
    CStringW r(a);
    r += b;
    return r;
}

CStringW operator+(const CStringW& a, WCHAR b)
{
    CStringW r(a);
    r += b;
    return r;
}

// Equality and ordering compare code unit values directly, with no case folding.
bool operator==(const CStringW& a, const CStringW& b)
{
    return a.str() == b.str();
}

bool operator==(const CStringW& a, LPCWSTR b)
{
    return a.Compare(b) == 0;
}

bool operator<(const CStringW& a, const CStringW& b)
{
    return a.str() < b.str();
}
