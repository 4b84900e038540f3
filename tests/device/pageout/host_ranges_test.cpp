// The host keeps its own table of the custom items' ranges; the positions it allows must be
// exactly the rows of the driver's lists, so that a stored configuration the host accepts is
// one the driver can read and the dialogs can show.
#include <gtest/gtest.h>

#include <string>

#include "../device_fixture.h"
#include "device/setting_lists.h"
#include "plotter_config.h"

namespace {

class HostRanges : public device_test::DeviceTest {};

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
        {CustomKey::GammaMode_360, ListRowCount(GammaList)},
        {WithResolutionSuffix(CustomKey::GammaMode_360, ResolutionSet::Dpi720), ListRowCount(GammaList)},
        {CustomKey::MonoGammaMode_360, ListRowCount(MonoGammaList)},
        {WithResolutionSuffix(CustomKey::MonoGammaMode_360, ResolutionSet::Dpi720), ListRowCount(MonoGammaList)},
        {CustomKey::PlatenGapMode_360, ListRowCount(PlatenGapList)},
        {WithResolutionSuffix(CustomKey::PlatenGapMode_360, ResolutionSet::Dpi720), ListRowCount(PlatenGapList)},
        {CustomKey::RollTensionMode_360, ListRowCount(BackTensionList)},
        {WithResolutionSuffix(CustomKey::RollTensionMode_360, ResolutionSet::Dpi720), ListRowCount(BackTensionList)},
    };
    for (const Case& c : cases) {
        const std::string name = kvwin::to_utf8(CustomKeyName(c.key));
        SCOPED_TRACE(name);
        const auto config = [&name](int value) {
            return "{\"custom\": {\"" + name + "\": " + std::to_string(value) + "}}";
        };
        EXPECT_NO_THROW(configure(config(c.rows - 1)));
        EXPECT_THROW(configure(config(c.rows)), kavel::PlotterConfigError);
        EXPECT_THROW(configure(config(-1)), kavel::PlotterConfigError);
    }
}

}  // namespace
