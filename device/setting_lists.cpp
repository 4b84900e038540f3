// Shape checks of the shared printer-setting lists. The rows themselves are constant tables in
// setting_lists.h so that every reader compiles in the same rows.
#include "device/setting_lists.h"

#include <string_view>

namespace {

template <typename Entry, std::size_t N>
constexpr bool EndsWithEmptyRow(const Entry (&list)[N])
{
    return list[N - 1].name[0] == u'\0' && ListRowCount(list) == static_cast<int>(N - 1);
}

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
static_assert(std::u16string_view(CustomKeyName(CustomKey::RollTensionMode_720)) == u"RollTensionMode_720");

namespace {

constexpr bool NameIs(const WCHAR* name, std::u16string_view expected)
{
    return std::u16string_view(name) == expected;
}

}  // namespace

// Rows that the device and the dialogs depend on by position.
static_assert(ColorModeList[1].value == 2 && NameIs(ColorModeList[1].name, u"Vivid"));
static_assert(NameIs(PaperTypeListC[4].name, u"Media Type 9") && PaperTypeListC[4].mono_gamma == 0);
static_assert(PaperTypeListB[3].mono_gamma == 1 && PaperTypeListB[4].mono_gamma == 1 && PaperTypeListB[5].mono_gamma == 0);
static_assert(PaperTypeListD[0].mono_gamma == 1 && PaperTypeListD[3].mono_gamma == 1);
static_assert(GammaList[1].value == 220 && MonoGammaList[3].value == 220 && MonoGammaList[0].value == 160);
static_assert(NameIs(BackTensionList[3].name, u"Extra High") && NameIs(PlatenGapList[4].name, u"Narrow"));
