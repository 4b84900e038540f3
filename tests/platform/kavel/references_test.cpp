/*
 * Exercises the host reference helpers: KT_Smart_Pointer, whose counts live in a shared pool
 * reached through SPMP() and looked up by object; KT_Owning_Pointer for single ownership; and
 * KT_Counted_Ref over objects that carry their own count. Each test checks destruction through the
 * static counters of the probe types. Where a Host_Heap_Check is in scope, it also checks that the
 * host allocator's live block count returns to where it started. References through different base
 * classes of one object share one count in the pool.
 */
#include <gtest/gtest.h>

#include "kavel/counted.h"
#include "kavel/smart_pointer.h"
#include "probe.h"

namespace {

// Being polymorphic and placed ahead of KT_Object, this base makes an Interface* and a KT_Object*
// to the same Two_Sided object hold different addresses.
struct Interface {
    virtual ~Interface() = default;
    int marker = 7;
};

// Interface first, KT_Object second, like the host's classes: a reference through either
// side counts for the same object.
struct Two_Sided : Interface, KT_Object {
    static inline int destroyed = 0;
    ~Two_Sided() override { ++destroyed; }
};

TEST(SmartPointer, NullNeverTouchesThePool)
{
    // The snapshot is taken outside the block, so the destructors of a, b and c at its end are
    // counted as well.
    const unsigned long before = SPMP()->operation_count();
    {
        KT_Smart_Pointer<Probe> a;
        KT_Smart_Pointer<Probe> b(nullptr);
        KT_Smart_Pointer<Probe> c(a);
        c = b;
        c.release();
        EXPECT_TRUE(a == nullptr);
        EXPECT_FALSE(a);
    }
    EXPECT_EQ(SPMP()->operation_count(), before);
}

// The count goes 1, then 3 (second by copy, third by assignment), then back to 1 when the inner
// block ends without deleting, then 0 with exactly one destruction when first goes.
TEST(SmartPointer, LastReferenceDeletesExactlyOnce)
{
    Host_Heap_Check heap;
    Probe::reset_counts();
    Probe* object = new Probe(5);
    {
        KT_Smart_Pointer<Probe> first(object);
        EXPECT_EQ(SPMP()->reference_count(object), 1);
        {
            KT_Smart_Pointer<Probe> second(first);
            KT_Smart_Pointer<Probe> third;
            third = second;
            EXPECT_EQ(SPMP()->reference_count(object), 3);
        }
        EXPECT_EQ(Probe::destroyed, 0);
        EXPECT_EQ(SPMP()->reference_count(object), 1);
        EXPECT_EQ(first->value, 5);
    }
    EXPECT_EQ(Probe::destroyed, 1);
    // The stale address is only used as a key for the pool here and is never dereferenced.
    EXPECT_EQ(SPMP()->reference_count(object), 0);
    EXPECT_EQ(heap.leaked(), 0);
}

// Assigning a pointer to itself must take the new reference before dropping the old one, or the
// count would touch 0 and delete the only object.
TEST(SmartPointer, SelfAssignmentKeepsTheOnlyReference)
{
    Probe::reset_counts();
    Probe* object = new Probe(1);
    KT_Smart_Pointer<Probe> only(object);
    KT_Smart_Pointer<Probe>& alias = only;
    only = alias;
    EXPECT_EQ(Probe::destroyed, 0);
    EXPECT_TRUE(only == object);
    EXPECT_EQ(SPMP()->reference_count(object), 1);
    only = object;  // the same pointer again
    EXPECT_EQ(Probe::destroyed, 0);
    // Assigning a raw pointer that is already held adds no second reference.
    EXPECT_EQ(SPMP()->reference_count(object), 1);
}

TEST(SmartPointer, AssignmentReleasesTheOldObject)
{
    Probe::reset_counts();
    // The first assignment drops the only reference to the old probe, so destroyed goes from 0 to
    // 1; assigning null at 114 takes it to 2.
    KT_Smart_Pointer<Probe> ref(new Probe(1));
    ref = new Probe(2);
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(ref->value, 2);
    ref = nullptr;
    EXPECT_EQ(Probe::destroyed, 2);
}

TEST(SmartPointer, ReleaseNeverDeletes)
{
    Host_Heap_Check heap;
    Probe::reset_counts();
    Probe* owned_by_host = new Probe(3);
    {
        KT_Smart_Pointer<Probe> wrapped(owned_by_host);
        // release() nulls the holder and takes the pool entry to 0 without deleting, so the probe
        // lives until the explicit delete at 130 and the heap check still balances.
        wrapped.release();
        EXPECT_TRUE(wrapped == nullptr);
        EXPECT_EQ(SPMP()->reference_count(owned_by_host), 0);
    }
    EXPECT_EQ(Probe::destroyed, 0);
    delete owned_by_host;
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(SmartPointer, BaseAndCompleteReferencesShareOneCount)
{
    Two_Sided::destroyed = 0;
    auto* object = new Two_Sided;
    // All three holders below, of three static types, add to one count of 3; the converted copy
    // adds a fourth while it lives, and the count falls back to by_interface's one after the
    // block.
    KT_Smart_Pointer<Interface> by_interface(object);
    {
        KT_Smart_Pointer<KT_Object> by_object(static_cast<KT_Object*>(object));
        KT_Smart_Pointer<Two_Sided> whole(object);
        EXPECT_EQ(SPMP()->reference_count(object), 3);
        KT_Smart_Pointer<Interface> converted(whole);
        EXPECT_EQ(converted->marker, 7);
    }
    EXPECT_EQ(Two_Sided::destroyed, 0);
    // Dropping the last reference, held through the non-KT_Object base, destroys the object
    // exactly once.
    by_interface = nullptr;
    EXPECT_EQ(Two_Sided::destroyed, 1);
}

TEST(SmartPointer, ReleasingAnUncountedObjectDeletesNothing)
{
    Probe probe;
    // An object never entered in the pool, and null, both answer -1; the probe lives on the stack,
    // so any delete here would be undefined.
    EXPECT_EQ(SPMP()->release_reference(&probe), -1);
    EXPECT_EQ(SPMP()->release_reference(nullptr), -1);
}

TEST(OwningPointer, FreesOnResetAndNotAfterHandOver)
{
    Host_Heap_Check heap;
    Probe::reset_counts();
    {
        KT_Owning_Pointer<Probe> holder(new Probe(1));
        EXPECT_TRUE(holder.owns());
        // reset() destroys the probe and clears ownership, leaving a null holder.
        holder.reset();
        EXPECT_EQ(Probe::destroyed, 1);
        EXPECT_TRUE(holder == nullptr);
        EXPECT_FALSE(holder.owns());
    }
    Probe* handed;
    {
        KT_Owning_Pointer<Probe> holder(new Probe(2));
        // hand_over() gives the pointer away, so the holder's destructor destroys nothing and the
        // caller deletes it at 176.
        handed = holder.hand_over();
    }
    EXPECT_EQ(Probe::destroyed, 1);
    delete handed;
    {
        Probe on_stack;
        // The false argument makes the holder non-owning, so the stack probe is destroyed only by
        // its own scope.
        KT_Owning_Pointer<Probe> borrowed(&on_stack, false);
    }
    EXPECT_EQ(Probe::destroyed, 3);  // the handed-over one and the one on the stack
    {
        // The array form destroys all three elements, taking the counter from 3 to 6, and a holder
        // of null destroys nothing.
        KT_Owning_Pointer<Probe[]> array(new Probe[3]);
        KT_Owning_Pointer<Probe> empty(nullptr);
    }
    EXPECT_EQ(Probe::destroyed, 6);
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(OwningPointer, FreesWhenAnExceptionPasses)
{
    Probe::reset_counts();
    try {
        KT_Owning_Pointer<Probe> holder(new Probe(1));
        // Stack unwinding runs the holder's destructor before the catch, so the probe is destroyed
        // once.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(Probe::destroyed, 1);
}

TEST(CountedRef, LastReleaseDeletesAndHolderBecomesNull)
{
    Host_Heap_Check heap;
    Counted_Probe::destroyed = 0;
    auto* data = new Counted_Probe;
    // Counted data starts with no holders; each KT_Counted_Ref taken adds one.
    EXPECT_EQ(data->get_count(), 0);
    KT_Counted_Ref<Counted_Probe> a(data);
    KT_Counted_Ref<Counted_Probe> b(a);
    EXPECT_EQ(data->get_count(), 2);
    // release() drops the count to 1 and nulls a, while b keeps the data alive.
    a.release();
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(Counted_Probe::destroyed, 0);
    EXPECT_EQ(data->get_count(), 1);
    // Self-assignment must leave the count at 1 rather than dropping it to 0 and deleting the
    // data.
    b = b;
    EXPECT_EQ(data->get_count(), 1);
    b.release();
    EXPECT_EQ(Counted_Probe::destroyed, 1);
    EXPECT_EQ(b.get(), nullptr);
    b.release();  // a null holder: nothing happens
    EXPECT_EQ(Counted_Probe::destroyed, 1);
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(CountedRef, ACopyOfCountedDataStartsWithoutHolders)
{
    Counted_Probe original;
    original.increment_count();
    // The copy starts at 0, so it is not tied to the original's holders, and the original keeps
    // its count of 1.
    Counted_Probe copy(original);
    EXPECT_EQ(copy.get_count(), 0);
    EXPECT_EQ(original.get_count(), 1);
}

}  // namespace
