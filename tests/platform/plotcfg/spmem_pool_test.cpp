/*
 * Checks the process-wide pool that SPMP returns. Repeated calls must yield one non-null pool.
 * Eight threads each copy and assign a shared smart pointer 2000 times, and afterwards the root
 * must hold one count and the object must be deleted exactly once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kavel/object.h"
#include "kavel/smart_pointer.h"

namespace {

struct Shared : KT_Object {
    static inline std::atomic<int> destroyed{0};
    ~Shared() override { ++destroyed; }
};

TEST(SmartPointerPool, OnePoolPerProcess)
{
    EXPECT_NE(SPMP(), nullptr);
    EXPECT_EQ(SPMP(), SPMP());
}

TEST(SmartPointerPool, CountsFromManyThreadsDeleteOnce)
{
    Shared::destroyed = 0;
    // Taken before the scope, so the closing check only asks that this test's object is no longer
    // counted, whatever other tests left counted.
    const long counted = SPMP()->counted_objects();
    {
        KT_Smart_Pointer<Shared> root(new Shared);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([root] {
                for (int i = 0; i < 2000; ++i) {
                    KT_Smart_Pointer<Shared> copy(root);
                    KT_Smart_Pointer<Shared> other;
                    other = copy;
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(SPMP()->reference_count(root.get()), 1);
        EXPECT_EQ(Shared::destroyed, 0);
    }
    EXPECT_EQ(Shared::destroyed, 1);
    EXPECT_EQ(SPMP()->counted_objects(), counted);
}

}  // namespace
