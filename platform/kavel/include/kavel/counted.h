// Counted host data: objects shared between host objects (palette data, clip contour sets)
// that carry their reference count inside themselves. The count is changed only with
// interlocked (atomic) increments and decrements, because the host shares these objects
// between its own objects and threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "kavel/object.h"

class KV_API KT_Counted : public KT_Object {
public:
    KT_Counted() noexcept : m_ref_count(0) {}
    // A copy is a new object: it starts with no holders.
    KT_Counted(const KT_Counted& other) noexcept : KT_Object(other), m_ref_count(0) {}
    KT_Counted& operator=(const KT_Counted& other) noexcept
    {
        KT_Object::operator=(other);
        return *this;
    }
    ~KT_Counted() override;

    // Interlocked increment and decrement; both answer the new count.
    LONG increment_count() noexcept { return m_ref_count.fetch_add(1, std::memory_order_acq_rel) + 1; }
    LONG decrement_count() noexcept { return m_ref_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    LONG get_count() const noexcept { return m_ref_count.load(std::memory_order_acquire); }

private:
    std::atomic<LONG> m_ref_count;
};

static_assert(sizeof(std::atomic<LONG>) == sizeof(LONG), "the count is one 32-bit word");
static_assert(std::atomic<LONG>::is_always_lock_free, "the count is changed with interlocked operations");

// A holder of counted data: one pointer. Holding adds one to the object's count; release
// takes it away again and deletes the object (through its virtual destructor) when it was
// the last holder.
template <class T>
class KT_Counted_Ref {
public:
    KT_Counted_Ref() noexcept : m_ptr(nullptr) {}
    explicit KT_Counted_Ref(T* object) noexcept : m_ptr(object)
    {
        if (m_ptr)
            m_ptr->increment_count();
    }
    KT_Counted_Ref(const KT_Counted_Ref& other) noexcept : KT_Counted_Ref(other.m_ptr) {}
    KT_Counted_Ref& operator=(const KT_Counted_Ref& other) noexcept
    {
        assign(other.m_ptr);
        return *this;
    }
    ~KT_Counted_Ref() { release(); }

    // Gives up this holder's reference; the holder is null afterwards in every case.
    void release() noexcept
    {
        T* object = m_ptr;
        m_ptr = nullptr;
        if (object && object->decrement_count() == 0)
            delete object;
    }

    // Holds `object` (adding a reference) in place of the held one. Safe when both are the same.
    void assign(T* object) noexcept
    {
        if (object)
            object->increment_count();
        release();
        m_ptr = object;
    }

    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

private:
    T* m_ptr;
};
