// The media size lists and media identifier tables, and the lookup of a media size name.
#include "device/media_lists.h"

#include <array>
#include <string_view>

namespace {

// Source 0, "P0": roll paper.
constexpr MediaSizeEntry kWideRollPaperRows[] = {
    // name, paper id, width, height, printable width, printable height
    {u"A4 Roll Paper Portrait", 9, 2976, 4209, 2892, 4125},
    {u"A4 Roll Paper Landscape", 256, 4209, 2976, 4125, 2892},
    {u"A3 Roll Paper Portrait", 8, 4209, 5953, 4125, 5869},
    {u"A3 Roll Paper Landscape", 256, 5953, 4209, 5869, 4125},
    {u"A2 Roll Paper Portrait", 257, 5953, 8419, 5869, 8335},
    {u"A2 Roll Paper Landscape", 256, 8419, 5953, 8335, 5869},
    {u"A1 Roll Paper Portrait", 606, 8419, 11920, 8335, 11836},
    {u"A1 Roll Paper Landscape", 256, 11920, 8419, 11836, 8335},
    {u"A0 Roll Paper Portrait", 605, 11920, 16852, 11836, 16768},
    {u"ANSI B Roll Paper Portrait", 262, 3960, 6120, 3876, 6036},
    {u"ANSI B Roll Paper Landscape", 256, 6120, 3960, 6036, 3876},
    {u"ANSI C Roll Paper Portrait", 261, 6120, 7920, 6036, 7836},
    {u"ANSI C Roll Paper Landscape", 256, 7920, 6120, 7836, 6036},
    {u"ANSI D Roll Paper Portrait", 611, 7920, 12240, 7836, 12156},
    {u"ANSI D Roll Paper Landscape", 256, 12240, 7920, 12156, 7836},
    {u"ANSI E Roll Paper Portrait", 610, 12240, 15840, 12156, 15756},
    {u"ANSI E Roll Paper Landscape", 256, 15840, 12240, 15756, 12156},
    {u"ARCH A Roll Paper Portrait", 256, 3240, 4320, 3156, 4236},
    {u"ARCH A Roll Paper Landscape", 256, 4320, 3240, 4236, 3156},
    {u"ARCH B Roll Paper Portrait", 256, 4320, 6480, 4236, 6396},
    {u"ARCH B Roll Paper Landscape", 256, 6480, 4320, 6396, 4236},
    {u"ARCH C Roll Paper Portrait", 256, 6480, 8640, 6396, 8556},
    {u"ARCH C Roll Paper Landscape", 256, 8640, 6480, 8556, 6396},
    {u"ARCH D Roll Paper Portrait", 256, 8640, 12960, 8556, 12876},
    {u"ARCH D Roll Paper Landscape", 256, 12960, 8640, 12876, 8556},
    {u"ARCH E Roll Paper Portrait", 256, 12960, 17280, 12876, 17196},
    {u"UserDefined", 256, 0, 0, 0, 0},
};
// One identifier a line, as the rows of the list above.
// clang-format off
constexpr const WCHAR* kWideRollPaperIdentifiers[] = {
    u"A4_Roll_Paper_Portrait",
    u"A4_Roll_Paper_Landscape",
    u"A3_Roll_Paper_Portrait",
    u"A3_Roll_Paper_Landscape",
    u"A2_Roll_Paper_Portrait",
    u"A2_Roll_Paper_Landscape",
    u"A1_Roll_Paper_Portrait",
    u"A1_Roll_Paper_Landscape",
    u"A0_Roll_Paper_Portrait",
    u"ANSI_B_Roll_Paper_Portrait",
    u"ANSI_B_Roll_Paper_Landscape",
    u"ANSI_C_Roll_Paper_Portrait",
    u"ANSI_C_Roll_Paper_Landscape",
    u"ANSI_D_Roll_Paper_Portrait",
    u"ANSI_D_Roll_Paper_Landscape",
    u"ANSI_E_Roll_Paper_Portrait",
    u"ANSI_E_Roll_Paper_Landscape",
    u"ARCH_A_Roll_Paper_Portrait",
    u"ARCH_A_Roll_Paper_Landscape",
    u"ARCH_B_Roll_Paper_Portrait",
    u"ARCH_B_Roll_Paper_Landscape",
    u"ARCH_C_Roll_Paper_Portrait",
    u"ARCH_C_Roll_Paper_Landscape",
    u"ARCH_D_Roll_Paper_Portrait",
    u"ARCH_D_Roll_Paper_Landscape",
    u"ARCH_E_Roll_Paper_Portrait",
    u"UserDefined",
};
// clang-format on
// Rows of the wide list that the narrow list holds.
constexpr int kNarrowRollPaperSelection[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 17, 18, 19, 20, 21, 22, 23, 26};

// Source 1, "P1": save roll paper.
constexpr MediaSizeEntry kWideSaveRollPaperRows[] = {
    // name, paper id, width, height, printable width, printable height
    {u"A4 Save Roll Paper", 9, 2976, 4209, 2892, 4209},
    {u"A3 Save Roll Paper", 8, 4209, 5953, 4125, 5953},
    {u"A2 Save Roll Paper", 257, 5953, 8419, 5869, 8419},
    {u"A1 Save Roll Paper", 606, 8419, 11920, 8335, 11920},
    {u"A0 Save Roll Paper", 605, 11920, 16852, 11836, 16852},
    {u"ANSI B Save Roll Paper", 262, 3960, 6120, 3876, 6120},
    {u"ANSI C Save Roll Paper", 261, 6120, 7920, 6036, 7920},
    {u"ANSI D Save Roll Paper", 611, 7920, 12240, 7836, 12240},
    {u"ANSI E Save Roll Paper", 610, 12240, 15840, 12156, 15840},
    {u"ARCH A Save Roll Paper", 256, 3240, 4320, 3156, 4320},
    {u"ARCH B Save Roll Paper", 256, 4320, 6480, 4236, 6480},
    {u"ARCH C Save Roll Paper", 256, 6480, 8640, 6396, 8640},
    {u"ARCH D Save Roll Paper", 256, 8640, 12960, 8556, 12960},
    {u"ARCH E Save Roll Paper", 256, 12960, 17280, 12876, 17280},
    {u"UserDefined", 256, 0, 0, 0, 0},
};
// clang-format off
constexpr const WCHAR* kWideSaveRollPaperIdentifiers[] = {
    u"A4_Save_Roll_Paper",
    u"A3_Save_Roll_Paper",
    u"A2_Save_Roll_Paper",
    u"A1_Save_Roll_Paper",
    u"A0_Save_Roll_Paper",
    u"ANSI_B_Save_Roll_Paper",
    u"ANSI_C_Save_Roll_Paper",
    u"ANSI_D_Save_Roll_Paper",
    u"ANSI_E_Save_Roll_Paper",
    u"ARCH_A_Save_Roll_Paper",
    u"ARCH_B_Save_Roll_Paper",
    u"ARCH_C_Save_Roll_Paper",
    u"ARCH_D_Save_Roll_Paper",
    u"ARCH_E_Save_Roll_Paper",
    u"UserDefined",
};
// clang-format on
// Rows of the wide list that the narrow list holds.
constexpr int kNarrowSaveRollPaperSelection[] = {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 14};

// Source 2, "P2": roll paper borderless. The printable width exceeds the paper width; the module
// takes the values as they stand.
constexpr MediaSizeEntry kWideRollPaperBorderlessRows[] = {
    // name, paper id, width, height, printable width, printable height
    {u"A2 Roll Borderless Landscape", 256, 8419, 5981, 8503, 5981},
    {u"A1 Roll Borderless Portrait", 256, 8419, 11948, 8503, 11948},
    {u"ANSI B Roll Borderless Landscape", 256, 6120, 3988, 6204, 3988},
    {u"ANSI C Roll Borderless Portrait", 256, 6120, 7948, 6204, 7948},
    {u"ANSI E Roll Borderless Landscape", 256, 15840, 12268, 15924, 12268},
    {u"ARCH C Roll Borderless Landscape", 256, 8640, 6508, 8724, 6508},
    {u"ARCH D Roll Borderless Portrait", 256, 8640, 12988, 8724, 12988},
    {u"ARCH D Roll Borderless Landscape", 256, 12960, 8668, 13044, 8668},
    {u"ARCH E Roll Borderless Portrait", 256, 12960, 17308, 13044, 17308},
    {u"UserDefined", 256, 0, 0, 0, 0},
};
// clang-format off
constexpr const WCHAR* kWideRollPaperBorderlessIdentifiers[] = {
    u"A2_Roll_Borderless_Landscape",
    u"A1_Roll_Borderless_Portrait",
    u"ANSI_B_Roll_Borderless_Landscape",
    u"ANSI_C_Roll_Borderless_Portrait",
    u"ANSI_E_Roll_Borderless_Landscape",
    u"ARCH_C_Roll_Borderless_Landscape",
    u"ARCH_D_Roll_Borderless_Portrait",
    u"ARCH_D_Roll_Borderless_Landscape",
    u"ARCH_E_Roll_Borderless_Portrait",
    u"UserDefined",
};
// clang-format on
// Rows of the wide list that the narrow list holds.
constexpr int kNarrowRollPaperBorderlessSelection[] = {0, 1, 2, 3, 5, 6, 9};

// Source 3, "P3": manual feed.
constexpr MediaSizeEntry kWideManualFeedRows[] = {
    // name, paper id, width, height, printable width, printable height
    {u"A4 Manual Feed", 9, 2976, 4209, 2892, 3969},
    {u"A3 Manual Feed", 8, 4209, 5953, 4125, 5713},
    {u"A2 Manual Feed", 257, 5953, 8419, 5869, 8179},
    {u"A1 Manual Feed", 606, 8419, 11920, 8335, 11680},
    {u"A0 Manual Feed", 605, 11920, 16852, 11836, 16612},
    {u"ANSI B Manual Feed", 262, 3960, 6120, 3876, 5880},
    {u"ANSI C Manual Feed", 261, 6120, 7920, 6036, 7680},
    {u"ANSI D Manual Feed", 611, 7920, 12240, 7836, 12000},
    {u"ANSI E Manual Feed", 610, 12240, 15840, 12156, 15600},
    {u"ARCH A Manual Feed", 256, 3240, 4320, 3156, 4080},
    {u"ARCH B Manual Feed", 256, 4320, 6480, 4236, 6240},
    {u"ARCH C Manual Feed", 256, 6480, 8640, 6396, 8400},
    {u"ARCH D Manual Feed", 256, 8640, 12960, 8556, 12720},
    {u"ARCH E Manual Feed", 256, 12960, 17280, 12876, 17040},
    {u"UserDefined", 256, 0, 0, 0, 0},
};
// clang-format off
constexpr const WCHAR* kWideManualFeedIdentifiers[] = {
    u"A4_Manual_Feed",
    u"A3_Manual_Feed",
    u"A2_Manual_Feed",
    u"A1_Manual_Feed",
    u"A0_Manual_Feed",
    u"ANSI_B_Manual_Feed",
    u"ANSI_C_Manual_Feed",
    u"ANSI_D_Manual_Feed",
    u"ANSI_E_Manual_Feed",
    u"ARCH_A_Manual_Feed",
    u"ARCH_B_Manual_Feed",
    u"ARCH_C_Manual_Feed",
    u"ARCH_D_Manual_Feed",
    u"ARCH_E_Manual_Feed",
    u"UserDefined",
};
// clang-format on
// Rows of the wide list that the narrow list holds.
constexpr int kNarrowManualFeedSelection[] = {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 14};
// A narrow list: the selected rows of a wide list, in the wide list's order.
template <std::size_t N, std::size_t W>
constexpr std::array<MediaSizeEntry, N> SelectRows(const MediaSizeEntry (&wide)[W], const int (&selection)[N])
{
    // The narrow lists are constexpr, so this always runs at compile time: a selection index at or
    // past W is an out-of-bounds read, which stops compilation instead of yielding a wrong row.
    // The value-initialized array is filled slot by slot, one slot per selection entry.
    std::array<MediaSizeEntry, N> rows{};
    for (std::size_t i = 0; i < N; ++i) {
        // Example: the roll paper selection gives narrow row 7 = wide row 9, "ANSI B Roll Paper
        // Portrait", because wide rows 7 (A1 landscape) and 8 (A0 portrait) are left out.
        rows[i] = wide[selection[i]];
    }
    return rows;
}

// Same walk as SelectRows, over identifiers. Each narrow list is built with the selection array of
// its rows, which keeps every narrow identifier at the index of its row.
template <std::size_t N, std::size_t W>
constexpr std::array<const WCHAR*, N> SelectIdentifiers(const WCHAR* const (&wide)[W], const int (&selection)[N])
{
    std::array<const WCHAR*, N> identifiers{};
    for (std::size_t i = 0; i < N; ++i) {
        identifiers[i] = wide[selection[i]];
    }
    return identifiers;
}

// The narrow rows are copies of wide rows, so a value changed in a wide row reaches the narrow
// list too. They are std::arrays, while the wide lists stay plain arrays; both convert to the
// spans of MediaSizeList.
constexpr auto kNarrowRollPaperRows = SelectRows(kWideRollPaperRows, kNarrowRollPaperSelection);
constexpr auto kNarrowSaveRollPaperRows = SelectRows(kWideSaveRollPaperRows, kNarrowSaveRollPaperSelection);
constexpr auto kNarrowRollPaperBorderlessRows =
    SelectRows(kWideRollPaperBorderlessRows, kNarrowRollPaperBorderlessSelection);
constexpr auto kNarrowManualFeedRows = SelectRows(kWideManualFeedRows, kNarrowManualFeedSelection);

// Each uses the same selection as the row list above it; the static_asserts below check that names
// and identifiers still line up after the selection.
constexpr auto kNarrowRollPaperIdentifiers = SelectIdentifiers(kWideRollPaperIdentifiers, kNarrowRollPaperSelection);
constexpr auto kNarrowSaveRollPaperIdentifiers =
    SelectIdentifiers(kWideSaveRollPaperIdentifiers, kNarrowSaveRollPaperSelection);
constexpr auto kNarrowRollPaperBorderlessIdentifiers =
    SelectIdentifiers(kWideRollPaperBorderlessIdentifiers, kNarrowRollPaperBorderlessSelection);
constexpr auto kNarrowManualFeedIdentifiers = SelectIdentifiers(kWideManualFeedIdentifiers, kNarrowManualFeedSelection);

// Indexed by variant (0 narrow, 1 wide), then by media source.
const MediaSizeList kMediaSizeLists[2][kMediaSourceCount] = {
    {
        {kNarrowRollPaperRows, kNarrowRollPaperIdentifiers},
        {kNarrowSaveRollPaperRows, kNarrowSaveRollPaperIdentifiers},
        {kNarrowRollPaperBorderlessRows, kNarrowRollPaperBorderlessIdentifiers},
        {kNarrowManualFeedRows, kNarrowManualFeedIdentifiers},
    },
    {
        {kWideRollPaperRows, kWideRollPaperIdentifiers},
        {kWideSaveRollPaperRows, kWideSaveRollPaperIdentifiers},
        {kWideRollPaperBorderlessRows, kWideRollPaperBorderlessIdentifiers},
        {kWideManualFeedRows, kWideManualFeedIdentifiers},
    },
};

// ---------------------------------------------------------------------------------------------
// Compile-time checks of the tables
// ---------------------------------------------------------------------------------------------

// In the English table a row's identifier is its name with every space replaced by an
// underscore; the last row is "UserDefined" with paper id 256 and no size.
template <class Rows, class Identifiers>
constexpr bool IdentifiersFollowNames(const Rows& rows, const Identifiers& identifiers)
{
    // std::size takes both the plain wide arrays and the narrow std::arrays, so one template
    // checks all eight pairs. A count mismatch fails, and so does an empty list, because the last
    // row is read below.
    const std::size_t count = std::size(rows);
    if (count != std::size(identifiers) || count == 0) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::u16string_view name = rows[i].name;
        std::u16string_view identifier = identifiers[i];
        // The lengths must be equal, since the mapping swaps one character for one. A name must
        // also leave room for its terminator in the 60-character name field, so it may have at
        // most 59 characters.
        if (name.size() != identifier.size() || name.size() >= kMediaNameLength) {
            return false;
        }
        for (std::size_t c = 0; c < name.size(); ++c) {
            // Example: the row "A4 Roll Paper Portrait" passes only with "A4_Roll_Paper_Portrait".
            // Any other difference fails the check, case included.
            if (identifier[c] != (name[c] == u' ' ? u'_' : name[c])) {
                return false;
            }
        }
    }
    // The last row must be the row that user_defined_row() returns: named "UserDefined", paper id
    // 256, and all four sizes 0.
    const MediaSizeEntry& last = rows[count - 1];
    return std::u16string_view(last.name) == kUserDefinedName && last.paper_id == 256 && last.width == 0
        && last.height == 0 && last.printable_width == 0 && last.printable_height == 0;
}

// Within one list no identifier begins another, so at most one row matches a name.
template <class Identifiers>
constexpr bool NoIdentifierPrefixesAnother(const Identifiers& identifiers)
{
    // Every ordered pair of distinct positions is tested. Two equal identifiers fail too, because
    // each begins with the other.
    const std::size_t count = std::size(identifiers);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
            // Example: "A4_Roll_Paper_Portrait" and "A4_Roll_Paper_Landscape" share the text
            // "A4_Roll_Paper_", but neither begins the other, so they pass.
            if (i != j && std::u16string_view(identifiers[j]).starts_with(std::u16string_view(identifiers[i]))) {
                return false;
            }
        }
    }
    return true;
}

// The narrow checks also prove that each selection ends at the wide UserDefined row, for example
// index 26 of the roll paper list. They also prove that each narrow pair kept matching names and
// identifiers.
static_assert(IdentifiersFollowNames(kWideRollPaperRows, kWideRollPaperIdentifiers));
static_assert(IdentifiersFollowNames(kWideSaveRollPaperRows, kWideSaveRollPaperIdentifiers));
static_assert(IdentifiersFollowNames(kWideRollPaperBorderlessRows, kWideRollPaperBorderlessIdentifiers));
static_assert(IdentifiersFollowNames(kWideManualFeedRows, kWideManualFeedIdentifiers));
static_assert(IdentifiersFollowNames(kNarrowRollPaperRows, kNarrowRollPaperIdentifiers));
static_assert(IdentifiersFollowNames(kNarrowSaveRollPaperRows, kNarrowSaveRollPaperIdentifiers));
static_assert(IdentifiersFollowNames(kNarrowRollPaperBorderlessRows, kNarrowRollPaperBorderlessIdentifiers));
static_assert(IdentifiersFollowNames(kNarrowManualFeedRows, kNarrowManualFeedIdentifiers));
// The prefix check runs only on the wide lists. None of the current selections repeats an index,
// so each narrow list holds distinct wide identifiers, and the wide check covers it.
static_assert(NoIdentifierPrefixesAnother(kWideRollPaperIdentifiers));
static_assert(NoIdentifierPrefixesAnother(kWideSaveRollPaperIdentifiers));
static_assert(NoIdentifierPrefixesAnother(kWideRollPaperBorderlessIdentifiers));
static_assert(NoIdentifierPrefixesAnother(kWideManualFeedIdentifiers));
// The counts pin the table sizes. Adding or removing a row in a wide table, or an index in a
// selection, stops compilation until these numbers change. Example: 27 wide roll rows, 20 of them
// selected.
static_assert(std::size(kWideRollPaperRows) == 27 && kNarrowRollPaperRows.size() == 20);
static_assert(std::size(kWideSaveRollPaperRows) == 15 && kNarrowSaveRollPaperRows.size() == 12);
static_assert(std::size(kWideRollPaperBorderlessRows) == 10 && kNarrowRollPaperBorderlessRows.size() == 7);
static_assert(std::size(kWideManualFeedRows) == 15 && kNarrowManualFeedRows.size() == 12);

// The narrow variant takes paper up to 24 inches (8640 dots at 360 dpi) wide.
template <class Rows>
constexpr bool NarrowerThan24Inches(const Rows& rows)
{
    // Only the paper width is compared. A1 portrait (8419 dots) passes, while A1 landscape (11920
    // dots) would fail; that is why the roll paper selection leaves out wide row 7.
    for (const MediaSizeEntry& row : rows) {
        if (row.width > 8640) {
            return false;
        }
    }
    return true;
}
// The borderless narrow list passes as well: its ARCH C landscape row has a printable width of
// 8724 but a width of 8640, and only the width counts.
static_assert(NarrowerThan24Inches(kNarrowRollPaperRows) && NarrowerThan24Inches(kNarrowSaveRollPaperRows)
              && NarrowerThan24Inches(kNarrowRollPaperBorderlessRows) && NarrowerThan24Inches(kNarrowManualFeedRows));

}  // namespace

const MediaSizeList* SelectMediaSizeList(std::int32_t device_id, std::int32_t media_source) noexcept
{
    // Only device ids 0..3 and sources 0..3 are accepted. Any other value gives null, which a
    // caller has to check before reading the list.
    if (device_id < 0 || device_id > 3 || media_source < 0 || media_source >= kMediaSourceCount) {
        return nullptr;
    }
    // Ids 0 and 1 take the narrow variant, 2 and 3 the wide one. Example: device 3 with source 2
    // gives the wide borderless list of ten rows.
    return &kMediaSizeLists[device_id >= 2 ? 1 : 0][media_source];
}

int FindMediaSizeRow(const MediaSizeList& list, const WCHAR* size_name) noexcept
{
    // A null name is treated as empty. No shown identifier is empty, so an empty name matches none
    // and the result is -1.
    std::u16string_view name = size_name ? size_name : u"";
    // Example: "User-Custom" is looked up as "UserDefined". It then matches only the last row of
    // any list, because no other identifier is a prefix of it.
    if (name.starts_with(kUserSizePrefix)) {
        name = kUserDefinedName;
    }
    int found = -1;
    // Every row is tried, and a later match overwrites an earlier one. The prefix checks leave at
    // most one identifier that begins a given name, so for these tables the order does not change
    // the answer.
    for (int row = 0; row < list.row_count(); ++row) {
        // The host name may go on after the identifier: "A3_Manual_Feed" followed by any further
        // text still finds row 1 of either manual feed list. The comparison is by code unit, so a
        // name that differs only in case finds nothing.
        if (name.starts_with(std::u16string_view(list.identifiers[static_cast<std::size_t>(row)]))) {
            found = row;
        }
    }
    // A name that no identifier begins gives -1. The UserDefined row is not taken as a fallback
    // here; it is reached only through the "User-" prefix or a name that begins with
    // "UserDefined".
    return found;
}
