// The host keeps its own table of the custom items' ranges. The positions the dialogs alone
// choose must be exactly the rows of the driver's lists, so that a stored configuration the
// host accepts is one the driver can read and the dialogs can show. The per-paper positions
// may also come from an imported advanced-definitions file, which may hold any position (the
// device reads one outside its list as row 0): the host takes them all, so that a
// configuration the dialogs wrote always loads again.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "../device_fixture.h"
#include "device/setting_lists.h"
#include "plotter_config.h"

namespace {

class HostRanges : public device_test::DeviceTest {};

std::string ItemConfig(const std::string& name, int value)
{
    return "{\"custom\": {\"" + name + "\": " + std::to_string(value) + "}}";
}

TEST_F(HostRanges, ListPositionsAreTheRowsOfTheDriversLists)
{
    struct Case {
        CustomKey key;
        int rows;
    };
    const Case cases[] = {
        {CustomKey::PaperKindMode_mk_color, ListRowCount(PaperTypeListA)},
        {CustomKey::PaperKindMode_mk_mono, ListRowCount(PaperTypeListB)},
        {CustomKey::PaperKindMode_pk_color, ListRowCount(PaperTypeListC)},
        {CustomKey::PaperKindMode_pk_mono, ListRowCount(PaperTypeListD)},
        {CustomKey::ColorCorrectMode, ListRowCount(ColorModeList)},
    };
    for (const Case& c : cases) {
        const std::string name = kvwin::to_utf8(CustomKeyName(c.key));
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(configure(ItemConfig(name, c.rows - 1)));
        EXPECT_THROW(configure(ItemConfig(name, c.rows)), kavel::PlotterConfigError);
        EXPECT_THROW(configure(ItemConfig(name, -1)), kavel::PlotterConfigError);
    }
}

TEST_F(HostRanges, PerPaperPositionsTakeWhateverAnImportBrings)
{
    struct Case {
        CustomKey key;
        int rows;
    };
    const Case cases[] = {
        {CustomKey::GammaMode_360, ListRowCount(GammaList)},
        {CustomKey::MonoGammaMode_360, ListRowCount(MonoGammaList)},
        {CustomKey::PlatenGapMode_360, ListRowCount(PlatenGapList)},
        {CustomKey::RollTensionMode_360, ListRowCount(BackTensionList)},
        {CustomKey::BothSideProcess_360, 2},  // off and on
    };
    for (const Case& c : cases) {
        for (const ResolutionSet resolution : {ResolutionSet::Dpi360, ResolutionSet::Dpi720}) {
            const std::string name = kvwin::to_utf8(CustomKeyName(WithResolutionSuffix(c.key, resolution)));
            SCOPED_TRACE(name);
            for (const int value : {0, c.rows - 1, c.rows, -1, INT_MIN, INT_MAX}) {
                EXPECT_NO_THROW(configure(ItemConfig(name, value))) << value;
            }
        }
    }
}

}  // namespace
