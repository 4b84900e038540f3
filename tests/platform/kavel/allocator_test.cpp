/*
 * Checks the host allocator's fault switch: fail_allocation(n) makes the nth later allocation
 * return null once and then disarms. It also checks that host objects created with new and new[]
 * draw from this heap, which Host_Heap_Check counts as outstanding blocks.
 */
#include <gtest/gtest.h>

#include "kavel/object.h"
#include "probe.h"

namespace {

TEST(HostAllocator, FaultSwitchFailsExactlyTheNthAllocationOnce)
{
    Host_Heap_Check heap;
    // Armed at 3, the third request returns null and the fourth succeeds. pending_fault then reads
    // 0, and only the three blocks that succeeded are outstanding.
    KT_Host_Allocator::fail_allocation(3);
    void* a = KT_Host_Allocator::allocate(16);
    void* b = KT_Host_Allocator::allocate(16);
    void* c = KT_Host_Allocator::allocate(16);
    void* d = KT_Host_Allocator::allocate(16);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(KT_Host_Allocator::pending_fault(), 0u);
    EXPECT_EQ(heap.leaked(), 3);
    for (void* p : {a, b, d})
        KT_Host_Allocator::free(p);
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(HostAllocator, SwitchOffAndZeroSizeAndNullFree)
{
    Host_Heap_Check heap;
    KT_Host_Allocator::fail_allocation(1);
    // Arming with 0 turns the switch off, which cancels the earlier arming at 1.
    KT_Host_Allocator::fail_allocation(0);
    // A request for zero bytes still returns a real block, and that block must be freed.
    void* p = KT_Host_Allocator::allocate(0);
    EXPECT_NE(p, nullptr);
    KT_Host_Allocator::free(p);
    KT_Host_Allocator::free(nullptr);
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(HostAllocator, FailedNewAnswersNullWithoutConstructing)
{
    Host_Heap_Check heap;
    Probe::reset_counts();
    KT_Host_Allocator::fail_allocation(1);
    // The failed allocation makes new yield null without running the constructor.
    Probe* failed = new Probe(1);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(Probe::constructed, 0);

    Probe* made = new Probe(2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(heap.leaked(), 1);
    // Deleting through the base pointer runs Probe's destructor and returns its block.
    KT_Object* as_object = made;
    delete as_object;
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(HostAllocator, ArraysOfHostObjectsUseTheHostHeap)
{
    Host_Heap_Check heap;
    Probe::reset_counts();
    // The whole array is a single host block, while each element is constructed and destroyed.
    Probe* many = new Probe[4];
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(Probe::constructed, 4);
    EXPECT_EQ(heap.leaked(), 1);
    delete[] many;
    EXPECT_EQ(Probe::destroyed, 4);
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(HostObject, CopyCopiesTheWord)
{
    struct Word_Setter : KT_Object {
        void set(std::int32_t w) { m_object_word = w; }
    };
    // Copy construction and copy assignment both carry m_object_word across.
    Word_Setter a;
    EXPECT_EQ(a.get_object_word(), 0);
    a.set(0x1234);
    Word_Setter b(a);
    EXPECT_EQ(b.get_object_word(), 0x1234);
    Word_Setter c;
    c = a;
    EXPECT_EQ(c.get_object_word(), 0x1234);
}

}  // namespace
