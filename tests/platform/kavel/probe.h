// A host object that counts its constructions and destructions.
#pragma once

#include "kavel/counted.h"
#include "kavel/object.h"

struct Probe : KT_Object {
    static inline int constructed = 0;
    static inline int destroyed = 0;
    static void reset_counts() { constructed = destroyed = 0; }

    explicit Probe(int v = 0) : value(v) { ++constructed; }
    ~Probe() override { ++destroyed; }
    int value;
};

struct Counted_Probe : KT_Counted {
    static inline int destroyed = 0;
    ~Counted_Probe() override { ++destroyed; }
};

// Arms nothing and checks that every host block of a test was given back.
class Host_Heap_Check {
public:
    Host_Heap_Check() : m_live(KT_Host_Allocator::live_allocations()) { KT_Host_Allocator::fail_allocation(0); }
    ~Host_Heap_Check() { KT_Host_Allocator::fail_allocation(0); }
    long leaked() const { return KT_Host_Allocator::live_allocations() - m_live; }

private:
    long m_live;
};
