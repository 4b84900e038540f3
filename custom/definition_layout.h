// The layout of the advanced-definitions text, shared by its readers and writers inside the
// store. Everything here is constexpr so that the size of the default file is checked when the
// store is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "custom/definition_store.h"
#include "custom/paper_defaults.h"

namespace definition_layout {

struct ValueTag {
    std::string_view open;
    std::string_view close;
};

// The value tags in value order.
inline constexpr std::array<ValueTag, kPaperValueCount> kValueTags = {{
    {"<gamma>", "</gamma>"},
    {"<bothway>", "</bothway>"},
    {"<inkdensity>", "</inkdensity>"},
    {"<delaytime>", "</delaytime>"},
    {"<feedoffset>", "</feedoffset>"},
    {"<vacuum>", "</vacuum>"},
    {"<rolltension>", "</rolltension>"},
    {"<paperthick>", "</paperthick>"},
    {"<gap>", "</gap>"},
    {"<mono>", "</mono>"},
}};

// Appends pieces to a fixed buffer and remembers whether everything fitted.
class TextWriter {
public:
    constexpr explicit TextWriter(std::span<char> out) : out_(out) {}

    constexpr void Append(std::string_view piece)
    {
        if (!fits_ || out_.size() - length_ <= piece.size()) {
            fits_ = false;
            return;
        }
        for (char c : piece) {
            out_[length_++] = c;
        }
    }

    // Decimal, minus sign when negative, no plus sign, no leading zeros.
    constexpr void AppendNumber(int value)
    {
        std::array<char, 12> digits{};
        std::size_t count = 0;
        long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) {
            digits[count++] = '-';
        }
        std::array<char, 12> text{};
        for (std::size_t i = 0; i < count; ++i) {
            text[i] = digits[count - 1 - i];
        }
        Append(std::string_view(text.data(), count));
    }

    // NUL-terminates the text; answers its length, or 0 with an empty text when it overflowed.
    constexpr std::size_t Finish()
    {
        if (out_.empty()) {
            return 0;
        }
        if (!fits_) {
            length_ = 0;
        }
        out_[length_] = '\0';
        return length_;
    }

private:
    std::span<char> out_;
    std::size_t length_ = 0;
    bool fits_ = true;
};

// "<paper07>" or "</paper12>": the number is always written with two digits.
struct PaperTag {
    std::array<char, 12> text{};
    std::size_t length = 0;

    constexpr PaperTag(int paper_number, bool close)
    {
        constexpr std::string_view kOpen = "<paper";
        constexpr std::string_view kClose = "</paper";
        for (char c : close ? kClose : kOpen) {
            text[length++] = c;
        }
        const int n = paper_number < 0 || paper_number > 99 ? 0 : paper_number;
        text[length++] = static_cast<char>('0' + n / 10);
        text[length++] = static_cast<char>('0' + n % 10);
        text[length++] = '>';
    }

    constexpr std::string_view view() const { return {text.data(), length}; }
};

constexpr void AppendValueLine(TextWriter& writer, const std::array<int, kPaperValueCount>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        writer.Append(kValueTags[i].open);
        writer.AppendNumber(values[i]);
        writer.Append(kValueTags[i].close);
    }
}

inline constexpr std::array<int, 2> kResolutions = {360, 720};

// The whole text; `line_of`(dpi, paper number, writer) appends each paper's value line.
template <typename LineOf>
constexpr std::size_t BuildText(std::span<char> out, LineOf&& line_of)
{
    TextWriter writer(out);
    writer.Append("<zanto>\n");
    for (const int dpi : kResolutions) {
        writer.Append(dpi == 360 ? "  <dpi360>\n" : "  <dpi720>\n");
        for (int n = 1; n <= kPaperCount; ++n) {
            writer.Append("    ");
            writer.Append(PaperTag(n, false).view());
            writer.Append("\n      ");
            line_of(dpi, n, writer);
            writer.Append("\n    ");
            writer.Append(PaperTag(n, true).view());
            writer.Append("\n");
        }
        writer.Append(dpi == 360 ? "  </dpi360>\n" : "  </dpi720>\n");
    }
    writer.Append("</zanto>\n");
    return writer.Finish();
}

constexpr std::array<int, kPaperValueCount> ValuesOf(const PaperDefaultsRecord& r)
{
    return {r.gamma,  r.bothway,     r.inkdensity, r.delaytime, r.feedoffset,
            r.vacuum, r.rolltension, r.paperthick, r.gap,       r.mono};
}

// The default value line of paper 1-22 at a resolution comes from the paper's defaults record.
constexpr void AppendDefaultLine(int dpi, int paper_number, TextWriter& writer)
{
    const PaperIdentity paper = GetPaperOfNumber(paper_number);
    const int record =
        GetPaperRecordIndex(paper.position, static_cast<float>(dpi), paper.photo_black, paper.color_output);
    AppendValueLine(writer, ValuesOf(PaperDefaultsTable[static_cast<std::size_t>(record)]));
}

}  // namespace definition_layout
