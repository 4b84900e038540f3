// The host's exceptions: KT_Exception and the two classes that are thrown, KT_Error (a failed
// operation, severity 2) and KT_Severe_Error (a fatal one, severity 4).
//
// The object is shared with the host, so its layout is the host's: on the 32-bit ABI it is
// 692 bytes (offsets below, checked at compile time). An exception names the module whose
// string table holds its message, the message id, a location, a detail, the revision text
// of the throwing source file and a trace of labels added by catch sites. Location, revision
// and trace entries are pointers to static text and are never copied; the detail is copied
// (at most 259 characters). The location is also kept as an ANSI copy that the exception
// owns.
//
// Constructors, copying, init, push_trace and severity are inline here and compiled into the
// throwing module; the destructor and what() belong to plotcfg12. Throw by value; catch as
// KT_Error / KT_Severe_Error, KT_Exception, std::exception or KT_Object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>

#include "kavel/object.h"
#include "win32/text.h"
#include "win32/types.h"

// std::exception as the host lays it out: the virtual table and two words, the text that
// what() answers and whether the exception owns it. Copies never take the text over.
class KV_API KT_Standard_Exception : public std::exception {
public:
    KT_Standard_Exception() noexcept : m_what_text(nullptr), m_what_owned(0) {}
    KT_Standard_Exception(const KT_Standard_Exception&) noexcept
        : std::exception(), m_what_text(nullptr), m_what_owned(0)
    {
    }
    KT_Standard_Exception& operator=(const KT_Standard_Exception&) = delete;

protected:
    mutable char* m_what_text;
    mutable std::intptr_t m_what_owned;
};

class KV_API KT_Exception : public KT_Standard_Exception, public KT_Object {
public:
    static constexpr int detail_size = 260;  // characters, with the terminating zero
    static constexpr int trace_size = 32;

    KT_Exception(HINSTANCE module, int message_id, const WCHAR* location, const WCHAR* detail,
                 const WCHAR* revision) noexcept
        : KT_Standard_Exception(), KT_Object(), m_location_copy(nullptr)
    {
        clear_fields();
        init(module, message_id, location, detail, revision);
    }

    // A new exception with the other's module, message, location, detail, revision and trace;
    // it makes its own location copy.
    KT_Exception(const KT_Exception& other) noexcept : KT_Standard_Exception(), KT_Object(), m_location_copy(nullptr)
    {
        clear_fields();
        init(other.m_module, other.m_message_id, other.m_location, other.m_detail, other.m_revision);
        copy_trace(other);
    }

    // A member-wise copy would share the owned location copy; exceptions are only copied
    // by construction.
    KT_Exception& operator=(const KT_Exception&) = delete;

    // The host's: frees the location copy (and the text of what()).
    ~KT_Exception() override;

    // The host's: "<message text>: <detail> [<location>]" in UTF-8, the message text loaded
    // from the string table of the named module.
    const char* what() const noexcept override;

    virtual int severity() const noexcept { return 2; }

    void init(HINSTANCE module, int message_id, const WCHAR* location, const WCHAR* detail,
              const WCHAR* revision) noexcept
    {
        m_module = module;
        m_message_id = message_id;
        m_location = location;
        if (m_location_copy) {
            delete[] m_location_copy;
            m_location_copy = nullptr;
        }
        if (location)
            m_location_copy = ansi_copy(location);
        m_revision = revision;
        m_trace_count = 0;
        copy_detail(detail);
        forget_what_text();
    }

    // Adds a static label to the trace; labels after the 32nd are dropped.
    void push_trace(const WCHAR* label) noexcept
    {
        if (m_trace_count >= 0 && m_trace_count < trace_size)
            m_trace[m_trace_count++] = label;
    }

    HINSTANCE get_module() const noexcept { return m_module; }
    int get_message_id() const noexcept { return m_message_id; }
    const WCHAR* get_location() const noexcept { return m_location; }
    const char* get_location_copy() const noexcept { return m_location_copy; }
    const WCHAR* get_detail() const noexcept { return m_detail; }
    const WCHAR* get_revision() const noexcept { return m_revision; }
    int get_trace_count() const noexcept { return m_trace_count; }
    const WCHAR* get_trace(int i) const noexcept { return i >= 0 && i < m_trace_count ? m_trace[i] : nullptr; }

private:
    friend struct KT_Exception_Layout;

    void clear_fields() noexcept
    {
        m_module = nullptr;
        m_message_id = 0;
        m_trace_count = 0;
        m_location = nullptr;
        m_detail[0] = 0;
        m_revision = nullptr;
        for (const WCHAR*& label : m_trace)
            label = nullptr;
    }

    void copy_trace(const KT_Exception& other) noexcept
    {
        const int count =
            other.m_trace_count < 0 ? 0 : (other.m_trace_count > trace_size ? trace_size : other.m_trace_count);
        for (int i = 0; i < count; ++i)
            m_trace[i] = other.m_trace[i];
        m_trace_count = count;
    }

    void copy_detail(const WCHAR* detail) noexcept
    {
        int n = 0;
        if (detail)
            for (; n < detail_size - 1 && detail[n]; ++n)
                m_detail[n] = detail[n];
        m_detail[n] = 0;
        m_detail[detail_size - 1] = 0;
    }

    // The location in the ANSI code page, in a block of L * 2 + 1 bytes; null when it cannot
    // be allocated (the exception is still thrown, just without the copy).
    static char* ansi_copy(const WCHAR* location) noexcept
    {
        std::size_t length = 0;
        while (location[length])
            ++length;
        if (length > 0x3ffffff0)
            return nullptr;
        const int size = static_cast<int>(length * 2 + 1);
        char* copy = new (std::nothrow) char[static_cast<std::size_t>(size)];
        if (copy && WideCharToMultiByte(CP_ACP, 0, location, -1, copy, size, nullptr, nullptr) == 0)
            copy[0] = 0;
        return copy;
    }

    void forget_what_text() noexcept
    {
        if (m_what_owned)
            delete[] m_what_text;
        m_what_text = nullptr;
        m_what_owned = 0;
    }

    HINSTANCE m_module;
    std::int32_t m_message_id;
    std::int32_t m_trace_count;
    const WCHAR* m_location;
    char* m_location_copy;
    WCHAR m_detail[detail_size];
    const WCHAR* m_revision;
    const WCHAR* m_trace[trace_size];
};

class KV_API KT_Error : public KT_Exception {
public:
    KT_Error(HINSTANCE module, int message_id, const WCHAR* location, const WCHAR* detail,
             const WCHAR* revision) noexcept
        : KT_Exception(module, message_id, location, detail, revision)
    {
    }
    KT_Error(const KT_Error& other) noexcept : KT_Exception(other) {}
    ~KT_Error() override = default;
    int severity() const noexcept override { return 2; }
};

class KV_API KT_Severe_Error : public KT_Exception {
public:
    KT_Severe_Error(HINSTANCE module, int message_id, const WCHAR* location, const WCHAR* detail,
                    const WCHAR* revision) noexcept
        : KT_Exception(module, message_id, location, detail, revision)
    {
    }
    KT_Severe_Error(const KT_Severe_Error& other) noexcept : KT_Exception(other) {}
    ~KT_Severe_Error() override = default;
    int severity() const noexcept override { return 4; }
};

// Offsets of the shared layout, for the compile-time checks below and tests/layout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct KT_Exception_Layout {
    static constexpr std::size_t size = sizeof(KT_Exception);
    static constexpr std::size_t what_text = offsetof(KT_Exception, m_what_text);
    static constexpr std::size_t what_owned = offsetof(KT_Exception, m_what_owned);
    static constexpr std::size_t object_word = offsetof(KT_Exception, m_object_word);
    static constexpr std::size_t module = offsetof(KT_Exception, m_module);
    static constexpr std::size_t message_id = offsetof(KT_Exception, m_message_id);
    static constexpr std::size_t trace_count = offsetof(KT_Exception, m_trace_count);
    static constexpr std::size_t location = offsetof(KT_Exception, m_location);
    static constexpr std::size_t location_copy = offsetof(KT_Exception, m_location_copy);
    static constexpr std::size_t detail = offsetof(KT_Exception, m_detail);
    static constexpr std::size_t revision = offsetof(KT_Exception, m_revision);
    static constexpr std::size_t trace = offsetof(KT_Exception, m_trace);
};
#pragma GCC diagnostic pop

static_assert(sizeof(KT_Error) == sizeof(KT_Exception) && sizeof(KT_Severe_Error) == sizeof(KT_Exception),
              "the thrown classes add no data");
static_assert(sizeof(WCHAR) == 2, "the detail holds 16-bit characters");

// The host's 32-bit layout (standard exception base 0..11, KT_Object base 12..19, then the
// exception's own fields; 692 bytes in all) is checked by the -m32 layout check
// (tests/layout/exception_layout.cpp).
#if __SIZEOF_POINTER__ == 8
// The same field order with pointer-sized pointers: standard exception base 0..23, KT_Object
// base 24..35, then the exception's fields from 40.
static_assert(KT_Exception_Layout::what_text == 8 && KT_Exception_Layout::what_owned == 16);
static_assert(KT_Exception_Layout::object_word == 32, "KT_Object base at 24");
static_assert(KT_Exception_Layout::module == 40);
static_assert(KT_Exception_Layout::message_id == 48);
static_assert(KT_Exception_Layout::trace_count == 52);
static_assert(KT_Exception_Layout::location == 56);
static_assert(KT_Exception_Layout::location_copy == 64);
static_assert(KT_Exception_Layout::detail == 72);
static_assert(KT_Exception_Layout::revision == 592);
static_assert(KT_Exception_Layout::trace == 600);
static_assert(KT_Exception_Layout::size == 856);
#endif
