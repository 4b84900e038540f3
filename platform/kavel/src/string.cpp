// KT_String: wide text on the host heap.
#include "kavel/string.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "kavel/object.h"
#include "win32/text.h"

namespace {

// Counts code units up to the terminator; a null pointer counts as 0.
std::size_t measure(const WCHAR* text) noexcept
{
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

// Returned in place of a null block, so get_text never yields null.
const WCHAR k_empty[1] = {0};

}  // namespace

KT_String::KT_String() noexcept : m_text(nullptr), m_length(0) {}

KT_String::KT_String(const WCHAR* text) : KT_String()
{
    // copy fails on both an allocation failure and a length above the cap; the constructor turns
    // either into bad_alloc.
    if (!copy(text))
        throw std::bad_alloc();
}

KT_String::KT_String(const KT_String& other) : KT_String(other.m_text) {}

KT_String& KT_String::operator=(const KT_String& other)
{
    // Self-assignment is skipped, leaving the block untouched.
    if (this != &other && !copy(other.m_text))
        throw std::bad_alloc();
    return *this;
}

KT_String& KT_String::operator=(const WCHAR* text)
{
    if (!copy(text))
        throw std::bad_alloc();
    return *this;
}

KT_String::~KT_String()
{
    KT_Host_Allocator::free(m_text);
}

// noexcept, so a failed host allocation makes new yield null instead of throwing.
void* KT_String::operator new(std::size_t size) noexcept
{
    return KT_Host_Allocator::allocate(size);
}

void KT_String::operator delete(void* block) noexcept
{
    KT_Host_Allocator::free(block);
}

bool KT_String::copy(const WCHAR* text) noexcept
{
    const std::size_t n = measure(text);
    // Null or empty text frees the block and allocates nothing.
    if (n == 0) {
        empty();
        return true;
    }
    // The cap keeps the length representable as the int that get_length returns.
    if (n > 0x3fffffff)
        return false;
    // `text` may point into this string's own block: copy before freeing it.
    auto* block = static_cast<WCHAR*>(KT_Host_Allocator::allocate((n + 1) * sizeof(WCHAR)));
    if (!block)
        return false;
    std::memcpy(block, text, n * sizeof(WCHAR));
    block[n] = 0;
    KT_Host_Allocator::free(m_text);
    m_text = block;
    // -1 marks the length as unknown; get_length measures it on its first call and caches it.
    m_length = -1;
    return true;
}

bool KT_String::Format(const WCHAR* format, ...)
{
    if (!format)
        return copy(nullptr);
    va_list args;
    va_start(args, format);
    std::u16string text;
    try {
        text = kvwin::vformat(format, args);
    } catch (...) {
        // va_end runs on the throwing path too before the exception is passed on.
        va_end(args);
        throw;
    }
    va_end(args);
    return copy(text.c_str());
}

void KT_String::empty() noexcept
{
    KT_Host_Allocator::free(m_text);
    m_text = nullptr;
    m_length = 0;
}

const WCHAR* KT_String::get_text() const noexcept
{
    return m_text ? m_text : k_empty;
}

int KT_String::get_length() const noexcept
{
    // The length is measured once, then served from m_length until the next copy.
    if (m_length < 0)
        m_length = static_cast<int>(measure(m_text));
    return m_length;
}

bool KT_String::is_empty() const noexcept
{
    return get_length() == 0;
}

int KT_String::compare(const WCHAR* text) const noexcept
{
    const WCHAR* a = get_text();
    const WCHAR* b = text ? text : k_empty;
    // Code units are compared one by one until the first difference or the end of a; a null
    // argument compares as empty.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    if (*a == *b)
        return 0;
    return *a < *b ? -1 : 1;
}
