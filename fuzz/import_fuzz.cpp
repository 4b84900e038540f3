// Fuzz target over Import's check of a chosen advanced-definitions file. Whatever the bytes, the
// check stays inside its buffers; a text it accepts is one the store accepts, splits into 44
// slots whose values all lie in their ranges, and rewrites (from the slots, as OK does) into a
// text that the check accepts again with the same values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "custom/definition_store.h"

namespace {

using Values = std::array<int, kPaperValueCount>;

Values SlotValues(float dpi, int paper_number)
{
    const PaperIdentity paper = GetPaperOfNumber(paper_number);
    const char* slot = GetPaperSlot(dpi, paper.photo_black, paper.position, paper.color_output);
    Values v{};
    if (!slot || !ParsePaperBlock(slot, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9])) {
        __builtin_trap();
    }
    return v;
}

std::array<Values, kPaperSlotCount> AllSlotValues()
{
    std::array<Values, kPaperSlotCount> all{};
    for (int n = 1; n <= kPaperCount; ++n) {
        all[static_cast<std::size_t>(n - 1)] = SlotValues(360.0f, n);
        all[static_cast<std::size_t>(kPaperCount + n - 1)] = SlotValues(720.0f, n);
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Import reads the file's bytes as a text that ends at its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!CheckImportedText(text.c_str())) {
        return 0;
    }
    if (!CheckDefinitionText(text.c_str())) {
        __builtin_trap();
    }
    SplitDefinitionText(text.c_str());
    const auto imported = AllSlotValues();
    for (const Values& v : imported) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] < kPaperValueRanges[i].min || v[i] > kPaperValueRanges[i].max) {
                __builtin_trap();
            }
        }
    }

    static char rewritten[kDefinitionTextSize];
    if (BuildDefinitionText(rewritten, SlotPaperLine) == 0 || !CheckImportedText(rewritten)) {
        __builtin_trap();
    }
    SplitDefinitionText(rewritten);
    if (AllSlotValues() != imported) {
        __builtin_trap();
    }
    return 0;
}
