// KT_String: the host's wide string, the text type that host interfaces take and return.
// {virtual table, text pointer, cached length (-1 = not measured yet)}. The text lives on
// the host heap and is always zero-terminated; an empty string has no text block.
#pragma once

#include <cstddef>

#include "win32/types.h"

class KV_API KT_String {
public:
    KT_String() noexcept;
    // Copies `text` (null gives an empty string). Throws std::bad_alloc when the host heap
    // has no room for the copy.
    KT_String(const WCHAR* text);
    KT_String(const KT_String& other);
    KT_String& operator=(const KT_String& other);
    KT_String& operator=(const WCHAR* text);
    virtual ~KT_String();

    // Objects of this class live on the host heap, like every host object.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    // Replaces the text with a copy of `text` (null: empty). False when the copy cannot be
    // allocated; the string keeps its old text then.
    bool copy(const WCHAR* text) noexcept;
    void empty() noexcept;
    // Replaces the text with printf-style formatted text (the Win32 subset's wide rules:
    // %s is wide text, %hs 8-bit UTF-8 text). False when the result cannot be allocated.
    bool Format(const WCHAR* format, ...);

    // The text; never null (an empty string answers "").
    const WCHAR* get_text() const noexcept;
    // Length in characters, measured once and cached.
    int get_length() const noexcept;
    bool is_empty() const noexcept;

    // Compares character by character, case counting: <0, 0, >0. Null compares as "".
    int compare(const WCHAR* text) const noexcept;
    bool operator==(const WCHAR* text) const noexcept { return compare(text) == 0; }
    bool operator==(const KT_String& other) const noexcept { return compare(other.get_text()) == 0; }

private:
    WCHAR* m_text;
    mutable int m_length;
};
