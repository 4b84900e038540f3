// Palette and colour system of the device.
#include "device_fixture.h"

namespace device_test {
namespace {

using DevicePalette = DeviceTest;

// Packs three channel values into the 32-bit word the palette is expected to hold, with the top
// byte set to 0xFF; word(0x40, 0x80, 0xFF) gives 0xFF4080FF.
constexpr std::uint32_t word(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// Palette_Color selects colour system 0: a 256-entry palette with the background at entry 0, a
// colour cube and a grey ramp, handed to the renderer, and only the 8-bit index image action
// switched on.
TEST_F(DevicePalette, ColorSystemZeroBuildsBackgroundCubeAndGreyRamp)
{
    configure(
        R"cfg({"res_color_mem": "Palette_Color", "custom": {"RASTER_RGB_Back_Color": 16744512}})cfg");  // 0xFF8040
    set_up_device();
    EXPECT_EQ(device_->m_color_system, 0);
    EXPECT_EQ(device_->get_current_renderer_options().color_system(), 0);
    const KT_Palette& palette = device_->m_palette;
    ASSERT_EQ(palette.get_size(), 256);
    struct Case {
        int entry;
        std::uint32_t color;
    };
    // Entries 1 to 216 read n - 1 as three base-6 digits for red, green and blue, each times 51:
    // entry 37 is 36 = (1,0,0), so red 51, and entry 216 is (5,5,5), which is white. From 217 a
    // grey ramp rises by 7 per entry, so 253 is 36 x 7 = 252. Entries 254 and 255 are white.
    const Case cases[] = {
        {0, word(0x40, 0x80, 0xFF)},  // red 0x40, green 0x80, blue 0xFF from the item 0x00FF8040
        {1, word(0, 0, 0)},          {2, word(0, 0, 51)},        {7, word(0, 51, 0)},  {37, word(51, 0, 0)},
        {216, word(255, 255, 255)},  {217, word(0, 0, 0)},       {218, word(7, 7, 7)}, {253, word(252, 252, 252)},
        {254, word(255, 255, 255)},  {255, word(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette.get_entry(c.entry), c.color) << "entry " << c.entry;

    const KT_Renderer_Options& initial = device_->get_initial_options();
    EXPECT_TRUE(initial.is_set(KT_Renderer_Options::field_palette));
    // Equal data pointers show the renderer's palette is the device's own storage, not a separate
    // set of colours.
    EXPECT_EQ(initial.palette().get_data(), palette.get_data()) << "the renderer shares the device palette";
    EXPECT_EQ(device_->get_action(kActionIndex8Image)->enabled, 1);
    EXPECT_EQ(device_->get_action(kActionRgb32Image)->enabled, 0);
    EXPECT_EQ(device_->get_action(kActionBitonalImage)->enabled, 0);
}

// True_Color selects colour system 1: no palette is built or given to the renderer, and the RGB32
// image action is the one switched on.
TEST_F(DevicePalette, ColorSystemOneTouchesNothingButItsAction)
{
    configure(R"cfg({"res_color_mem": "True_Color"})cfg");
    set_up_device();
    EXPECT_EQ(device_->m_color_system, 1);
    EXPECT_EQ(device_->get_current_renderer_options().color_system(), 1);
    EXPECT_EQ(device_->m_palette.get_size(), 0);
    EXPECT_FALSE(device_->get_initial_options().is_set(KT_Renderer_Options::field_palette));
    EXPECT_EQ(device_->get_action(kActionRgb32Image)->enabled, 1);
    EXPECT_EQ(device_->get_action(kActionIndex8Image)->enabled, 0);
}

// Monochrome selects colour system 2: the palette gets the background and the grey ramp but no
// cube, and the bitonal action is switched on.
TEST_F(DevicePalette, ColorSystemTwoWritesBackgroundAndRampOnly)
{
    configure(R"cfg({"res_color_mem": "Monochrome", "custom": {"RASTER_RGB_Back_Color": 0}})cfg");
    set_up_device();
    EXPECT_EQ(device_->m_color_system, 2);
    const KT_Palette& palette = device_->m_palette;
    ASSERT_EQ(palette.get_size(), 256);
    EXPECT_EQ(palette.get_entry(0), word(0, 0, 0));
    // A write count of zero tells an entry that was never written apart from one written with
    // zero.
    EXPECT_EQ(palette.get_entry_record(100)->writes, 0u) << "the cube is not built";
    EXPECT_EQ(palette.get_entry(100), 0u);
    EXPECT_EQ(palette.get_entry(253), word(252, 252, 252));
    EXPECT_EQ(palette.get_entry(255), word(255, 255, 255));
    EXPECT_TRUE(device_->get_initial_options().is_set(KT_Renderer_Options::field_palette));
    EXPECT_EQ(device_->get_action(kActionBitonalImage)->enabled, 1);
}

// Any colour system other than 0, 1 and 2 raises the severe error. The device still keeps the
// value and the definition it took in before it reached the palette step.
TEST_F(DevicePalette, AnotherColorSystemIsASevereError)
{
    set_color_system(3);
    device_->set_error_handler(handler_);
    Thrown thrown = capture([&] { device_->set_plotter_definition(definition_.get()); });
    EXPECT_TRUE(thrown.host_exception);
    EXPECT_EQ(thrown.severity, 4);
    EXPECT_EQ(thrown.message_id, 102);
    EXPECT_EQ(thrown.location, u"raster_plotter_draw_dci_dot");
    EXPECT_EQ(thrown.detail, u"Invalid color system or palette depth");
    EXPECT_EQ(thrown.module, resource_module());
    EXPECT_EQ(device_->m_color_system, 3);
    EXPECT_EQ(device_->get_current_renderer_options().color_system(), 3);
    EXPECT_EQ(device_->m_palette.get_size(), 0);
    EXPECT_NE(device_->get_definition(), nullptr) << "the steps before the palette are done";
}

// A host whose cube install fails part-way: the severe error with the palette location and
// detail 115, entry 0 written, nothing after the cube. Setting the definition again without
// the fault completes the palette.
TEST_F(DevicePalette, FailedCubeInstallIsASevereErrorWithThePaletteHalfBuilt)
{
    configure(R"cfg({"res_color_mem": "Palette_Color", "custom": {"RASTER_RGB_Back_Color": 16744512}})cfg");
    device_->set_error_handler(handler_);
    // Index of the palette install that is made to fail, so the cube is cut off partway through.
    constexpr int kStop = 100;
    // The fault switch is static on KT_Palette, so it is reset to -1 straight after the call;
    // otherwise every later palette in the run would fail too.
    KT_Palette::fail_install_at(kStop);
    Thrown thrown = capture([&] { device_->set_plotter_definition(definition_.get()); });
    KT_Palette::fail_install_at(-1);

    EXPECT_TRUE(thrown.host_exception);
    EXPECT_EQ(thrown.severity, 4);
    EXPECT_EQ(thrown.message_id, 102);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::spd_initialize_palette");
    EXPECT_EQ(thrown.detail, u"Kavel palette install failure");
    EXPECT_EQ(thrown.revision, u"$Workfile: raster $ $Revision: 37 $");
    EXPECT_EQ(thrown.module, resource_module());

    EXPECT_EQ(device_->m_color_system, 0);
    EXPECT_EQ(device_->get_current_renderer_options().color_system(), 0);
    const KT_Palette& palette = device_->m_palette;
    EXPECT_EQ(palette.get_entry(0), word(0x40, 0x80, 0xFF)) << "the background is written first";
    // Entry 99 holds cube value 98 = (2,4,2) in base 6, which gives 102, 204, 102.
    EXPECT_EQ(palette.get_entry(kStop - 1), word(102, 204, 102)) << "the cube up to the failure";
    // From the failing index on, each entry either has no record or was never written.
    for (int i = kStop; i < KT_Palette::max_entries; ++i) {
        const KT_Palette_Entry* entry = palette.get_entry_record(i);
        EXPECT_TRUE(entry == nullptr || entry->writes == 0u) << "entry " << i << " written after the failure";
    }
    EXPECT_FALSE(device_->get_initial_options().is_set(KT_Renderer_Options::field_palette));
    EXPECT_EQ(device_->get_action(kActionIndex8Image)->enabled, 0);

    // Without the fault, setting the same definition again completes the cube. Entry 100 holds
    // cube value 99 = (2,4,3), so blue is 153.
    device_->set_plotter_definition(definition_.get());
    EXPECT_EQ(palette.get_entry(kStop), word(102, 204, 153));
    EXPECT_EQ(palette.get_entry(253), word(252, 252, 252));
    EXPECT_TRUE(device_->get_initial_options().is_set(KT_Renderer_Options::field_palette));
    EXPECT_EQ(device_->get_action(kActionIndex8Image)->enabled, 1);
}

// Going from Palette_Color to True_Color switches the RGB32 action on but leaves the index action
// on as well.
TEST_F(DevicePalette, ActionsOfEarlierColorSystemsStayInstalled)
{
    configure(R"cfg({"res_color_mem": "Palette_Color"})cfg");
    set_up_device();
    configure(R"cfg({"res_color_mem": "True_Color"})cfg");
    device_->set_plotter_definition(definition_.get());
    EXPECT_EQ(device_->m_color_system, 1);
    EXPECT_EQ(device_->get_action(kActionIndex8Image)->enabled, 1);
    EXPECT_EQ(device_->get_action(kActionRgb32Image)->enabled, 1);
}

// The copy shares data with the device palette. When the device writes again, the copy keeps its
// old colours, so the device's write does not reach the shared storage. Back colour 255 gives red
// 255, and 0xFF0000 gives blue 255.
TEST_F(DevicePalette, ACopyOfThePaletteKeepsItsColoursWhenTheDeviceWritesAgain)
{
    configure(R"cfg({"res_color_mem": "Palette_Color", "custom": {"RASTER_RGB_Back_Color": 255}})cfg");
    set_up_device();
    KT_Palette held = device_->m_palette;  // shares the data, as the renderer's copy does
    set_long(u"RASTER_RGB_Back_Color", 0xFF0000);
    device_->set_plotter_definition(definition_.get());
    EXPECT_EQ(held.get_entry(0), word(255, 0, 0));
    EXPECT_EQ(device_->m_palette.get_entry(0), word(0, 0, 255));
}

}  // namespace
}  // namespace device_test
