// The tag text of the advanced-definitions file: tag search, validation, value lines and the
// whole-file layout.
//
// Searches work on views of the text rather than on copies; each piece that the file format
// copies into a fixed buffer is checked against that buffer's size instead, so a text is
// accepted exactly when every copy would fit.
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "custom/definition_layout.h"
#include "custom/definition_store.h"

using definition_layout::kValueTags;
using definition_layout::PaperTag;
using definition_layout::TextWriter;

namespace {

// The default file: its length and that of a value line are fixed by the layout.
constexpr std::size_t DefaultTextLength()
{
    std::array<char, kDefinitionTextSize> text{};
    return definition_layout::BuildText(text, definition_layout::AppendDefaultLine);
}

constexpr std::size_t DefaultLineLength()
{
    std::array<char, kPaperLineSize> line{};
    TextWriter writer(line);
    definition_layout::AppendDefaultLine(360, 1, writer);
    return writer.Finish();
}

static_assert(DefaultTextLength() == kDefaultDefinitionTextLength);
static_assert(DefaultLineLength() == kDefaultPaperLineLength);

struct TagSpan {
    std::size_t begin;  // first content byte
    std::size_t end;    // first byte of the close tag
};

// First open tag at or after `start`, then the first close tag after it. An open tag that ends
// the text has no content and no close tag after it.
std::optional<TagSpan> FindSpan(std::string_view text, std::string_view open_tag, std::string_view close_tag,
                                std::size_t start = 0)
{
    const std::size_t p = text.find(open_tag, start);
    if (p == std::string_view::npos || p >= text.size()) {
        return std::nullopt;
    }
    const std::size_t c = p + open_tag.size();
    if (c >= text.size()) {
        return std::nullopt;
    }
    const std::size_t q = text.find(close_tag, c);
    if (q == std::string_view::npos) {
        return std::nullopt;
    }
    return TagSpan{c, q};
}

// The content of the first tag pair, when it exists and would fit a buffer of `limit` bytes
// with its NUL.
std::optional<std::string_view> FindContent(std::string_view text, std::string_view open_tag,
                                            std::string_view close_tag, std::size_t limit)
{
    const auto span = FindSpan(text, open_tag, close_tag);
    if (!span || span->end - span->begin >= limit) {
        return std::nullopt;
    }
    return text.substr(span->begin, span->end - span->begin);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading white space, optional sign, decimal digits; stops at the first other character.
// No digits give 0; a number beyond the 32-bit range saturates.
int ValueOf(std::string_view text)
{
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) {
            value = kLimit;
        }
    }
    if (negative) {
        return static_cast<int>(-value);
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Reads the values in order into `out` (null entries are only checked) until a tag is missing
// or its value text would not fit the value buffer; answers how many were found.
int ReadValues(std::string_view block, const std::array<int*, kPaperValueCount>& out)
{
    for (std::size_t i = 0; i < kValueTags.size(); ++i) {
        const auto value = FindContent(block, kValueTags[i].open, kValueTags[i].close, kValueTextSize);
        if (!value) {
            return static_cast<int>(i);
        }
        if (out[i]) {
            *out[i] = ValueOf(*value);
        }
    }
    return kPaperValueCount;
}

bool PaperBlockComplete(std::string_view resolution_block, int paper_number)
{
    const auto block = FindContent(resolution_block, PaperTag(paper_number, false).view(),
                                   PaperTag(paper_number, true).view(), kPaperBlockSize);
    return block && ReadValues(*block, {}) == kPaperValueCount;
}

bool ResolutionBlockComplete(std::string_view text, std::string_view open_tag, std::string_view close_tag)
{
    const auto block = FindContent(text, open_tag, close_tag, kResolutionBlockSize);
    if (!block) {
        return false;
    }
    for (int n = 1; n <= kPaperCount; ++n) {
        if (!PaperBlockComplete(*block, n)) {
            return false;
        }
    }
    return true;
}

std::string NamedTag(const char* name, bool close)
{
    return std::string(close ? "</" : "<") + name + '>';
}

}  // namespace

int FindTagSpan(const char* text, const char* open_tag, const char* close_tag, int start, int& content_begin,
                int& content_end)
{
    if (!text || !open_tag || !close_tag || start < 0) {
        return -1;
    }
    const auto span = FindSpan(text, open_tag, close_tag, static_cast<std::size_t>(start));
    if (!span || span->end > static_cast<std::size_t>(INT_MAX)) {
        return -1;
    }
    content_begin = static_cast<int>(span->begin);
    content_end = static_cast<int>(span->end);
    return 0;
}

int GetTagContent(const char* text, const char* open_tag, const char* close_tag, int start, int& content_begin,
                  int& content_end, std::span<char> out)
{
    int begin = 0;
    int end = 0;
    if (FindTagSpan(text, open_tag, close_tag, start, begin, end) != 0) {
        return -1;
    }
    content_begin = begin;
    content_end = end;
    const auto length = static_cast<std::size_t>(end - begin);
    if (length >= out.size()) {
        return kTagContentTooLong;
    }
    std::memcpy(out.data(), text + begin, length);
    out[length] = '\0';
    return 0;
}

int CheckDefinitionText(const char* text)
{
    if (!text) {
        return 0;
    }
    // The whole text must fit the store's text buffer with its NUL.
    const std::size_t length = strnlen(text, kDefinitionTextSize);
    if (length >= kDefinitionTextSize) {
        return 0;
    }
    const std::string_view view(text, length);
    if (!FindSpan(view, "<zanto>", "</zanto>")) {
        return 0;
    }
    // The resolution blocks are searched in the whole text, inside the root or not.
    if (!ResolutionBlockComplete(view, "<dpi360>", "</dpi360>")
        || !ResolutionBlockComplete(view, "<dpi720>", "</dpi720>")) {
        return 0;
    }
    return 1;
}

int CheckImportedText(const char* text, UnusableValue* unusable)
{
    if (!CheckDefinitionText(text)) {
        return 0;
    }
    // A validated text holds every paper; read each as a slot would and check its values.
    std::array<char, kPaperSlotSize> block{};
    for (const int dpi : definition_layout::kResolutions) {
        const char* resolution = dpi == 360 ? "dpi360" : "dpi720";
        for (int n = 1; n <= kPaperCount; ++n) {
            const PaperTag tag(n, false);
            const std::string name(tag.view().substr(1, tag.view().size() - 2));
            std::array<int, kPaperValueCount> v{};
            if (GetPaperBlock(text, name.c_str(), resolution, block) != 0
                || !ParsePaperBlock(block.data(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9])) {
                return 0;
            }
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (v[i] < kPaperValueRanges[i].min || v[i] > kPaperValueRanges[i].max) {
                    if (unusable) {
                        *unusable = {dpi, n, i, v[i]};
                    }
                    return 0;
                }
            }
        }
    }
    return 1;
}

std::string DescribeUnusableValue(const UnusableValue& unusable)
{
    if (unusable.value_index >= kValueTags.size()) {
        return {};
    }
    const PaperValueRange range = kPaperValueRanges[unusable.value_index];
    return std::string(kValueTags[unusable.value_index].open) + " of "
        + std::string(PaperTag(unusable.paper_number, false).view()) + " in <dpi"
        + std::to_string(unusable.resolution_dpi) + ">: " + std::to_string(unusable.value) + " is outside "
        + std::to_string(range.min) + ".." + std::to_string(range.max);
}

int CheckPaperBlock(const char* resolution_block, int photo_black, int position, int color_output)
{
    const int paper_number = GetPaperNumber(photo_black, position, color_output);
    if (!resolution_block || paper_number == 0) {
        return 0;
    }
    return PaperBlockComplete(resolution_block, paper_number) ? 1 : 0;
}

int GetPaperBlock(const char* text, const char* paper_name, const char* resolution_name, std::span<char> slot)
{
    if (!text || !paper_name || !resolution_name) {
        return -1;
    }
    // The resolution block is a piece as large as the whole text buffer at most.
    const auto resolution_block =
        FindContent(text, NamedTag(resolution_name, false), NamedTag(resolution_name, true), kDefinitionTextSize);
    if (!resolution_block) {
        return -1;
    }
    const auto paper_block =
        FindContent(*resolution_block, NamedTag(paper_name, false), NamedTag(paper_name, true), slot.size());
    if (!paper_block) {
        return -1;
    }
    std::memcpy(slot.data(), paper_block->data(), paper_block->size());
    slot[paper_block->size()] = '\0';
    return 0;
}

int ParsePaperBlock(const char* block, int& gamma, int& bothway, int& inkdensity, int& delaytime, int& feedoffset,
                    int& vacuum, int& rolltension, int& paperthick, int& gap, int& mono)
{
    if (!block) {
        return 0;
    }
    const int found = ReadValues(
        block,
        {&gamma, &bothway, &inkdensity, &delaytime, &feedoffset, &vacuum, &rolltension, &paperthick, &gap, &mono});
    return found == kPaperValueCount ? 1 : 0;
}

void FormatPaperBlock(std::span<char, kPaperLineSize> out, int gamma, int bothway, int inkdensity, int delaytime,
                      int feedoffset, int vacuum, int rolltension, int paperthick, int gap, int mono)
{
    // Ten tag pairs take 200 bytes and ten 32-bit numbers at most 110: the line always fits.
    TextWriter writer(out);
    definition_layout::AppendValueLine(
        writer, {gamma, bothway, inkdensity, delaytime, feedoffset, vacuum, rolltension, paperthick, gap, mono});
    writer.Finish();
}

std::size_t BuildDefinitionText(std::span<char> out, const PaperLineSource& source)
{
    return definition_layout::BuildText(out, [&source](int dpi, int paper_number, TextWriter& writer) {
        std::array<char, kPaperLineSize> line{};
        if (source) {
            source(dpi, paper_number, std::span<char, kPaperLineSize>(line));
        }
        line.back() = '\0';
        writer.Append(line.data());
    });
}

std::size_t BuildDefaultDefinitionText(std::span<char> out)
{
    return definition_layout::BuildText(out, definition_layout::AppendDefaultLine);
}

void DefaultPaperLine(int resolution_dpi, int paper_number, std::span<char, kPaperLineSize> line)
{
    TextWriter writer(line);
    definition_layout::AppendDefaultLine(resolution_dpi, paper_number, writer);
    writer.Finish();
}
