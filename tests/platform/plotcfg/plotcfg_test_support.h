// Helpers of the plotter-class tests: a host-heap leak check and sample objects.
#pragma once

#include <string>

#include "kavel/object.h"
#include "plotcfg/plotcfg.h"

namespace plotcfg_test {

// Disarms the allocator fault switch and remembers the live host blocks, so that a test can
// check that everything it made was given back.
class Heap_Check {
public:
    Heap_Check() : m_live(KT_Host_Allocator::live_allocations()) { KT_Host_Allocator::fail_allocation(0); }
    ~Heap_Check() { KT_Host_Allocator::fail_allocation(0); }
    Heap_Check(const Heap_Check&) = delete;
    Heap_Check& operator=(const Heap_Check&) = delete;
    long leaked() const { return KT_Host_Allocator::live_allocations() - m_live; }

private:
    long m_live;
};

inline std::u16string text(const WCHAR* value)
{
    return value ? std::u16string(value) : std::u16string(u"<null>");
}

// Media capabilities with two sources, three descriptions (one in inches) and three sizes.
KT_Smart_Pointer<KT_Media_Capabilities> sample_media();
// Two entries: "Color" (system 0, depth 256) at 360 and 720 dpi, "Mono" (system 2, depth 2)
// at 360 dpi; default entry 0, resolution 1.
KT_Smart_Pointer<KT_ResColorMem_Capabilities> sample_res_color_mem();
// Standard capabilities with all eight parts, the media and ResColorMem parts the samples.
KT_Smart_Pointer<KT_Std_Plotter_Capabilities> sample_capabilities();

}  // namespace plotcfg_test
