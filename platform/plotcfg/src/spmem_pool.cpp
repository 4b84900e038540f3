// The smart-pointer pool: reference counts of objects held through KT_Smart_Pointer, one
// table per process, guarded by one mutex.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "kavel/spmem_pool.h"

// Keeps reference counts for objects held through KT_Smart_Pointer, keyed by object address, in
// one process-wide pool reached through SPMP(). The map is guarded by the mutex. The operation
// counter is atomic and bumped before any check, so it counts calls, null ones included, rather
// than changes. A count is erased when it reaches zero, so counted_objects answers the number of
// addresses that still hold references.
struct KT_SPMem_Pool::Impl {
    mutable std::mutex lock;
    std::unordered_map<const void*, int> counts;
    std::atomic<unsigned long> operations{0};
};

KT_SPMem_Pool::KT_SPMem_Pool() : m_impl(new Impl) {}

KT_SPMem_Pool::~KT_SPMem_Pool()
{
    delete m_impl;
}

KT_SPMem_Pool* SPMP()
{
    // Never destroyed: references held by static objects may still be released at exit.
    static KT_SPMem_Pool* const pool = new KT_SPMem_Pool();
    return pool;
}

void KT_SPMem_Pool::add_reference(const void* object)
{
    m_impl->operations.fetch_add(1, std::memory_order_relaxed);
    if (!object)
        return;
    std::lock_guard<std::mutex> guard(m_impl->lock);
    // operator[] inserts an absent address at 0, so the first reference leaves a count of 1.
    ++m_impl->counts[object];
}

int KT_SPMem_Pool::release_reference(const void* object)
{
    m_impl->operations.fetch_add(1, std::memory_order_relaxed);
    if (!object)
        return -1;
    std::lock_guard<std::mutex> guard(m_impl->lock);
    auto it = m_impl->counts.find(object);
    // A null or never-counted address answers -1 and leaves the table alone. An answer of 0 means
    // the last reference just went.
    if (it == m_impl->counts.end())
        return -1;
    const int remaining = --it->second;
    if (remaining == 0)
        m_impl->counts.erase(it);
    return remaining;
}

int KT_SPMem_Pool::reference_count(const void* object) const
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    auto it = m_impl->counts.find(object);
    return it == m_impl->counts.end() ? 0 : it->second;
}

long KT_SPMem_Pool::counted_objects() const
{
    std::lock_guard<std::mutex> guard(m_impl->lock);
    return static_cast<long>(m_impl->counts.size());
}

unsigned long KT_SPMem_Pool::operation_count() const
{
    return m_impl->operations.load(std::memory_order_relaxed);
}
