// Device set-up from the plotter definition: the device's own definition, the image-engine
// capabilities, the background colour, the colour conversion rules and the printer settings.
#include <optional>
#include <string>
#include <vector>

#include "device_fixture.h"

namespace device_test {
namespace {

using DeviceSetUp = DeviceTest;

// set_plotter_definition gives the device a definition of its own, with configuration and
// capabilities objects distinct from the host's, plus meta capabilities and a shoebox; the plotter
// I/O object is handed that same definition.
TEST_F(DeviceSetUp, TheDeviceBuildsItsOwnDefinitionFromCopies)
{
    set_up_device();
    KT_Plotter_Definition* own = device_->get_definition();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, definition_.get());
    EXPECT_NE(own->get_plotter_configuration().get(), definition_->get_plotter_configuration().get());
    EXPECT_NE(own->get_plotter_capabilities().get(), definition_->get_plotter_capabilities().get());
    EXPECT_TRUE(own->get_meta_capabilities());
    EXPECT_TRUE(own->get_shoebox());
    EXPECT_EQ(device_->m_plotter_io->get_definition(), own);

    // A later change of the host's configuration reaches the device only with the next call.
    set_long(u"Device_ID", 0);
    // The host now holds 0, but the device still has the 2 read at set-up; only a new
    // set_plotter_definition call reads it again, and that call also replaces the device's
    // definition.
    EXPECT_EQ(device_->m_device_id, 2);
    device_->set_plotter_definition(definition_.get());
    EXPECT_EQ(device_->m_device_id, 0);
    EXPECT_NE(device_->get_definition(), own);
}

// Values read from the loaded default configuration; the module name here comes from a capability,
// unlike the fallback name seen when the capabilities are empty.
TEST_F(DeviceSetUp, ReadsTheLoadedDefaults)
{
    set_up_device();
    EXPECT_EQ(device_->m_back_color, 0xFFFFFFFFu);
    EXPECT_EQ(device_->m_change_color, 0);
    EXPECT_EQ(device_->m_device_id, 2);
    EXPECT_EQ(device_->m_color10_mode, 1);
    EXPECT_EQ(device_->m_gamma_mode_360, 1);
    EXPECT_EQ(device_->m_both_side_process_720, 1);
    EXPECT_EQ(device_->m_mono_gamma_mode_720, 3);
    EXPECT_EQ(device_->m_paper_thick_360, 1);
    EXPECT_EQ(std::u16string(device_->m_ie_file_type.get_text()), u"BMP");
    EXPECT_EQ(std::u16string(device_->m_ie_compression_type.get_text()), u"UNCOMPRESSED");
    EXPECT_EQ(std::u16string(device_->m_ie_module_name.get_text()), u"ietiffwr80.dll")
        << "the module name capability exists in the DRC file";
}

// With no custom items and empty custom capabilities the background is opaque black, every
// conversion switch is off and the image-engine texts take their defaults; the values preset here
// stay, because a missing item leaves the device's value alone.
TEST_F(DeviceSetUp, WithoutAnyCustomDataTheDefaultsApplyAndSettingsStay)
{
    device_->m_gamma_mode_360 = 1;
    device_->m_paper_thick_720 = 7;
    device_->m_device_id = 3;
    remove_all_items();
    KT_Custom_Capabilities none;
    definition_->get_plotter_capabilities()->set_custom_capabilities(&none);
    set_up_device();
    EXPECT_EQ(device_->m_back_color, 0xFF000000u);
    EXPECT_EQ(device_->m_change_color, 0);
    EXPECT_EQ(device_->m_draw_to_black, 0);
    EXPECT_EQ(device_->m_convert_color[0] + device_->m_convert_color[1] + device_->m_convert_color[2], 0);
    EXPECT_EQ(std::u16string(device_->m_ie_file_type.get_text()), u"BMP");
    EXPECT_EQ(std::u16string(device_->m_ie_compression_type.get_text()), u"UNCOMPRESSED");
    EXPECT_EQ(std::u16string(device_->m_ie_module_name.get_text()), u"iebmpwr.dll");
    EXPECT_EQ(device_->m_gamma_mode_360, 1);
    EXPECT_EQ(device_->m_paper_thick_720, 7);
    EXPECT_EQ(device_->m_device_id, 3);
}

TEST_F(DeviceSetUp, AnImageEngineTextTheHostHeapRefusesIsAMemoryError)
{
    // Only the file type and compression are given, so the module name is expected to fall back to
    // iebmpwr.dll on every completed pass.
    KT_Custom_Capabilities custom;
    KT_Std_Text_Custom_Data file_type(u"TIFF");
    KT_Std_Text_Custom_Data compression(u"LZW");
    ASSERT_TRUE(custom.add_capability(u"RASTER_IE_File_Type", &file_type));
    ASSERT_TRUE(custom.add_capability(u"RASTER_IE_Compression_Type", &compression));
    definition_->get_plotter_capabilities()->set_custom_capabilities(&custom);
    device_->set_error_handler(handler_);

    // Every host allocation of the set-up refused in turn: the set-up either ends with the
    // three texts as the capabilities give them, or fails with a host error; never a text
    // silently replaced by its default or left empty.
    bool completed = false;
    // Each pass refuses allocation n; the loop ends once the fault is still pending after the
    // call, meaning the set-up finished before reaching allocation n, and 5000 bounds the search.
    for (unsigned long n = 1; n < 5000 && !completed; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        KT_Host_Allocator::fail_allocation(n);
        // capture runs the call and records whether it threw and whether the exception was the
        // host's.
        const Thrown thrown = capture([this] { device_->set_plotter_definition(definition_.get()); });
        completed = KT_Host_Allocator::pending_fault() != 0;
        // Cleared before the checks so that they can allocate.
        KT_Host_Allocator::fail_allocation(0);
        if (thrown.threw) {
            EXPECT_TRUE(thrown.host_exception);
            continue;
        }
        EXPECT_EQ(std::u16string(device_->m_ie_file_type.get_text()), u"TIFF");
        EXPECT_EQ(std::u16string(device_->m_ie_compression_type.get_text()), u"LZW");
        EXPECT_EQ(std::u16string(device_->m_ie_module_name.get_text()), u"iebmpwr.dll");
    }
    EXPECT_TRUE(completed);
}

// The item's 24-bit RGB gets 0xFF as its top byte, e.g. 0x00FF8040 becomes 0xFFFF8040, and a
// missing item gives opaque black 0xFF000000; each case sets up the same device again.
TEST_F(DeviceSetUp, BackgroundColourGetsItsTopByte)
{
    struct Case {
        std::optional<LONG> item;
        std::uint32_t back_color;
    };
    const Case cases[] = {
        {0x00FFFFFF, 0xFFFFFFFFu}, {0x000000, 0xFF000000u}, {0x00FF8040, 0xFFFF8040u}, {{}, 0xFF000000u}};
    for (const Case& c : cases) {
        if (c.item)
            set_long(u"RASTER_RGB_Back_Color", *c.item);
        else
            remove_item(u"RASTER_RGB_Back_Color");
        set_up_device();
        EXPECT_EQ(device_->m_back_color, c.back_color);
    }
}

// One row of the colour conversion table: the items (missing when empty) and what the
// device makes of them.
struct ConversionCase {
    const char* name;
    std::optional<LONG> change_color;  // boolean items hold a whole word; the low byte counts
    std::optional<LONG> draw_to_black;
    // Per row: the ConvertColorN switch, the colour to compare and its replacement, the colours as
    // words read low byte first.
    std::optional<LONG> convert[3];
    std::optional<LONG> compare[3];
    std::optional<LONG> swap[3];
    // The switches as the device ends up with them, and which rows stay on.
    int expect_change;
    int expect_black;
    int expect_convert[3];
};

class ColorConversion : public DeviceTest, public ::testing::WithParamInterface<ConversionCase> {};

// Replaces the value of an item that must already exist with a boolean holding the given word; an
// empty word writes 0.
void put_boolean(KT_Plotter_Definition& definition, const WCHAR* name, std::optional<LONG> word)
{
    KT_Smart_Pointer<KT_Custom_Configurations> custom =
        definition.get_plotter_configuration()->get_custom_configuration();
    KT_Smart_Pointer<KT_Custom_Config_Item> item = custom->find_config_item(name);
    ASSERT_TRUE(item);
    KT_Std_Boolean_Custom_Data value;
    value.set_value(word.value_or(0));
    item->set_config_value(&value);
}

TEST_P(ColorConversion, FollowsTheRules)
{
    const ConversionCase& c = GetParam();
    const WCHAR* convert_names[] = {u"RASTER_ConvertColor1", u"RASTER_ConvertColor2", u"RASTER_ConvertColor3"};
    const WCHAR* compare_names[] = {u"RASTER_RGB_Compare1_IndexColor", u"RASTER_RGB_Compare2_IndexColor",
                                    u"RASTER_RGB_Compare3_IndexColor"};
    const WCHAR* swap_names[] = {u"RASTER_RGB_Swap1_IndexColor", u"RASTER_RGB_Swap2_IndexColor",
                                 u"RASTER_RGB_Swap3_IndexColor"};
    // Colours the device held before: a missing colour item keeps them.
    for (int n = 0; n < 3; ++n) {
        // Sentinel colours: a row whose colours still read like this was not read.
        device_->m_compare_rgb[n] = RasterRgb{9, 8, 7};
        device_->m_swap_rgb[n] = RasterRgb{6, 5, 4};
    }
    auto boolean = [&](const WCHAR* name, std::optional<LONG> word) {
        if (word)
            put_boolean(*definition_, name, word);
        else
            remove_item(name);
    };
    boolean(u"RASTER_ChangeColor", c.change_color);
    boolean(u"RASTER_Draw2Black", c.draw_to_black);
    for (int n = 0; n < 3; ++n) {
        boolean(convert_names[n], c.convert[n]);
        if (c.compare[n])
            set_long(compare_names[n], *c.compare[n]);
        else
            remove_item(compare_names[n]);
        if (c.swap[n])
            set_long(swap_names[n], *c.swap[n]);
        else
            remove_item(swap_names[n]);
    }
    set_up_device();

    EXPECT_EQ(device_->m_change_color, c.expect_change);
    EXPECT_EQ(device_->m_draw_to_black, c.expect_black);
    // Rows are read only when conversion is on and Draw2Black off.
    const bool rows_read =
        c.change_color && (*c.change_color & 0xFF) != 0 && !(c.draw_to_black && (*c.draw_to_black & 0xFF));
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(device_->m_convert_color[n], c.expect_convert[n]) << "row " << n + 1;
        RasterRgb compare{9, 8, 7};
        RasterRgb swap{6, 5, 4};
        // A row's colours are expected to be read when its convert item exists, whatever its
        // value, and the colour item exists; so a row switched off still takes its colours.
        if (rows_read && c.convert[n] && c.compare[n]) {
            // The word's low byte is the first component: 0x123456 gives 0x56, 0x34, 0x12.
            const auto v = static_cast<std::uint32_t>(*c.compare[n]);
            compare = RasterRgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                static_cast<std::uint8_t>(v >> 16)};
        }
        if (rows_read && c.convert[n] && c.swap[n]) {
            const auto v = static_cast<std::uint32_t>(*c.swap[n]);
            // A replacement of white, 0xFFFFFF, becomes black, so white and black replacements
            // both print black.
            swap = v == 0xFFFFFFu ? RasterRgb{0, 0, 0}
                                  : RasterRgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                              static_cast<std::uint8_t>(v >> 16)};
        }
        EXPECT_EQ(device_->m_compare_rgb[n], compare) << "row " << n + 1;
        EXPECT_EQ(device_->m_swap_rgb[n], swap) << "row " << n + 1;
    }
}

// An empty optional: the case removes that item from the configuration.
const std::optional<LONG> kMissing;

// The cases show the rules: ChangeColor and Draw2Black count by their low byte; Draw2Black counts
// only with ChangeColor on and then turns every row off; a row stays on only with both its compare
// and swap colours present; and ChangeColor ends as 0 when no row stays on, as in
// row2_without_swap.
INSTANTIATE_TEST_SUITE_P(
    Device, ColorConversion,
    ::testing::Values(
        ConversionCase{"all_switches_off",
                       0,
                       0,
                       {0, 0, 0},
                       {255, 65280, 16711680},
                       {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                       0,
                       0,
                       {0, 0, 0}},
        ConversionCase{"change_color_missing", kMissing, 1, {1, 1, 1}, {255, 255, 255}, {0, 0, 0}, 0, 0, {0, 0, 0}},
        ConversionCase{"draw2black", 1, 1, {1, 1, 1}, {255, 255, 255}, {0, 0, 0}, 1, 1, {0, 0, 0}},
        ConversionCase{"rows_all_off", 1, 0, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, 0, 0, {0, 0, 0}},
        ConversionCase{
            "rows_all_missing", 1, 0, {kMissing, kMissing, kMissing}, {255, 255, 255}, {0, 0, 0}, 0, 0, {0, 0, 0}},
        ConversionCase{"row2_without_swap", 1, 0, {0, 1, 0}, {1, 0x123456, 3}, {4, kMissing, 6}, 0, 0, {0, 0, 0}},
        ConversionCase{"replacements_white_and_black",
                       1,
                       0,
                       {1, 1, 1},
                       {0xFFFFFF, 0x123456, 0},
                       {0xFFFFFF, 0, 0x0000FF},
                       1,
                       0,
                       {1, 1, 1}},
        ConversionCase{
            "row3_without_compare", 1, 0, {1, 0, 1}, {0x010203, 0, kMissing}, {0x040506, 0, 0x070809}, 1, 0, {1, 0, 0}},
        ConversionCase{"low_byte_zero_is_off", 0x100, 0, {1, 1, 1}, {1, 2, 3}, {4, 5, 6}, 0, 0, {0, 0, 0}},
        ConversionCase{"low_byte_set_is_on", 0x101, 0x200, {0x1FF, 0x300, 1}, {1, 2, 3}, {4, 5, 6}, 1, 0, {1, 0, 1}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

// A compare colour of white stays white while a replacement of white prints black; 1193046 is
// 0x123456, stored low byte first.
TEST_F(DeviceSetUp, ReplacementWhiteAndBlackBothPrintBlackCompareWhiteStaysWhite)
{
    configure(R"cfg({"custom": {"RASTER_ChangeColor": true, "RASTER_ConvertColor1": true, "RASTER_ConvertColor2": true,
                  "RASTER_RGB_Compare1_IndexColor": 16777215, "RASTER_RGB_Swap1_IndexColor": 16777215,
                  "RASTER_RGB_Compare2_IndexColor": 1193046, "RASTER_RGB_Swap2_IndexColor": 0}})cfg");
    set_up_device();
    EXPECT_EQ(device_->m_compare_rgb[0], (RasterRgb{255, 255, 255}));
    EXPECT_EQ(device_->m_swap_rgb[0], (RasterRgb{0, 0, 0}));
    EXPECT_EQ(device_->m_compare_rgb[1], (RasterRgb{0x56, 0x34, 0x12}));
    EXPECT_EQ(device_->m_swap_rgb[1], (RasterRgb{0, 0, 0}));
    EXPECT_EQ(device_->m_change_color, 1);
}

// A second call with items removed keeps the first call's values rather than the loaded defaults,
// while an item still present, PaperThick_720, is read anew.
TEST_F(DeviceSetUp, ARepeatedCallKeepsTheValuesOfMissingItems)
{
    configure(R"cfg({"custom": {"GammaMode_360": 0, "CartrigeOpt": 1, "PaperThick_720": 9}})cfg");
    set_up_device();
    EXPECT_EQ(device_->m_gamma_mode_360, 0);
    EXPECT_EQ(device_->m_cartridge, 1);

    remove_item(u"GammaMode_360");
    remove_item(u"CartrigeOpt");
    set_long(u"PaperThick_720", 4);
    device_->set_plotter_definition(definition_.get());
    EXPECT_EQ(device_->m_gamma_mode_360, 0) << "kept from the first call, not the DRC default 1";
    EXPECT_EQ(device_->m_cartridge, 1);
    EXPECT_EQ(device_->m_paper_thick_720, 4);
}

// Out-of-range values such as paper kind 77 or a feed offset of -5000 are stored unchanged.
TEST_F(DeviceSetUp, ValuesAreStoredAsReadWithoutRangeChecks)
{
    set_long(u"PaperKindMode_pk_color", 77);
    set_long(u"FeedOffset_360", -5000);
    set_long(u"Device_ID", 9);
    set_up_device();
    EXPECT_EQ(device_->m_paper_kind_pk_color, 77);
    EXPECT_EQ(device_->m_feed_offset_360, -5000);
    EXPECT_EQ(device_->m_device_id, 9);
}

// A null host definition is reported through the set error handler as message 101.
TEST_F(DeviceSetUp, ANullHostDefinitionIsRefused)
{
    device_->set_error_handler(handler_);
    Thrown thrown = capture([&] { device_->set_plotter_definition(nullptr); });
    EXPECT_EQ(thrown.message_id, 101);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::set_error_handler");
    EXPECT_EQ(thrown.detail, u"raster");
}

// A host definition with no configuration or capabilities raises the same error, yet the device
// keeps the new, empty definition it built.
TEST_F(DeviceSetUp, AHostDefinitionWithoutPartsKeepsTheNewEmptyDefinition)
{
    device_->set_error_handler(handler_);
    KT_Std_Plotter_Definition bare;
    Thrown thrown = capture([&] { device_->set_plotter_definition(&bare); });
    EXPECT_EQ(thrown.message_id, 101);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::set_error_handler");
    EXPECT_EQ(thrown.detail, u"raster");
    EXPECT_NE(device_->get_definition(), nullptr);
}

}  // namespace
}  // namespace device_test
