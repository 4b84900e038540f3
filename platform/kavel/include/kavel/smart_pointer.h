// Host references, compiled into every module that uses them.
//
// KT_Smart_Pointer<T> holds one pointer; the number of references to the object is kept in
// the process's smart-pointer pool (SPMP(), plotcfg12), so that the host and every plug-in
// agree on it. Host interfaces take these references by value: the caller adds a reference
// for the copy and the callee releases it when it returns.
//
// KT_Owning_Pointer<T> holds a new object during the steps that may throw before the object
// has an owner, and frees it when an exception passes.
#pragma once

#include <type_traits>

#include "kavel/spmem_pool.h"

template <class T>
class KT_Smart_Pointer {
public:
    KT_Smart_Pointer() noexcept : m_ptr(nullptr) {}
    KT_Smart_Pointer(T* object) : m_ptr(object) { add(m_ptr); }
    KT_Smart_Pointer(const KT_Smart_Pointer& other) : m_ptr(other.m_ptr) { add(m_ptr); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    KT_Smart_Pointer(const KT_Smart_Pointer<U>& other) : m_ptr(other.get())
    {
        add(m_ptr);
    }
    ~KT_Smart_Pointer() { drop(); }

    // Adds the new reference before the old one goes, so assigning a reference to itself (or
    // to another reference to the same object) never deletes the object.
    KT_Smart_Pointer& operator=(const KT_Smart_Pointer& other) { return assign(other.m_ptr); }
    KT_Smart_Pointer& operator=(T* object) { return assign(object); }

    // Gives the reference back to the pool without ever deleting the object, and holds null.
    // For objects that belong to the host and were wrapped only for the length of a call.
    void release()
    {
        if (m_ptr)
            SPMP()->release_reference(key(m_ptr));
        m_ptr = nullptr;
    }

    bool operator==(const T* object) const noexcept { return m_ptr == object; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    T* get() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

private:
    // The pool counts whole objects: a reference through a base class counts for the same
    // object as one through the complete class.
    static const void* key(const T* object) noexcept
    {
        if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<const void*>(object);
        else
            return object;
    }

    static void add(const T* object)
    {
        if (object)
            SPMP()->add_reference(key(object));
    }

    void drop()
    {
        T* object = m_ptr;
        if (!object)
            return;
        m_ptr = nullptr;
        if (SPMP()->release_reference(key(object)) == 0)
            delete object;
    }

    KT_Smart_Pointer& assign(T* object)
    {
        add(object);
        drop();
        m_ptr = object;
        return *this;
    }

    T* m_ptr;
};

// {pointer or null, owns flag}. T may be an array type (U[]): the object is then freed as an
// array.
template <class T>
class KT_Owning_Pointer {
public:
    using element_type = std::remove_extent_t<T>;

    explicit KT_Owning_Pointer(element_type* object = nullptr, bool owns = true) noexcept
        : m_ptr(object), m_owns(owns && object != nullptr)
    {
    }
    KT_Owning_Pointer(const KT_Owning_Pointer&) = delete;
    KT_Owning_Pointer& operator=(const KT_Owning_Pointer&) = delete;
    ~KT_Owning_Pointer() { reset(); }

    // Frees the object when it is owned; the holder is empty afterwards.
    void reset() noexcept
    {
        element_type* object = m_ptr;
        const bool owns = m_owns;
        m_ptr = nullptr;
        m_owns = false;
        if (!owns || !object)
            return;
        if constexpr (std::is_array_v<T>)
            delete[] object;
        else
            delete object;
    }

    // Before a call that takes ownership: the holder lets go and frees nothing afterwards.
    element_type* hand_over() noexcept
    {
        element_type* object = m_ptr;
        m_ptr = nullptr;
        m_owns = false;
        return object;
    }

    element_type* get() const noexcept { return m_ptr; }
    element_type* operator->() const noexcept { return m_ptr; }
    bool owns() const noexcept { return m_owns; }
    bool operator==(const element_type* object) const noexcept { return m_ptr == object; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

private:
    element_type* m_ptr;
    bool m_owns;
};
