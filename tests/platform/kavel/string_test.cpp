/*
 * Tests KT_String, a UTF-16 string kept on the host heap, for copying, measuring, comparing and
 * formatting. Host_Heap_Check around each block checks that every host allocation is given back.
 * fail_allocation(1) makes the host allocator fail. copy and Format then report false and keep the
 * old text, the constructor throws std::bad_alloc, and new returns null.
 */
#include <gtest/gtest.h>

#include <new>

#include "kavel/string.h"
#include "probe.h"

namespace {

TEST(HostString, CopiesMeasuresAndCompares)
{
    Host_Heap_Check heap;
    {
        KT_String empty;
        EXPECT_TRUE(empty.is_empty());
        EXPECT_EQ(empty.get_text()[0], u'\0');
        EXPECT_EQ(empty.get_length(), 0);

        KT_String a(u"A4 paper");
        EXPECT_EQ(a.get_length(), 8);
        EXPECT_TRUE(a == u"A4 paper");
        EXPECT_FALSE(a == u"a4 paper");
        EXPECT_LT(a.compare(u"B"), 0);
        // Any string compares greater than a null text.
        EXPECT_GT(a.compare(nullptr), 0);

        KT_String b(a);
        // A copy owns its own buffer rather than sharing the original's.
        EXPECT_NE(b.get_text(), a.get_text());
        EXPECT_TRUE(b == a);

        b = u"x";
        EXPECT_EQ(b.get_length(), 1);
        b = b;  // self-assignment keeps the text
        EXPECT_TRUE(b == u"x");
        // Copying a string's own text into itself.
        EXPECT_TRUE(a.copy(a.get_text() + 3));
        // The source overlaps the string from index 3, and the result shows it was read in full
        // before the old text was replaced.
        EXPECT_TRUE(a == u"paper");
        EXPECT_TRUE(KT_String(nullptr).is_empty());
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(HostString, FailedCopyKeepsTheOldText)
{
    Host_Heap_Check heap;
    {
        KT_String s(u"old");
        KT_Host_Allocator::fail_allocation(1);
        EXPECT_FALSE(s.copy(u"new"));
        EXPECT_TRUE(s == u"old");
        KT_Host_Allocator::fail_allocation(1);
        EXPECT_THROW(KT_String(u"boom"), std::bad_alloc);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(HostString, FormatBuildsPropertyPaths)
{
    Host_Heap_Check heap;
    {
        KT_String path;
        ASSERT_TRUE(path.Format(u"\\DPIA_directory\\%s\\descriptor", u"MR36x58x"));
        EXPECT_TRUE(path == u"\\DPIA_directory\\MR36x58x\\descriptor");
        // The length counts UTF-16 units: 1 + 14 + 1 + 8 + 1 + 10 gives 35.
        EXPECT_EQ(path.get_length(), 35);
        // %X writes uppercase hex, so 255 becomes FF.
        ASSERT_TRUE(path.Format(u"%d-%X", 12, 255));
        EXPECT_TRUE(path == u"12-FF");
        KT_Host_Allocator::fail_allocation(1);
        EXPECT_FALSE(path.Format(u"%s", u"lost"));
        EXPECT_TRUE(path == u"12-FF");
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(HostString, LivesOnTheHostHeap)
{
    Host_Heap_Check heap;
    KT_Host_Allocator::fail_allocation(1);
    // Allocation of the object itself answers null on failure instead of throwing, unlike the text
    // allocation in the constructor at 359.
    EXPECT_EQ(new KT_String(), nullptr);
    KT_String* s = new KT_String(u"text");
    ASSERT_NE(s, nullptr);
    delete s;
    EXPECT_EQ(heap.leaked(), 0);
}

}  // namespace
