/*
 * Tests KT_Object_List of reference-counted media descriptions, together with find_named_object.
 * The iterator yields the nodes in append order and then keeps answering the list's default. A
 * lookup answers the first exact name match, or the default when nothing matches. The tests also
 * cover how appends and lookups behave when the host allocator is armed to fail.
 */
#include <gtest/gtest.h>

#include "kavel/object_list.h"
#include "plotcfg/media_description.h"
#include "probe.h"

namespace {

using Media_List = KT_Object_List<KT_Media_Description>;
using Media_Ref = KT_Smart_Pointer<KT_Media_Description>;

// The new description is owned by the returned smart reference.
Media_Ref media(const char16_t* name)
{
    return Media_Ref(new KT_Media_Description(name));
}

TEST(ObjectList, IteratorWalksTheNodesThenAnswersTheDefault)
{
    Host_Heap_Check heap;
    {
        Media_List list;
        Media_Ref fallback = media(u"default");
        list.set_default(fallback);
        ASSERT_TRUE(list.append(media(u"A4")));
        ASSERT_TRUE(list.append(media(u"A3")));
        EXPECT_EQ(list.get_count(), 2u);

        Media_List::iterator* it = list.create_iterator();
        ASSERT_NE(it, nullptr);
        ASSERT_TRUE(it->has_current());
        EXPECT_STREQ(reinterpret_cast<const char*>(it->next()->get_name()), reinterpret_cast<const char*>(u"A4"));
        EXPECT_TRUE(it->next().get()->get_name() == std::u16string_view(u"A3"));
        EXPECT_FALSE(it->has_current());
        // Once the nodes are used up, next answers the default every time instead of null.
        EXPECT_TRUE(it->next() == fallback.get());
        EXPECT_TRUE(it->next() == fallback.get());
        delete it;
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(ObjectList, CreateIteratorAnswersNullWhenTheHeapIsOut)
{
    Media_List list;
    // The armed failure hits the iterator's own allocation.
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_EQ(list.create_iterator(), nullptr);
    Media_Ref a4 = media(u"A4");
    KT_Host_Allocator::fail_allocation(1);
    // The node allocation fails, so the list stays empty, and the reference count of 1 shows that
    // the failed append kept no reference.
    EXPECT_FALSE(list.append(a4));
    EXPECT_EQ(list.get_count(), 0u);
    EXPECT_EQ(SPMP()->reference_count(a4.get()), 1);
    KT_Host_Allocator::fail_allocation(0);
}

TEST(FindNamedObject, EmptyListAnswersTheDefaultMember)
{
    Media_List list;
    // A list with no nodes and no default answers null.
    EXPECT_TRUE(find_named_object(list, u"A4") == nullptr);
    Media_Ref fallback = media(u"Letter");
    list.set_default(fallback);
    EXPECT_TRUE(find_named_object(list, u"A4") == fallback.get());
}

TEST(FindNamedObject, FirstExactMatchWinsAndCaseCounts)
{
    Host_Heap_Check heap;
    {
        Media_List list;
        Media_Ref fallback = media(u"default");
        Media_Ref first = media(u"A4");
        Media_Ref second = media(u"A4");
        list.set_default(fallback);
        list.append(media(u"A3"));
        list.append(first);
        list.append(second);
        list.append(media(u"A4 "));

        EXPECT_TRUE(find_named_object(list, u"A4") == first.get());
        // Matching is exact: case differences, a prefix, an empty name and a null name all fall
        // through to the default.
        EXPECT_TRUE(find_named_object(list, u"a4") == fallback.get());
        EXPECT_TRUE(find_named_object(list, u"A") == fallback.get());
        EXPECT_TRUE(find_named_object(list, u"") == fallback.get());
        EXPECT_TRUE(find_named_object(list, nullptr) == fallback.get());

        // The answer is a reference of its own; the candidates were released.
        Media_Ref found = find_named_object(list, u"A4");
        // The earlier lookups are not counted here, because each of their temporary results has
        // already been released.
        EXPECT_EQ(SPMP()->reference_count(first.get()), 3);  // `first`, the list node, `found`
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(FindNamedObject, StillFindsWhenTheIteratorCannotBeAllocated)
{
    Media_List list;
    Media_Ref a4 = media(u"A4");
    list.append(media(u"A3"));
    list.append(a4);
    // Arming at 1 takes the iterator's allocation, yet the lookup still finds the node. The
    // pending fault of 0 afterwards shows that the failure was spent there.
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_TRUE(find_named_object(list, u"A4") == a4.get());
    EXPECT_EQ(KT_Host_Allocator::pending_fault(), 0u);  // the iterator's allocation was the one
}

TEST(ObjectList, CopySharesTheElements)
{
    Media_List list;
    Media_Ref a4 = media(u"A4");
    list.append(a4);
    Media_List copy(list);
    EXPECT_EQ(copy.get_count(), 1u);
    EXPECT_TRUE(find_named_object(copy, u"A4") == a4.get());
    // The count is 3: a4 itself, the original list's node and the copy's node.
    EXPECT_EQ(SPMP()->reference_count(a4.get()), 3);
}

}  // namespace
