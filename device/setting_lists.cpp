// Shape checks of the shared printer-setting lists (the rows themselves are constant tables in
// setting_lists.h so that every reader compiles in the same rows), and the item and capability
// access through the host's plotter definition.
#include "device/setting_lists.h"

#include <string_view>

#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "plotcfg/custom_data.h"
#include "plotcfg/plotter_capabilities.h"
#include "plotcfg/plotter_configuration.h"
#include "plotcfg/plotter_definition.h"
#include "plotcfg/res_color_mem.h"

namespace {

// The last array element must have an empty name, and walking the rows as every reader does must
// stop exactly there, so no earlier row has an empty name. For example, PaperTypeListD has 5
// elements: N - 1 is 4, and the walk counts 4 rows.
template <typename Entry, std::size_t N>
constexpr bool EndsWithEmptyRow(const Entry (&list)[N])
{
    return list[N - 1].name[0] == u'\0' && ListRowCount(list) == static_cast<int>(N - 1);
}

// WithResolutionSuffix adds kResolutionKeyCount to a _360 key. For each of the 10 keys from
// GammaMode_360 on, the key 10 places later must carry the same stem with _720, so GammaMode_360
// maps to GammaMode_720. The || short-circuit runs substr only after both suffix checks pass, so
// size() - 4 never wraps.
constexpr bool KeyNamesMatchSuffixBlocks()
{
    for (int i = 0; i < kResolutionKeyCount; ++i) {
        const auto key_360 = static_cast<CustomKey>(static_cast<int>(CustomKey::GammaMode_360) + i);
        std::u16string_view name_360 = CustomKeyName(key_360);
        std::u16string_view name_720 = CustomKeyName(WithResolutionSuffix(key_360, true));
        if (!name_360.ends_with(u"_360") || !name_720.ends_with(u"_720")
            || name_360.substr(0, name_360.size() - 4) != name_720.substr(0, name_720.size() - 4)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// These row counts fix the list lengths that the dialogs and the device index by position, so a
// row added or removed fails the build.
static_assert(EndsWithEmptyRow(PaperTypeListA) && ListRowCount(PaperTypeListA) == 6);
static_assert(EndsWithEmptyRow(PaperTypeListB) && ListRowCount(PaperTypeListB) == 6);
static_assert(EndsWithEmptyRow(PaperTypeListC) && ListRowCount(PaperTypeListC) == 6);
static_assert(EndsWithEmptyRow(PaperTypeListD) && ListRowCount(PaperTypeListD) == 4);
static_assert(EndsWithEmptyRow(GammaList) && ListRowCount(GammaList) == 2);
static_assert(EndsWithEmptyRow(MonoGammaList) && ListRowCount(MonoGammaList) == 5);
static_assert(EndsWithEmptyRow(ColorModeList) && ListRowCount(ColorModeList) == 2);
static_assert(EndsWithEmptyRow(BackTensionList) && ListRowCount(BackTensionList) == 4);
static_assert(EndsWithEmptyRow(PlatenGapList) && ListRowCount(PlatenGapList) == 5);
static_assert(KeyNamesMatchSuffixBlocks());
// If the name table were shorter than the enum, its trailing entries would be null and this check
// could not be evaluated at compile time. It therefore also pins the table's last entry to the
// last enumerator.
static_assert(std::u16string_view(CustomKeyName(CustomKey::RollTensionMode_720)) == u"RollTensionMode_720");

namespace {

// Compares a NUL-padded row name up to its first NUL with the expected text, usable in constant
// expressions.
constexpr bool NameIs(const WCHAR* name, std::u16string_view expected)
{
    return std::u16string_view(name) == expected;
}

}  // namespace

// Rows that the device and the dialogs depend on by position.
static_assert(ColorModeList[1].value == 2 && NameIs(ColorModeList[1].name, u"Vivid"));
static_assert(NameIs(PaperTypeListC[4].name, u"Media Type 9") && PaperTypeListC[4].mono_gamma == 0);
// The mono_gamma flags pin which monochrome rows switch to the mono gamma list: rows 3 and 4 of B
// but not row 5.
static_assert(PaperTypeListB[3].mono_gamma == 1 && PaperTypeListB[4].mono_gamma == 1
              && PaperTypeListB[5].mono_gamma == 0);
static_assert(PaperTypeListD[0].mono_gamma == 1 && PaperTypeListD[3].mono_gamma == 1);
// Both 2.2 rows hold 220 (gamma times 100), and the mono list starts at 1.6.
static_assert(GammaList[1].value == 220 && MonoGammaList[3].value == 220 && MonoGammaList[0].value == 160);
static_assert(NameIs(BackTensionList[3].name, u"Extra High") && NameIs(PlatenGapList[4].name, u"Narrow"));

// ---------------------------------------------------------------------------------------------
// Item and capability access
// ---------------------------------------------------------------------------------------------

namespace {

// Walks definition, configuration, custom configurations, then the item named by the key. A
// missing step at any point gives an empty pointer, so every caller treats absence the same way.
KT_Smart_Pointer<KT_Custom_Config_Item> FindConfigItem(const KT_Plotter_Definition& definition, CustomKey key)
{
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    if (!configuration) {
        return {};
    }
    KT_Smart_Pointer<KT_Custom_Configurations> custom = configuration->get_custom_configuration();
    if (!custom) {
        return {};
    }
    return custom->find_config_item(CustomKeyName(key));
}

// Empty when the item is missing or holds no value object.
KT_Smart_Pointer<KT_Custom_Data> FindConfigValue(const KT_Plotter_Definition& definition, CustomKey key)
{
    KT_Smart_Pointer<KT_Custom_Config_Item> item = FindConfigItem(definition, key);
    if (!item) {
        return {};
    }
    return item->get_config_value();
}

// The same walk as FindConfigItem, over the capabilities side of the definition.
KT_Smart_Pointer<KT_Custom_Capability> FindCapability(const KT_Plotter_Definition& definition, CustomKey key)
{
    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = definition.get_plotter_capabilities();
    if (!capabilities) {
        return {};
    }
    KT_Smart_Pointer<KT_Custom_Capabilities> custom = capabilities->get_custom_capabilities();
    if (!custom) {
        return {};
    }
    return custom->find_capability(CustomKeyName(key));
}

// The item keeps its own copy of the value object, so the new object is freed after the hand
// over whatever the answer.
template <class Data, class Value>
bool WriteValue(const KT_Plotter_Definition& definition, CustomKey key, Value value)
{
    // The item is looked up first, so no value object is allocated for a missing key. Because of
    // the && short-circuit, a failing set_value leaves the item untouched, and the owning pointer
    // frees the new object on every return path.
    KT_Smart_Pointer<KT_Custom_Config_Item> item = FindConfigItem(definition, key);
    if (!item) {
        return false;
    }
    KT_Owning_Pointer<Data> data(new Data());
    if (!data) {
        return false;
    }
    return data->set_value(value) && item->set_config_value(data.get());
}

}  // namespace

// The && short-circuit means value is written only by get_value, and stays untouched when the item
// or its value object is missing.
bool ReadConfigItem(const KT_Plotter_Definition& definition, CustomKey key, LONG& value)
{
    KT_Smart_Pointer<KT_Custom_Data> data = FindConfigValue(definition, key);
    return data && data->get_value(value);
}

bool ReadConfigItem(const KT_Plotter_Definition& definition, CustomKey key, bool& value)
{
    KT_Smart_Pointer<KT_Custom_Data> data = FindConfigValue(definition, key);
    return data && data->get_value(value);
}

// The found capability reference is released on return; only its existence is reported.
bool HasCustomCapability(const KT_Plotter_Definition& definition, CustomKey key)
{
    return static_cast<bool>(FindCapability(definition, key));
}

// The returned pointer outlives the local references released on return. It stays valid only as
// long as the definition holds the capability's default data.
const WCHAR* CapabilityText(const KT_Plotter_Definition& definition, CustomKey key)
{
    KT_Smart_Pointer<KT_Custom_Capability> capability = FindCapability(definition, key);
    if (!capability) {
        return nullptr;
    }
    KT_Smart_Pointer<KT_Custom_Data> data = capability->get_default_data_value();
    const WCHAR* value = nullptr;
    if (!data || !data->get_value(value)) {
        return nullptr;
    }
    return value;
}

// The copy is attempted only when CapabilityText found a text.
bool ReadCapabilityText(const KT_Plotter_Definition& definition, CustomKey key, KT_String& text)
{
    const WCHAR* value = CapabilityText(definition, key);
    return value && text.copy(value);
}

// The overload picks the host's long data class, and the bool overload the boolean one. WriteValue
// deduces the value type from the argument.
bool WriteConfigItem(const KT_Plotter_Definition& definition, CustomKey key, LONG value)
{
    return WriteValue<KT_Std_Long_Custom_Data>(definition, key, value);
}

bool WriteConfigItem(const KT_Plotter_Definition& definition, CustomKey key, bool value)
{
    return WriteValue<KT_Std_Boolean_Custom_Data>(definition, key, value);
}

// Configuration, resolution-colour-memory part and settings are each required; a missing one
// counts as monochrome. Otherwise the depth decides: 4 or 256 gives colour, while 8, for example,
// gives monochrome.
bool IsColorOutput(const KT_Plotter_Definition& definition)
{
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    if (!configuration) {
        return false;
    }
    KT_Smart_Pointer<KT_ResColorMem_Configuration> res_color_mem = configuration->get_res_color_mem_configuration();
    if (!res_color_mem) {
        return false;
    }
    KT_Smart_Pointer<KT_ResColorMem_Settings> settings = res_color_mem->get_rescolormem_settings();
    return settings && IsColorOutput(settings->get_color_depth());
}
