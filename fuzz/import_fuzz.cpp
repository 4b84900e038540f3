// Fuzz target over Import's check of a chosen advanced-definitions file. Whatever the bytes, the
// check stays inside its buffers; a text it accepts is one the store accepts, splits into 44
// slots whose values all lie in the ranges a plot can use, and rewrites (from the slots, as OK
// does) into a text that the check accepts again with the same values. A text that the store
// accepts but the check refuses has a value out of its range, and the check names that value
// as the slots read it.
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

bool InRange(int value, std::size_t index)
{
    return value >= kPaperValueRanges[index].min && value <= kPaperValueRanges[index].max;
}

// The named value is the one its paper's slot holds, and it lies outside its range.
void NamedValueIsUnusable(const std::string& text, const UnusableValue& unusable)
{
    if (unusable.value_index >= kPaperValueCount || unusable.paper_number < 1 || unusable.paper_number > kPaperCount
        || (unusable.resolution_dpi != 360 && unusable.resolution_dpi != 720)
        || InRange(unusable.value, unusable.value_index) || DescribeUnusableValue(unusable).empty()) {
        __builtin_trap();
    }
    SplitDefinitionText(text.c_str());
    const Values v = SlotValues(static_cast<float>(unusable.resolution_dpi), unusable.paper_number);
    if (v[unusable.value_index] != unusable.value) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Import reads the file's bytes as a text that ends at its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    UnusableValue unusable{0, 0, kPaperValueCount, 0};
    if (!CheckImportedText(text.c_str(), &unusable)) {
        if (CheckDefinitionText(text.c_str())) {
            NamedValueIsUnusable(text, unusable);
        }
        return 0;
    }
    if (!CheckDefinitionText(text.c_str())) {
        __builtin_trap();
    }
    SplitDefinitionText(text.c_str());
    const auto imported = AllSlotValues();
    for (const Values& v : imported) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!InRange(v[i], i)) {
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
