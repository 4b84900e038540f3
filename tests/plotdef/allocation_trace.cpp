/*
 * Replaces the host allocator's allocate and free in this test program. Each call is forwarded to
 * the next definition found by dlsym. While an Allocation_Trace is current through g_trace and
 * recording is on, the result is also appended to that trace, which the constructor makes current
 * and the destructor clears.
 */
#include "allocation_trace.h"

#include <dlfcn.h>

#include "kavel/object.h"

namespace plotdef_test {
namespace {

Allocation_Trace* g_trace = nullptr;
bool g_recording = true;

using Allocate_Proc = void* (*)(std::size_t);
using Free_Proc = void (*)(void*);

// Looked up once and cached in a function-local static; RTLD_NEXT skips this program's own
// definition.
Allocate_Proc real_allocate()
{
    static Allocate_Proc proc = reinterpret_cast<Allocate_Proc>(dlsym(RTLD_NEXT, "_ZN17KT_Host_Allocator8allocateEm"));
    return proc;
}

Free_Proc real_free()
{
    static Free_Proc proc = reinterpret_cast<Free_Proc>(dlsym(RTLD_NEXT, "_ZN17KT_Host_Allocator4freeEPv"));
    return proc;
}

}  // namespace

void Allocation_Trace::record(Heap_Event::Kind kind, const void* block)
{
    // The vector lives on the ordinary heap; the flag only guards against re-entry.
    g_recording = false;
    m_events.push_back(Heap_Event{kind, block});
    g_recording = true;
}

Allocation_Trace::Allocation_Trace()
{
    m_events.reserve(4096);
    g_trace = this;
}

Allocation_Trace::~Allocation_Trace()
{
    g_trace = nullptr;
}

// A probe trace sees exactly one allocation and one free when KT_Object's operators reach the
// functions below, and none otherwise.
bool Allocation_Trace::active()
{
    Allocation_Trace probe;
    void* block = KT_Object::operator new(8);
    KT_Object::operator delete(block);
    return probe.events().size() == 2;
}

}  // namespace plotdef_test

using plotdef_test::g_recording;
using plotdef_test::g_trace;
using plotdef_test::Heap_Event;

// A null answer from the host is recorded as Refused.
void* KT_Host_Allocator::allocate(std::size_t size) noexcept
{
    void* block = plotdef_test::real_allocate()(size);
    if (g_trace && g_recording)
        g_trace->record(block ? Heap_Event::Allocated : Heap_Event::Refused, block);
    return block;
}

void KT_Host_Allocator::free(void* block) noexcept
{
    // Freeing null records nothing but is still passed on.
    if (block && g_trace && g_recording)
        g_trace->record(Heap_Event::Freed, block);
    plotdef_test::real_free()(block);
}
