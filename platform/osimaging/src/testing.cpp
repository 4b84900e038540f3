// The fault switch and the live-object counters (ivra/testing.h).
#include "ivra/testing.h"

#include <atomic>

#include "tile_store.h"

namespace Ivra {

namespace {

// One slot for each Testing::Fault value; the fault's value is used directly as the array index.
constexpr int kFaultKinds = 6;

// Per fault: -1 disarmed, otherwise the number of operations still to let through.
std::atomic<int> g_fault_skip[kFaultKinds] = {-1, -1, -1, -1, -1, -1};

// Zero means no override, and each store then derives its own limit.
std::atomic<long> g_expanded_limit{0};

// Live-object counts, raised and lowered through the detail::count functions.
std::atomic<long> g_images{0};
std::atomic<long> g_contexts{0};
std::atomic<long> g_readers{0};
std::atomic<long> g_tiles{0};

// An armed fault lets skip calls pass, fires once on the next call, and then disarms itself. Armed
// with 2, it answers false, false, true and then false. A failed compare_exchange reloads current,
// so concurrent callers each take one step and at most one sees zero.
bool fires(Testing::Fault fault)
{
    std::atomic<int>& skip = g_fault_skip[static_cast<int>(fault)];
    int current = skip.load();
    while (current >= 0) {
        const int next = current == 0 ? -1 : current - 1;
        if (skip.compare_exchange_weak(current, next)) {
            return current == 0;
        }
    }
    return false;
}

}  // namespace

namespace detail {
void countImage(int delta)
{
    g_images += delta;
}
void countContext(int delta)
{
    g_contexts += delta;
}
void countReader(int delta)
{
    g_readers += delta;
}
void countTiles(long delta)
{
    g_tiles += delta;
}
bool faultNoImage()
{
    return fires(Testing::Fault::NoImage);
}
bool faultInvalidImage()
{
    return fires(Testing::Fault::InvalidImage);
}
bool faultNoContext()
{
    return fires(Testing::Fault::NoContext);
}
bool faultNoRowReader()
{
    return fires(Testing::Fault::NoRowReader);
}
bool faultTileAllocation()
{
    return fires(Testing::Fault::TileAllocation);
}
bool faultTileExpansion()
{
    return fires(Testing::Fault::TileExpansion);
}
long expandedTileLimit()
{
    return g_expanded_limit.load(std::memory_order_relaxed);
}
}  // namespace detail

namespace Testing {

// A negative skip is stored as zero, so the fault fires on the next call.
void armFault(Fault fault, int skip)
{
    g_fault_skip[static_cast<int>(fault)] = skip < 0 ? 0 : skip;
}
void disarmFault(Fault fault)
{
    g_fault_skip[static_cast<int>(fault)] = -1;
}
void disarmAllFaults()
{
    for (auto& skip : g_fault_skip) {
        skip = -1;
    }
}
bool isFaultArmed(Fault fault)
{
    return g_fault_skip[static_cast<int>(fault)] >= 0;
}

// Zero or a negative count removes the override.
void setExpandedTileLimit(long tiles)
{
    g_expanded_limit = tiles > 0 ? tiles : 0;
}

long liveImages()
{
    return g_images;
}
long liveContexts()
{
    return g_contexts;
}
long liveRowReaders()
{
    return g_readers;
}
long liveTiles()
{
    return g_tiles;
}

}  // namespace Testing

}  // namespace Ivra
