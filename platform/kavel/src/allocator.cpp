// The host allocator: malloc with a count of live blocks and a fault switch.
#include <atomic>
#include <cstdlib>

#include "kavel/object.h"

namespace {

std::atomic<long> g_live_blocks{0};
// Allocations still to go before the armed fault fires; 0: no fault armed.
std::atomic<unsigned long> g_fault_countdown{0};

// True when this allocation is the one the fault switch names.
bool fault_fires() noexcept
{
    unsigned long left = g_fault_countdown.load(std::memory_order_acquire);
    while (left != 0) {
        if (g_fault_countdown.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel))
            return left == 1;
    }
    return false;
}

}  // namespace

void* KT_Host_Allocator::allocate(std::size_t size) noexcept
{
    if (fault_fires())
        return nullptr;
    void* block = std::malloc(size != 0 ? size : 1);
    if (block)
        g_live_blocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void KT_Host_Allocator::free(void* block) noexcept
{
    if (!block)
        return;
    g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

void KT_Host_Allocator::fail_allocation(unsigned long n) noexcept
{
    g_fault_countdown.store(n, std::memory_order_release);
}

unsigned long KT_Host_Allocator::pending_fault() noexcept
{
    return g_fault_countdown.load(std::memory_order_acquire);
}

long KT_Host_Allocator::live_allocations() noexcept
{
    return g_live_blocks.load(std::memory_order_relaxed);
}
