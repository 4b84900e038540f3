// Texts of the advanced-definitions file for the store's tests.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "custom/definition_store.h"
#include "custom/paper_defaults.h"

namespace store_test {

using Values = std::array<int, kPaperValueCount>;

// The ten members are taken in the same order as the value tags of a line (gamma first, mono
// last), which is also the order FormatPaperBlock and ParsePaperBlock take their arguments in. A
// record can therefore be compared directly with parsed slot values.
inline Values ValuesOf(const PaperDefaultsRecord& r)
{
    return {r.gamma,  r.bothway,     r.inkdensity, r.delaytime, r.feedoffset,
            r.vacuum, r.rolltension, r.paperthick, r.gap,       r.mono};
}

inline std::string ValueLine(const Values& v)
{
    // The buffer starts zeroed, so the string is cut at the first NUL that FormatPaperBlock leaves
    // after the line.
    std::array<char, kPaperLineSize> line{};
    FormatPaperBlock(line, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    return line.data();
}

// Distinct values for every paper and resolution, so that a mix-up of slots shows.
inline Values DistinctValues(int dpi, int paper_number)
{
    // Example: 720 dpi and paper 3 give base 1030 and values 1030, -1031, 1032, … -1039. Papers 1
    // to 22 give 10..229 at 360 dpi and 1010..1229 at 720 dpi, so no two slots share a value.
    const int base = (dpi == 720 ? 1000 : 0) + paper_number * 10;
    Values v{};
    for (int i = 0; i < kPaperValueCount; ++i) {
        v[static_cast<std::size_t>(i)] = (i % 2 ? -1 : 1) * (base + i);
    }
    return v;
}

// The canonical text with the value line of each paper from `line_of`.
inline std::string CanonicalText(const std::function<std::string(int dpi, int paper)>& line_of)
{
    // The buffer holds the largest text, all NUL bytes. It is cut to the returned length
    // afterwards, so a text that did not fit comes back as an empty string.
    std::string text(kDefinitionTextSize, '\0');
    const std::size_t length = BuildDefinitionText(std::span<char>(text.data(), text.size()),
                                                   [&](int dpi, int paper, std::span<char, kPaperLineSize> line) {
                                                       const std::string value_line = line_of(dpi, paper);
                                                       // At most one byte less than the line buffer is
                                                       // copied and std::string::copy adds no NUL. The last
                                                       // byte is left as the builder set it, and a longer
                                                       // value line is cut.
                                                       value_line.copy(line.data(), line.size() - 1);
                                                   });
    text.resize(length);
    return text;
}

inline std::string DistinctText()
{
    return CanonicalText([](int dpi, int paper) { return ValueLine(DistinctValues(dpi, paper)); });
}

inline std::string DefaultText()
{
    std::string text(kDefinitionTextSize, '\0');
    // The builder returns 0 when the text does not fit, which leaves an empty string here.
    text.resize(BuildDefaultDefinitionText(std::span<char>(text.data(), text.size())));
    return text;
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text. Replacing "\n" with "\r\n" therefore does not
    // find the new "\n" again, which would otherwise loop forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Replaces the first occurrence of `from` at or after the first occurrence of `anchor`.
inline std::string ReplaceAfter(std::string text, const std::string& anchor, const std::string& from,
                                const std::string& to)
{
    // When the anchor is missing, find returns npos, and a search from npos also returns npos, so
    // the text is returned unchanged.
    const std::size_t at = text.find(from, text.find(anchor));
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

inline Values ParseValues(const char* block, int* result = nullptr)
{
    Values v{};
    // -777 marks every output that ParsePaperBlock did not write. The test of a missing tag relies
    // on this to see where parsing stopped.
    v.fill(-777);
    const int r = ParsePaperBlock(block, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
    if (result) {
        *result = r;
    }
    return v;
}

inline Values SlotValues(int dpi, int paper_number)
{
    // The resolution is passed as a float, the form GetPaperSlot and GetPaperRecordIndex take it
    // in.
    const PaperIdentity p = GetPaperOfNumber(paper_number);
    return ParseValues(GetPaperSlot(static_cast<float>(dpi), p.photo_black, p.position, p.color_output));
}

}  // namespace store_test
