// Fuzz target over the text entry points of the advanced-definitions store: whatever the bytes
// of a file are, validation, splitting into the slots and value parsing stay inside their
// buffers, and a text that validation accepts always splits into 44 complete slots.
#include <cstddef>
#include <cstdint>
#include <string>

#include "custom/definition_store.h"

namespace {

struct Values {
    int v[kPaperValueCount];
};

int Parse(const char* block, Values& out)
{
    return ParsePaperBlock(block, out.v[0], out.v[1], out.v[2], out.v[3], out.v[4], out.v[5], out.v[6], out.v[7],
                           out.v[8], out.v[9]);
}

bool SameValues(const Values& a, const Values& b)
{
    for (int i = 0; i < kPaperValueCount; ++i) {
        if (a.v[i] != b.v[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The store reads 8-bit text that ends at its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);

    Values values{};
    if (Parse(text.c_str(), values)) {
        // A parsed block formats into a value line that reads back the same values.
        char line[kPaperLineSize];
        FormatPaperBlock(line, values.v[0], values.v[1], values.v[2], values.v[3], values.v[4], values.v[5],
                         values.v[6], values.v[7], values.v[8], values.v[9]);
        Values again{};
        if (!Parse(line, again) || !SameValues(values, again)) {
            __builtin_trap();
        }
    }

    const int valid = CheckDefinitionText(text.c_str());
    SplitDefinitionText(text.c_str());
    if (!valid) {
        return 0;
    }
    for (int n = 1; n <= kPaperCount; ++n) {
        const PaperIdentity paper = GetPaperOfNumber(n);
        for (const float dpi : {360.0f, 720.0f}) {
            const char* slot = GetPaperSlot(dpi, paper.photo_black, paper.position, paper.color_output);
            Values slot_values{};
            if (!slot || !Parse(slot, slot_values)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
