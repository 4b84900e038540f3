// The printer-setting lists that the device and the Custom Properties dialogs share, and the
// names of the custom data items and custom capabilities that carry the settings between them.
//
// The dialogs show the row names and store row positions in the items; the device turns the
// positions back into values through the same rows. Every list ends with one row whose name
// is empty; a position is the 0-based index of a row before that terminating row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "win32/types.h"

// Row name capacity in wide characters, terminator included; names are NUL-padded.
inline constexpr std::size_t kSettingNameLength = 60;

struct PaperTypeEntry {
    WCHAR name[kSettingNameLength];
    std::uint8_t mono_gamma;  // 1: in monochrome output the paper takes the mono gamma list
};

struct NamedValueEntry {
    WCHAR name[kSettingNameLength];
    std::int32_t value;
};

// Paper type lists: A Matte Black colour, B Matte Black monochrome, C Photo Black colour,
// D Photo Black monochrome. The same paper may stand in several lists under one name; it is
// always identified by list and position.
inline constexpr PaperTypeEntry PaperTypeListA[] = {
    {u"Media Type 1", 0},
    {u"Media Type 2", 0},
    {u"Media Type 3", 0},
    {u"Media Type 4", 0},
    {u"Media Type 5", 0},
    {u"Media Type 6", 0},
    {u"", 0},
};
inline constexpr PaperTypeEntry PaperTypeListB[] = {
    {u"Media Type 1", 0},
    {u"Media Type 2", 0},
    {u"Media Type 3", 0},
    {u"Media Type 4", 1},
    {u"Media Type 5", 1},
    {u"Media Type 6", 0},
    {u"", 0},
};
inline constexpr PaperTypeEntry PaperTypeListC[] = {
    {u"Media Type 4", 0},
    {u"Media Type 5", 0},
    {u"Media Type 7", 0},
    {u"Media Type 8", 0},
    {u"Media Type 9", 0},
    {u"Media Type 10", 0},
    {u"", 0},
};
inline constexpr PaperTypeEntry PaperTypeListD[] = {
    {u"Media Type 7", 1}, {u"Media Type 8", 1}, {u"Media Type 9", 1}, {u"Media Type 10", 1}, {u"", 0},
};

// Gamma values are the gamma times 100.
inline constexpr NamedValueEntry GammaList[] = {
    {u"1.8", 180},
    {u"2.2", 220},
    {u"", 0},
};
inline constexpr NamedValueEntry MonoGammaList[] = {
    {u"1.6", 160}, {u"1.8", 180}, {u"2.0", 200}, {u"2.2", 220}, {u"2.4", 240}, {u"", 0},
};
// The print-command module knows the colour modes as 0 and 2.
inline constexpr NamedValueEntry ColorModeList[] = {
    {u"Photo-realistic", 0},
    {u"Vivid", 2},
    {u"", 0},
};
inline constexpr NamedValueEntry BackTensionList[] = {
    {u"Auto", 0}, {u"Normal", 1}, {u"High", 2}, {u"Extra High", 3}, {u"", 0},
};
inline constexpr NamedValueEntry PlatenGapList[] = {
    {u"Auto", 0}, {u"Wider", 1}, {u"Wide", 2}, {u"Standard", 3}, {u"Narrow", 4}, {u"", 0},
};

// Number of rows before the terminating empty-name row, found by walking the rows as every
// reader does.
template <typename Entry>
constexpr int ListRowCount(const Entry* list)
{
    int count = 0;
    while (list[count].name[0] != u'\0') {
        ++count;
    }
    return count;
}

// The custom key name table, in its fixed order. The enumerators are the item names.
// The three RASTER_IE_ names are custom capabilities that only the device reads; every other
// name is a custom configuration item.
enum class CustomKey : int {
    RASTER_IE_File_Type,
    RASTER_IE_Compression_Type,
    RASTER_IE_Module_Name,
    RASTER_RGB_Back_Color,
    RASTER_ChangeColor,
    RASTER_Draw2Black,
    RASTER_ConvertColor1,
    RASTER_ConvertColor2,
    RASTER_ConvertColor3,
    RASTER_RGB_Compare1_IndexColor,
    RASTER_RGB_Compare2_IndexColor,
    RASTER_RGB_Compare3_IndexColor,
    RASTER_RGB_Swap1_IndexColor,
    RASTER_RGB_Swap2_IndexColor,
    RASTER_RGB_Swap3_IndexColor,
    Device_ID,
    PaperKindMode_mk_color,
    PaperKindMode_mk_mono,
    PaperKindMode_pk_color,
    PaperKindMode_pk_mono,
    ColorCorrectMode,
    CartrigeOpt,
    Color10Mode,
    GammaMode_360,
    BothSideProcess_360,
    FeedOffset_360,
    InkDensity_360,
    PathDelayTime_360,
    PaperThick_360,
    VacuumIndex_360,
    PlatenGapMode_360,
    MonoGammaMode_360,
    RollTensionMode_360,
    GammaMode_720,
    BothSideProcess_720,
    FeedOffset_720,
    InkDensity_720,
    PathDelayTime_720,
    PaperThick_720,
    VacuumIndex_720,
    PlatenGapMode_720,
    MonoGammaMode_720,
    RollTensionMode_720,
    Count
};

inline constexpr std::array<const WCHAR*, static_cast<std::size_t>(CustomKey::Count)> CustomKeyNameTable = {
    u"RASTER_IE_File_Type",
    u"RASTER_IE_Compression_Type",
    u"RASTER_IE_Module_Name",
    u"RASTER_RGB_Back_Color",
    u"RASTER_ChangeColor",
    u"RASTER_Draw2Black",
    u"RASTER_ConvertColor1",
    u"RASTER_ConvertColor2",
    u"RASTER_ConvertColor3",
    u"RASTER_RGB_Compare1_IndexColor",
    u"RASTER_RGB_Compare2_IndexColor",
    u"RASTER_RGB_Compare3_IndexColor",
    u"RASTER_RGB_Swap1_IndexColor",
    u"RASTER_RGB_Swap2_IndexColor",
    u"RASTER_RGB_Swap3_IndexColor",
    u"Device_ID",
    u"PaperKindMode_mk_color",
    u"PaperKindMode_mk_mono",
    u"PaperKindMode_pk_color",
    u"PaperKindMode_pk_mono",
    u"ColorCorrectMode",
    u"CartrigeOpt",
    u"Color10Mode",
    u"GammaMode_360",
    u"BothSideProcess_360",
    u"FeedOffset_360",
    u"InkDensity_360",
    u"PathDelayTime_360",
    u"PaperThick_360",
    u"VacuumIndex_360",
    u"PlatenGapMode_360",
    u"MonoGammaMode_360",
    u"RollTensionMode_360",
    u"GammaMode_720",
    u"BothSideProcess_720",
    u"FeedOffset_720",
    u"InkDensity_720",
    u"PathDelayTime_720",
    u"PaperThick_720",
    u"VacuumIndex_720",
    u"PlatenGapMode_720",
    u"MonoGammaMode_720",
    u"RollTensionMode_720",
};

constexpr const WCHAR* CustomKeyName(CustomKey key)
{
    return CustomKeyNameTable[static_cast<std::size_t>(key)];
}

// The per-resolution settings: each exists once with the suffix _360 and once with _720, the
// _720 block standing in the same order right after the _360 block.
inline constexpr int kResolutionKeyCount = 10;

constexpr CustomKey WithResolutionSuffix(CustomKey key_360, bool use_720)
{
    return use_720 ? static_cast<CustomKey>(static_cast<int>(key_360) + kResolutionKeyCount) : key_360;
}

// ---------------------------------------------------------------------------------------------
// Positions read from items
// ---------------------------------------------------------------------------------------------

// The row at `position` of a list, or row 0 when the position does not name a row before the
// terminating row. Items are written by the dialogs, which only store listed positions, but a
// stored configuration may hold anything: a position is never used to read outside its list.
template <typename Entry>
constexpr const Entry& ListRow(const Entry* list, LONG position)
{
    if (position < 0 || position >= ListRowCount(list)) {
        return list[0];
    }
    return list[position];
}

// ---------------------------------------------------------------------------------------------
// Item and capability access through a plotter definition
//
// Every host object on the way is held by a counted reference only while the step needs it.
// A missing configuration, custom part, item or value reads as "missing": the reader applies
// its own default. None of these functions throws.
// ---------------------------------------------------------------------------------------------

class KT_Plotter_Definition;
class KT_String;

// Reads a long item. False (value untouched) when the item is missing or holds no long value.
bool ReadConfigItem(const KT_Plotter_Definition& definition, CustomKey key, LONG& value);
// Reads a boolean item: on when the low byte of its value is not zero. False (value
// untouched) when the item is missing.
bool ReadConfigItem(const KT_Plotter_Definition& definition, CustomKey key, bool& value);
// True when the custom capability exists.
bool HasCustomCapability(const KT_Plotter_Definition& definition, CustomKey key);
// The text default value of a custom capability, held by the definition; null when the
// capability is missing, has no default value, or its value is not text.
const WCHAR* CapabilityText(const KT_Plotter_Definition& definition, CustomKey key);
// Copies the text default value of a custom capability. False (text untouched) when there is
// none (as CapabilityText) or the host heap refuses the copy.
bool ReadCapabilityText(const KT_Plotter_Definition& definition, CustomKey key, KT_String& text);

// Writes a long or boolean item: a new value object on the host heap is handed to the item,
// which keeps its own copy. A missing item, or a value object that cannot be allocated, skips
// the write; the answer says whether the item now holds the value.
bool WriteConfigItem(const KT_Plotter_Definition& definition, CustomKey key, LONG value);
bool WriteConfigItem(const KT_Plotter_Definition& definition, CustomKey key, bool value);

// ---------------------------------------------------------------------------------------------
// The two rules computed the same way by the device and the dialogs
// ---------------------------------------------------------------------------------------------

// Colour output for colour depth 4 (true colour) or 256 (palette); every other depth,
// the grey forms included, is monochrome. Colour output uses paper type lists A and C,
// monochrome lists B and D.
constexpr bool IsColorOutput(LONG color_depth)
{
    return color_depth == 4 || color_depth == 256;
}
// The rule applied to the configured resolution-and-colour settings of a definition; a
// definition without configured settings counts as monochrome.
bool IsColorOutput(const KT_Plotter_Definition& definition);

// Which set of per-resolution items applies: the _360 items at exactly 360 dpi, the _720
// items at every other resolution. The device passes its own resolution (100 for media not
// measured in millimetres), the dialogs the configured x resolution.
enum class ResolutionSet { Dpi360, Dpi720 };

constexpr ResolutionSet ResolutionSuffix(double resolution)
{
    return resolution == 360.0 ? ResolutionSet::Dpi360 : ResolutionSet::Dpi720;
}

constexpr const WCHAR* ResolutionSuffixText(ResolutionSet set)
{
    return set == ResolutionSet::Dpi360 ? u"_360" : u"_720";
}

// The item of a per-resolution setting for a resolution set (key_360 is the _360 name).
constexpr CustomKey WithResolutionSuffix(CustomKey key_360, ResolutionSet set)
{
    return WithResolutionSuffix(key_360, set == ResolutionSet::Dpi720);
}
