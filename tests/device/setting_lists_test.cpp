// The shared printer-setting lists, the bounded row lookup, the item and capability access
// through a plotter definition, and the two shared rules.
#include <string_view>

#include <gtest/gtest.h>

#include "device/setting_lists.h"
#include "kavel/string.h"
#include "plotcfg/plotcfg.h"

namespace {

// ListRowCount walks a list until its empty terminating row, so the counts exclude that row; even
// the paper type lists differ, D having 4 rows and the others 6.
TEST(DeviceSettingLists, WalkingStopsAtTheEmptyRow)
{
    struct Case {
        const char* list;
        int rows;
        int expected;
    };
    const Case cases[] = {
        {"paper type A", ListRowCount(PaperTypeListA), 6},
        {"paper type B", ListRowCount(PaperTypeListB), 6},
        {"paper type C", ListRowCount(PaperTypeListC), 6},
        {"paper type D", ListRowCount(PaperTypeListD), 4},
        {"gamma", ListRowCount(GammaList), 2},
        {"mono gamma", ListRowCount(MonoGammaList), 5},
        {"colour mode", ListRowCount(ColorModeList), 2},
        {"back tension", ListRowCount(BackTensionList), 4},
        {"platen gap", ListRowCount(PlatenGapList), 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rows, c.expected) << c.list;
}

// ListRow returns row 0 for any position outside 0..count-1 on either side: 5 is one past the
// platen gap's last row, -1 and 99 lie outside too, and so does the 0x80000000 bit pattern.
TEST(DeviceSettingLists, PositionsOutsideTheListFallBackToRowZero)
{
    struct Case {
        LONG position;
        int value;
    };
    // Platen gap rows 0..4 have the values 0..4.
    const Case cases[] = {{0, 0}, {4, 4}, {5, 0}, {-1, 0}, {99, 0}, {static_cast<LONG>(0x80000000u), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ListRow(PlatenGapList, c.position).value, c.value) << c.position;
    // Values need not equal the row index: colour mode row 1 holds 2. Rows also carry a name and a
    // mono gamma.
    EXPECT_EQ(ListRow(ColorModeList, 1).value, 2);
    EXPECT_EQ(std::u16string_view(ListRow(PaperTypeListC, 4).name), u"Media Type 9");
    EXPECT_EQ(std::u16string_view(ListRow(PaperTypeListD, 4).name), u"Media Type 7");
    EXPECT_EQ(ListRow(PaperTypeListB, 3).mono_gamma, 1);
}

// Only the exact depths 4 and 256 count as colour; 2, 8, 16, 24, zero and the negated depths do
// not.
TEST(DeviceSettingLists, ColorOutputOnlyForDepthFourAndTwoHundredFiftySix)
{
    struct Case {
        LONG depth;
        bool color;
    };
    const Case cases[] = {{4, true},   {256, true}, {2, false},  {8, false},    {16, false},
                          {24, false}, {0, false},  {-4, false}, {-256, false}, {-2, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsColorOutput(c.depth), c.color) << c.depth;
}

// The comparison with 360 is exact, so 359.9 and 360.1 take the 720 set like every other
// resolution, zero included.
TEST(DeviceSettingLists, ResolutionSuffixTakesThe360ItemsOnlyAtExactly360)
{
    struct Case {
        double resolution;
        ResolutionSet set;
    };
    const Case cases[] = {{360.0, ResolutionSet::Dpi360}, {359.9, ResolutionSet::Dpi720},
                          {720.0, ResolutionSet::Dpi720}, {100.0, ResolutionSet::Dpi720},
                          {360.1, ResolutionSet::Dpi720}, {0.0, ResolutionSet::Dpi720}};
    for (const Case& c : cases)
        EXPECT_EQ(ResolutionSuffix(c.resolution), c.set) << c.resolution;
    // WithResolutionSuffix turns a key into the chosen set's variant: PaperThick_360 with Dpi720
    // names PaperThick_720.
    EXPECT_EQ(
        std::u16string_view(CustomKeyName(WithResolutionSuffix(CustomKey::PaperThick_360, ResolutionSet::Dpi720))),
        u"PaperThick_720");
    EXPECT_EQ(std::u16string_view(ResolutionSuffixText(ResolutionSet::Dpi360)), u"_360");
}

// A standard definition with a configuration and capabilities holding a few custom data.
class DeviceItemAccess : public ::testing::Test {
protected:
    // Three configuration items and three capabilities: Device_ID holds 3, the two booleans hold
    // whole words rather than 0 or 1, the file type is text, the compression type a long, and the
    // module name is added with no data at all.
    void SetUp() override
    {
        KT_Std_Plotter_Configuration configuration;
        KT_Custom_Configurations items;
        KT_Std_Long_Custom_Data device_id(3);
        ASSERT_TRUE(items.add_config_item(u"Device_ID", &device_id));
        KT_Std_Boolean_Custom_Data change_color;
        change_color.set_value(static_cast<LONG>(0x100));  // low byte zero: off
        ASSERT_TRUE(items.add_config_item(u"RASTER_ChangeColor", &change_color));
        KT_Std_Boolean_Custom_Data draw_to_black;
        draw_to_black.set_value(static_cast<LONG>(0x101));
        ASSERT_TRUE(items.add_config_item(u"RASTER_Draw2Black", &draw_to_black));
        configuration.set_custom_configuration(&items);

        KT_Std_Plotter_Capabilities capabilities;
        KT_Custom_Capabilities custom;
        KT_Std_Text_Custom_Data file_type(u"TIFF");
        ASSERT_TRUE(custom.add_capability(u"RASTER_IE_File_Type", &file_type));
        // A capability with null data exists for HasCustomCapability but has no value for
        // ReadCapabilityText.
        ASSERT_TRUE(custom.add_capability(u"RASTER_IE_Module_Name", nullptr));
        KT_Std_Long_Custom_Data number(5);
        ASSERT_TRUE(custom.add_capability(u"RASTER_IE_Compression_Type", &number));
        capabilities.set_custom_capabilities(&custom);

        definition_.set_plotter_configuration(configuration.clone());
        definition_.set_plotter_capabilities(capabilities.clone());
    }

    KT_Std_Plotter_Definition definition_;
};

// A missing item makes the read return false and leave the output as it was, -7 and true here.
TEST_F(DeviceItemAccess, ReadsLongAndBooleanItemsAndReportsMissingOnes)
{
    LONG value = -7;
    EXPECT_TRUE(ReadConfigItem(definition_, CustomKey::Device_ID, value));
    EXPECT_EQ(value, 3);
    value = -7;
    EXPECT_FALSE(ReadConfigItem(definition_, CustomKey::CartrigeOpt, value));
    EXPECT_EQ(value, -7);

    bool on = true;
    EXPECT_TRUE(ReadConfigItem(definition_, CustomKey::RASTER_ChangeColor, on));
    EXPECT_FALSE(on) << "only the low byte of a boolean counts";
    EXPECT_TRUE(ReadConfigItem(definition_, CustomKey::RASTER_Draw2Black, on));
    EXPECT_TRUE(on);
    on = true;
    EXPECT_FALSE(ReadConfigItem(definition_, CustomKey::RASTER_ConvertColor1, on));
    EXPECT_TRUE(on);
}

// ReadCapabilityText fails both for data that is not text and for a capability without data,
// leaving the text unchanged each time; HasCustomCapability looks only at capabilities, so the
// configuration item Device_ID is not found there.
TEST_F(DeviceItemAccess, ReadsCapabilityTextsAndPresence)
{
    KT_String text;
    EXPECT_TRUE(ReadCapabilityText(definition_, CustomKey::RASTER_IE_File_Type, text));
    EXPECT_EQ(std::u16string_view(text.get_text()), u"TIFF");
    text.copy(u"kept");
    EXPECT_FALSE(ReadCapabilityText(definition_, CustomKey::RASTER_IE_Compression_Type, text)) << "not a text";
    EXPECT_FALSE(ReadCapabilityText(definition_, CustomKey::RASTER_IE_Module_Name, text)) << "no default value";
    EXPECT_EQ(std::u16string_view(text.get_text()), u"kept");
    EXPECT_TRUE(HasCustomCapability(definition_, CustomKey::RASTER_IE_Module_Name));
    EXPECT_FALSE(HasCustomCapability(definition_, CustomKey::Device_ID));
}

// Writes succeed only on items the configuration already has; the boolean write replaces the 0x100
// word, so the item then reads as on.
TEST_F(DeviceItemAccess, WritesExistingItemsAndSkipsMissingOnes)
{
    EXPECT_TRUE(WriteConfigItem(definition_, CustomKey::Device_ID, static_cast<LONG>(1)));
    LONG value = 0;
    ASSERT_TRUE(ReadConfigItem(definition_, CustomKey::Device_ID, value));
    EXPECT_EQ(value, 1);

    EXPECT_TRUE(WriteConfigItem(definition_, CustomKey::RASTER_ChangeColor, true));
    bool on = false;
    ASSERT_TRUE(ReadConfigItem(definition_, CustomKey::RASTER_ChangeColor, on));
    EXPECT_TRUE(on);

    EXPECT_FALSE(WriteConfigItem(definition_, CustomKey::CartrigeOpt, static_cast<LONG>(1)));
    EXPECT_FALSE(ReadConfigItem(definition_, CustomKey::CartrigeOpt, value)) << "a write never creates an item";
}

// With a host allocation refused through fail_allocation(1), the write reports false, Device_ID
// keeps 3 and the live allocation count returns to its earlier value, so nothing stays allocated;
// the fault is reset before the read so the check can allocate.
TEST_F(DeviceItemAccess, AFailedAllocationSkipsTheWrite)
{
    const long live = KT_Host_Allocator::live_allocations();
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_FALSE(WriteConfigItem(definition_, CustomKey::Device_ID, static_cast<LONG>(0)));
    KT_Host_Allocator::fail_allocation(0);
    LONG value = 0;
    ASSERT_TRUE(ReadConfigItem(definition_, CustomKey::Device_ID, value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);
}

// A definition with neither configuration nor capabilities reads every item as missing and counts
// as monochrome instead of failing.
TEST(DeviceSettingLists, DefinitionWithoutPartsReadsAsMissingAndMonochrome)
{
    KT_Std_Plotter_Definition empty;
    LONG value = 0;
    EXPECT_FALSE(ReadConfigItem(empty, CustomKey::Device_ID, value));
    EXPECT_FALSE(HasCustomCapability(empty, CustomKey::RASTER_IE_File_Type));
    EXPECT_FALSE(IsColorOutput(empty));
}

}  // namespace
