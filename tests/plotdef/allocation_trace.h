// A record of the host heap's allocations and frees while a test watches.
//
// The test program that links allocation_trace.cpp supplies its own KT_Host_Allocator::allocate
// and free, which record each call and pass it on to the host library's. Calls from the host
// libraries and the driver reach them through the dynamic linker (the program's definitions
// come first), so the record sees every host allocation of the process. When a build binds
// those calls inside the library instead, active() answers false and tests that need the
// record skip.
#pragma once

#include <cstddef>
#include <vector>

namespace plotdef_test {

struct Heap_Event {
    enum Kind { Allocated, Refused, Freed } kind;
    const void* block;
};

class Allocation_Trace {
public:
    Allocation_Trace();
    ~Allocation_Trace();
    Allocation_Trace(const Allocation_Trace&) = delete;
    Allocation_Trace& operator=(const Allocation_Trace&) = delete;

    const std::vector<Heap_Event>& events() const { return m_events; }
    // Called by the program's allocator functions.
    void record(Heap_Event::Kind kind, const void* block);

    // True when allocations made through KT_Object::operator new reach the record.
    static bool active();

private:
    std::vector<Heap_Event> m_events;
};

}  // namespace plotdef_test
