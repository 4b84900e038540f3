// The host's object model: the host allocator and KT_Object, the base of every object that
// crosses between the host and a plug-in.
//
// Every host object is allocated with KT_Object::operator new and freed with
// KT_Object::operator delete, so that an object made by a plug-in can be deleted by the host
// and the other way round. Both go through KT_Host_Allocator, which keeps a count of live
// blocks and has a fault switch: tests make the n-th allocation from now answer null to walk
// every "allocator answers null" path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/types.h"

class KV_API KT_Host_Allocator {
public:
    // A block of at least `size` bytes, or null when the fault switch fires or memory is out.
    static void* allocate(std::size_t size) noexcept;
    // Frees a block of allocate(); null is ignored.
    static void free(void* block) noexcept;

    // Fault switch: the n-th allocation from now answers null (n = 1: the next one), once.
    // n = 0 switches the fault off.
    static void fail_allocation(unsigned long n) noexcept;
    // Allocations still to go before the armed fault fires; 0 when none is armed.
    static unsigned long pending_fault() noexcept;

    // Blocks allocated and not yet freed, over the whole process.
    static long live_allocations() noexcept;
};

// {virtual table, one 32-bit word}. The word belongs to the host; plug-ins never set it.
class KV_API KT_Object {
public:
    KT_Object() noexcept : m_object_word(0) {}
    KT_Object(const KT_Object& other) noexcept : m_object_word(other.m_object_word) {}
    KT_Object& operator=(const KT_Object& other) noexcept
    {
        m_object_word = other.m_object_word;
        return *this;
    }
    virtual ~KT_Object();

    // The host heap. The allocation functions do not throw: a failed allocation makes the
    // new-expression answer null without running the constructor.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;
    // Placement forms, hidden otherwise by the class-specific ones above.
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    std::int32_t get_object_word() const noexcept { return m_object_word; }

protected:
    std::int32_t m_object_word;
};
