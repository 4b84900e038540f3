// The graphics system's one global object, KAVEL. Its change counter stamps every palette
// that is written, so that holders can tell a changed palette from an unchanged one.
#pragma once

#include <atomic>

#include "win32/types.h"

class KV_API Kavel_Global {
public:
    Kavel_Global() noexcept : m_change_counter(0) {}
    Kavel_Global(const Kavel_Global&) = delete;
    Kavel_Global& operator=(const Kavel_Global&) = delete;

    // Interlocked increment of the change counter; answers the incremented value.
    LONG next_change_stamp() noexcept { return m_change_counter.fetch_add(1, std::memory_order_acq_rel) + 1; }
    LONG get_change_counter() const noexcept { return m_change_counter.load(std::memory_order_acquire); }

private:
    std::atomic<LONG> m_change_counter;
};

extern KV_API Kavel_Global KAVEL;
