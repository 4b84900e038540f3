// UTF-16 text: the C run-time's wide-string functions for char16_t, code-page conversions
// and printf-style formatting into UTF-16, plus UTF-8 helpers for the POSIX side.
//
// Code pages: CP_ACP (the ANSI code page) is Windows-1252 here, as on an English Windows
// system; 1252 and CP_UTF8 are supported as well. In 1252 the five bytes that the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value
// and back, as Windows maps them. No best-fit mapping is done: a character that 1252 lacks
// becomes the default character ('?' unless one is given).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "win32/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

using errno_t = int;
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
#ifndef _TRUNCATE
#define _TRUNCATE (static_cast<std::size_t>(-1))
#endif

KV_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_count, LPSTR multi, int multi_size,
                               LPCSTR default_char, BOOL* used_default_char);
KV_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR multi, int multi_count, LPWSTR wide, int wide_size);

// Run-time library wide-string functions over char16_t (overloads of the wchar_t ones).
KV_API std::size_t wcslen(const char16_t* s);
KV_API std::size_t wcsnlen(const char16_t* s, std::size_t max);
KV_API int wcscmp(const char16_t* a, const char16_t* b);
KV_API int wcsncmp(const char16_t* a, const char16_t* b, std::size_t count);
// Case-insensitive comparisons in the "C" locale: A-Z compare as a-z.
KV_API int _wcsicmp(const char16_t* a, const char16_t* b);
KV_API int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t count);
KV_API const char16_t* wcschr(const char16_t* s, char16_t c);
KV_API char16_t* wcschr(char16_t* s, char16_t c);
KV_API const char16_t* wcsrchr(const char16_t* s, char16_t c);
KV_API char16_t* wcsrchr(char16_t* s, char16_t c);
KV_API const char16_t* wcsstr(const char16_t* s, const char16_t* find);
KV_API char16_t* wcsstr(char16_t* s, const char16_t* find);

// Secure copies: 0 on success; EINVAL for a null or empty destination (or null source, with
// the destination emptied); ERANGE when the text does not fit (destination emptied);
// wcsncpy_s with count _TRUNCATE copies what fits and answers STRUNCATE.
KV_API errno_t wcscpy_s(char16_t* dest, std::size_t dest_size, const char16_t* src);
KV_API errno_t wcsncpy_s(char16_t* dest, std::size_t dest_size, const char16_t* src, std::size_t count);
KV_API errno_t wcscat_s(char16_t* dest, std::size_t dest_size, const char16_t* src);
KV_API errno_t wcsncat_s(char16_t* dest, std::size_t dest_size, const char16_t* src, std::size_t count);
template <std::size_t N>
errno_t wcscpy_s(char16_t (&dest)[N], const char16_t* src)
{
    return wcscpy_s(dest, N, src);
}
template <std::size_t N>
errno_t wcsncpy_s(char16_t (&dest)[N], const char16_t* src, std::size_t count)
{
    return wcsncpy_s(dest, N, src, count);
}
template <std::size_t N>
errno_t wcscat_s(char16_t (&dest)[N], const char16_t* src)
{
    return wcscat_s(dest, N, src);
}

// printf-style formatting into UTF-16, as Microsoft's wide functions format:
// %s and %c take wide text (char16_t), %hs/%S and %hc/%C take 8-bit text (UTF-8),
// %ls/%lc wide; integers %d %i %u %x %X %o with h, l, ll, I64, z size prefixes; %f %e %g
// %E %G %a; %p; %%; flags - + space # 0; width and precision (also *).
// swprintf_s: the count of characters written without the terminator; when the text does
// not fit, the buffer is emptied and -1 is answered. _snwprintf_s with count _TRUNCATE
// writes what fits and answers -1 when it cut.
KV_API int vswprintf_s(char16_t* buffer, std::size_t size, const char16_t* format, va_list args);
KV_API int swprintf_s(char16_t* buffer, std::size_t size, const char16_t* format, ...);
KV_API int _vsnwprintf_s(char16_t* buffer, std::size_t size, std::size_t count, const char16_t* format, va_list args);
KV_API int _snwprintf_s(char16_t* buffer, std::size_t size, std::size_t count, const char16_t* format, ...);
// Characters the formatted text needs, without the terminator.
KV_API int _vscwprintf(const char16_t* format, va_list args);
KV_API int _scwprintf(const char16_t* format, ...);
template <std::size_t N>
int swprintf_s(char16_t (&buffer)[N], const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vswprintf_s(buffer, N, format, args);
    va_end(args);
    return n;
}

KV_API int _wtoi(const char16_t* s);
KV_API long wcstol(const char16_t* s, char16_t** end, int base);
KV_API unsigned long wcstoul(const char16_t* s, char16_t** end, int base);
KV_API double wcstod(const char16_t* s, char16_t** end);

namespace kvwin {

// UTF-16 <-> UTF-8; unpaired surrogates and invalid bytes become U+FFFD.
KV_API std::string to_utf8(std::u16string_view text);
KV_API std::string to_utf8(const char16_t* text);  // null gives ""
KV_API std::u16string from_utf8(std::string_view text);
// Windows-1252 <-> UTF-16, as WideCharToMultiByte/MultiByteToWideChar do it.
KV_API std::string to_cp1252(std::u16string_view text, char default_char = '?');
KV_API std::u16string from_cp1252(std::string_view text);

// printf-style formatting (rules of swprintf_s above) into a growing string.
KV_API std::u16string vformat(const char16_t* format, va_list args);
KV_API std::u16string format(const char16_t* format, ...);

}  // namespace kvwin
