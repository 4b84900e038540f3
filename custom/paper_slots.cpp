// The 44 paper slots of the advanced-definitions store and the paper defaults record numbers.
#include <array>
#include <cstring>
#include <cstdio>

#include "custom/definition_store.h"

DefinitionStore g_definition_store;

namespace {

// Slots are kept resolution by resolution: 360 dpi papers 1-22, then 720 dpi papers 1-22.
char* SlotOf(int paper_number, bool dpi720)
{
    // Paper numbers run from 1 to kPaperCount and are not checked here, so callers must keep them
    // in range. Example with 22 papers: paper 1 at 720 dpi is slot 22, and paper 22 at 360 dpi is
    // slot 21.
    const int index = (dpi720 ? kPaperCount : 0) + paper_number - 1;
    return g_definition_store.slots[index];
}

}  // namespace

// Copies each paper's 360 and 720 dpi blocks from the whole definition text into their slots, each
// limited to kPaperSlotSize characters.
void SplitDefinitionText(const char* text)
{
    for (int n = 1; n <= kPaperCount; ++n) {
        char paper_name[16];
        // Block names are zero-padded to two digits: paper 5 is looked up as "paper05".
        std::snprintf(paper_name, sizeof paper_name, "paper%02d", n);
        GetPaperBlock(text, paper_name, "dpi360", std::span<char>(SlotOf(n, false), kPaperSlotSize));
        GetPaperBlock(text, paper_name, "dpi720", std::span<char>(SlotOf(n, true), kPaperSlotSize));
    }
}

// Only the exact resolutions 360 and 720 have slots, so 1440 gives nullptr. A paper number of 0
// from GetPaperNumber also gives nullptr.
char* GetPaperSlot(float x_resolution, int photo_black, int position, int color_output)
{
    if (x_resolution != 360.0f && x_resolution != 720.0f) {
        return nullptr;
    }
    const int paper_number = GetPaperNumber(photo_black, position, color_output);
    if (paper_number == 0) {
        return nullptr;
    }
    return SlotOf(paper_number, x_resolution == 720.0f);
}

void LoadPaperValues(int position, float x_resolution, int photo_black, int& gamma, int& bothway, int& inkdensity,
                     int& delaytime, int& feedoffset, int& vacuum, int& rolltension, int& paperthick, int& gap,
                     int& mono, int color_output)
{
    const char* slot = GetPaperSlot(x_resolution, photo_black, position, color_output);
    // With no slot, every output reference keeps the value the caller passed in.
    if (!slot) {
        return;
    }
    ParsePaperBlock(slot, gamma, bothway, inkdensity, delaytime, feedoffset, vacuum, rolltension, paperthick, gap,
                    mono);
}

void StorePaperValues(int position, float x_resolution, int photo_black, int gamma, int bothway, int inkdensity,
                      int delaytime, int feedoffset, int vacuum, int rolltension, int paperthick, int gap, int mono,
                      int color_output)
{
    char* slot = GetPaperSlot(x_resolution, photo_black, position, color_output);
    if (!slot) {
        return;
    }
    char line[kPaperLineSize];
    FormatPaperBlock(line, gamma, bothway, inkdensity, delaytime, feedoffset, vacuum, rolltension, paperthick, gap,
                     mono);
    static_assert(kPaperLineSize <= kPaperSlotSize);
    // Copies the formatted line together with its terminator; the static_assert guarantees that
    // the longest line fits a slot.
    std::memcpy(slot, line, std::strlen(line) + 1);
}

void SlotPaperLine(int resolution_dpi, int paper_number, std::span<char, kPaperLineSize> line)
{
    // Starts all ten values at 0, so any value ParsePaperBlock does not set is written as 0.
    std::array<int, kPaperValueCount> v{};
    const char* slot =
        paper_number >= 1 && paper_number <= kPaperCount ? SlotOf(paper_number, resolution_dpi == 720) : nullptr;
    ParsePaperBlock(slot, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    FormatPaperBlock(line, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
}
