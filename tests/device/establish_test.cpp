// Page establishment: resolution, printable area in dots, page raster extents, dot action,
// renderer and plotter options, and the settings of the resolution in use.
#include <limits>

#include "device_fixture.h"

namespace device_test {
namespace {

using DeviceEstablish = DeviceTest;

// One row of the A4 table: the configured x and y resolution, then the dpi, band width and page
// extents the device must derive from them.
struct Geometry {
    const char* name;
    float x_dpi;
    float y_dpi;
    int dpi;
    int band_width;
    int max_x;
    int max_y;
};

TEST_F(DeviceEstablish, A4BoundsAtBothResolutions)
{
    // At 360 dpi, 210 mm is 210 / 25.4 * 360 = 2976.38 dots and 297 mm is 4209.45, so max_y is
    // 4209; at 720 they are 5952.76 and 8418.90. At 359.9 the dpi truncates to 359 but the bounds
    // scale with 359.9 itself, giving 4208.27 and so max_y 4208.
    const Geometry cases[] = {
        {"360 x 360", 360.0f, 360.0f, 360, 2976, 2985, 4209},
        {"720 x 720", 720.0f, 720.0f, 720, 5953, 5962, 8419},
        {"360 x 720: y scales with y, the resolution follows x", 360.0f, 720.0f, 360, 2976, 2985, 8419},
        {"359.9 is truncated", 359.9f, 359.9f, 359, 2976, 2985, 4208},
    };
    for (const Geometry& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The two gamma settings differ so that m_gamma_mode shows which resolution's set was
        // read.
        configure(R"cfg({"custom": {"GammaMode_360": 0, "GammaMode_720": 1}})cfg");
        set_bounds(0.0f, 210.0f, 0.0f, 297.0f);
        set_resolution_xy(c.x_dpi, c.y_dpi);
        establish();
        EXPECT_EQ(device_->m_gamma_mode, c.dpi == 360 ? 0 : 1) << "the _360 settings only at 360 dpi";
        EXPECT_EQ(device_->m_media_unit, 1);
        EXPECT_EQ(device_->m_dpi, c.dpi);
        EXPECT_EQ(device_->m_band_width, c.band_width);
        EXPECT_EQ(device_->m_max_x, c.max_x);
        EXPECT_EQ(device_->m_max_y, c.max_y);
        EXPECT_EQ(device_->m_origin_x, 0);
        EXPECT_EQ(device_->m_origin_y, 0);
        const KT_Renderer_Options& current = device_->get_current_renderer_options();
        EXPECT_EQ(current.window_size(), KT_Int_XY(c.max_x, c.max_y));
        // Pattern scale is half the truncated dpi, so the 359.9 row expects 179.5.
        EXPECT_EQ(current.pattern_scale(), static_cast<float>(c.dpi) * 0.5f);
        EXPECT_EQ(current.color_system(), device_->m_color_system);
        EXPECT_FALSE(device_->get_plotter_options().fat_dots_as_squares());
        // The initial options keep the 32767 window; establishing writes only the current options.
        EXPECT_EQ(device_->get_initial_options().window_size(), KT_Int_XY(32767, 32767));
    }
}

TEST_F(DeviceEstablish, BoundsAreFloatProductsRoundedOneByOne)
{
    set_bounds(0.0f, 210.0f, 0.0f, 297.0f);
    establish();
    // m_page_x_max keeps the unrounded product, computed in float by dividing by 25.4 before
    // multiplying by the dpi; the exact equality holds only for that order.
    EXPECT_FLOAT_EQ(device_->m_page_x_max, 2976.378f);
    EXPECT_EQ(device_->m_page_x_max, static_cast<float>(210.0f / 25.4f) * 360.0f);
    // 10.6 mm to 220.6 mm is 209.9.. wide: each bound rounds on its own.
    set_bounds(10.6f, 220.6f, 0.0f, 297.0f);
    // The bounds were changed on the host's definition, so it is given again before establishing
    // on the same device.
    device_->set_plotter_definition(definition_.get());
    device_->establish_configuration();
    // 150.2362 -> 150 and 3126.614 -> 3127: w = 2977 - 1.
    EXPECT_EQ(device_->m_band_width, 2977);
}

TEST_F(DeviceEstablish, OtherUnitsUseTheBoundsAsTheyStandAtANominal100Dpi)
{
    configure(
        R"cfg({"custom": {"GammaMode_360": 0, "GammaMode_720": 1, "PaperThick_360": 2, "PaperThick_720": 5}})cfg");
    // With inch units the bounds are not converted and the dpi is a fixed 100, so the page is only
    // a few dots across and the pattern scale is 50.
    set_units(KT_MEDIA_UNITS_INCH);
    set_bounds(0.0f, 8.5f, 0.25f, 11.0f);
    establish();
    EXPECT_EQ(device_->m_media_unit, KT_MEDIA_UNITS_INCH);
    EXPECT_EQ(device_->m_dpi, 100);
    EXPECT_EQ(device_->m_page_x_max, 8.5f);
    EXPECT_EQ(device_->m_page_y_min, 0.25f);
    // 9 - 0 and 11 - 0, not reduced by one.
    EXPECT_EQ(device_->m_band_width, 10);
    EXPECT_EQ(device_->m_max_y, 12);
    EXPECT_EQ(device_->get_current_renderer_options().pattern_scale(), 50.0f);
    // 100 dpi is not 360, so the _720 values (gamma 1, thickness 5) are read even though no 720
    // dpi resolution is in use.
    EXPECT_EQ(device_->m_gamma_mode, 1);
    EXPECT_EQ(device_->m_paper_thick, 5);
}

TEST_F(DeviceEstablish, TheDotActionFollowsTheResolution)
{
    // The function installed at construction is the one-pixel dot handler; each row establishes
    // again and checks whether it is still there.
    const KT_Action_Function constructed = device_->get_action(kActionDot)->function;
    struct Case {
        float dpi;
        bool one_pixel;
    };
    // 400.9 keeps the constructed handler and 401 does not, so the switch happens at 401 and not
    // anywhere above 400.
    const Case cases[] = {{360.0f, true}, {400.0f, true}, {400.9f, true}, {401.0f, false}, {720.0f, false}};
    for (const Case& c : cases) {
        set_resolution_xy(c.dpi, c.dpi);
        establish();
        const KT_Renderer_Action* record = device_->get_action(kActionDot);
        EXPECT_EQ(record->enabled, 1);
        EXPECT_EQ(record->function == constructed, c.one_pixel) << c.dpi;
    }
}

TEST_F(DeviceEstablish, BitonalFormatFollowsTheBackgroundColour)
{
    struct Case {
        const char* config;
        bool set;
        int format;
    };
    // With Monochrome the format is 1 for background 0 and 3 for the other values tried; with
    // palette or true colour the bitonal field is never set.
    const Case cases[] = {
        {R"cfg({"res_color_mem": "Monochrome", "custom": {"RASTER_RGB_Back_Color": 0}})cfg", true, 1},
        {R"cfg({"res_color_mem": "Monochrome", "custom": {"RASTER_RGB_Back_Color": 1}})cfg", true, 3},
        {R"cfg({"res_color_mem": "Monochrome", "custom": {"RASTER_RGB_Back_Color": 16777215}})cfg", true, 3},
        {R"cfg({"res_color_mem": "Palette_Color"})cfg", false, 0},
        {R"cfg({"res_color_mem": "True_Color"})cfg", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        reset();
        configure(c.config);
        establish();
        const KT_Renderer_Options& current = device_->get_current_renderer_options();
        EXPECT_EQ(current.is_set(KT_Renderer_Options::field_bitonal_format), c.set);
        if (c.set) {
            EXPECT_EQ(current.bitonal_format().format, c.format);
        }
    }
}

TEST_F(DeviceEstablish, BitonalWithoutBackgroundItemIsFormatOne)
{
    configure(R"cfg({"res_color_mem": "Monochrome"})cfg");
    remove_item(u"RASTER_RGB_Back_Color");
    establish();
    // Without the item the background is 0xFF000000, which is not zero yet still gives format 1,
    // so the choice is not a plain zero test on the whole 32-bit value.
    EXPECT_EQ(device_->m_back_color, 0xFF000000u);
    EXPECT_EQ(device_->get_current_renderer_options().bitonal_format().format, 1);
}

TEST_F(DeviceEstablish, TheCurrentSettingsComeFromTheResolutionInUse)
{
    // Every setting gets different values at 360 and 720, so a value read from the wrong
    // resolution would show.
    configure(R"cfg({"custom": {
        "GammaMode_360": 0, "BothSideProcess_360": 0, "VacuumIndex_360": 1, "FeedOffset_360": -10,
        "PathDelayTime_360": 11, "PaperThick_360": 2, "InkDensity_360": -12, "PlatenGapMode_360": 1,
        "RollTensionMode_360": 1, "MonoGammaMode_360": 1,
        "GammaMode_720": 1, "BothSideProcess_720": 1, "VacuumIndex_720": 4, "FeedOffset_720": 70,
        "PathDelayTime_720": 50, "PaperThick_720": 15, "InkDensity_720": 50, "PlatenGapMode_720": 4,
        "RollTensionMode_720": 3, "MonoGammaMode_720": 4}})cfg");
    establish();
    ASSERT_EQ(device_->m_dpi, 360);
    const int at_360[] = {device_->m_gamma_mode,     device_->m_both_side_process, device_->m_vacuum_index,
                          device_->m_feed_offset,    device_->m_path_delay_time,   device_->m_paper_thick,
                          device_->m_ink_density,    device_->m_platen_gap_mode,   device_->m_roll_tension_mode,
                          device_->m_mono_gamma_mode};
    const int expect_360[] = {0, 0, 1, -10, 11, 2, -12, 1, 1, 1};
    // The array order matches the member list above, and the index printed on failure names the
    // setting.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(at_360[i], expect_360[i]) << i;

    // Resolution index 1 selects 720 dpi in the loaded capabilities; the device needs the
    // definition again to see it.
    configure(R"cfg({"resolution": 1})cfg");
    device_->set_plotter_definition(definition_.get());
    device_->establish_configuration();
    ASSERT_EQ(device_->m_dpi, 720);
    const int at_720[] = {device_->m_gamma_mode,     device_->m_both_side_process, device_->m_vacuum_index,
                          device_->m_feed_offset,    device_->m_path_delay_time,   device_->m_paper_thick,
                          device_->m_ink_density,    device_->m_platen_gap_mode,   device_->m_roll_tension_mode,
                          device_->m_mono_gamma_mode};
    const int expect_720[] = {1, 1, 4, 70, 50, 15, 50, 4, 3, 4};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(at_720[i], expect_720[i]) << i;
}

TEST_F(DeviceEstablish, AnUnknownMediaSizeIsANullPointerErrorAndChangesNothing)
{
    set_up_device();
    // The bad name goes into the device's own definition, since the host's definition is not
    // consulted again after set_plotter_definition.
    device_->get_definition()->get_plotter_configuration()->get_media_configuration()->set_media_size_name(u"Nope");
    Thrown thrown = capture([&] { device_->establish_configuration(); });
    EXPECT_EQ(thrown.message_id, 101);
    EXPECT_EQ(thrown.severity, 2);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::establish_configuration");
    EXPECT_EQ(thrown.detail, u"raster");
    EXPECT_EQ(thrown.revision, u"$Workfile: raster $ $Revision: 37 $");
    // The error comes before anything is written: media unit, dpi and extents keep their
    // construction values and the window size stays unset.
    EXPECT_EQ(device_->m_media_unit, 0);
    EXPECT_EQ(device_->m_dpi, 0);
    EXPECT_EQ(device_->m_max_x, 0);
    EXPECT_EQ(device_->get_current_renderer_options().is_set(KT_Renderer_Options::field_window_size), false);
}

TEST_F(DeviceEstablish, MissingResolutionPartsAreNullPointerErrors)
{
    set_up_device();
    KT_Plotter_Definition& own = *device_->get_definition();
    own.get_plotter_configuration()->set_res_color_mem_configuration(nullptr);
    Thrown thrown = capture([&] { device_->establish_configuration(); });
    EXPECT_EQ(thrown.message_id, 101);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::establish_configuration");
    EXPECT_EQ(device_->m_media_unit, 1) << "the media unit is written before the check";
    EXPECT_EQ(device_->m_dpi, 0);

    // Removing the capabilities part as well still fails the same way, with the configuration part
    // still absent.
    own.get_plotter_capabilities()->set_res_color_mem_capabilities(nullptr);
    EXPECT_EQ(capture([&] { device_->establish_configuration(); }).message_id, 101);
}

TEST_F(DeviceEstablish, BoundsThatMakeNoPageAreRefused)
{
    struct Case {
        const char* name;
        float x_min, x_max, y_min, y_max;
    };
    // 1e9 mm at 360 dpi is about 1.42e10 dots, far beyond 2^30 (about 1.07e9); NaN fails every
    // comparison, so it is checked on its own.
    const Case cases[] = {
        {"reversed x", 210.0f, 0.0f, 0.0f, 297.0f},
        {"reversed y", 0.0f, 210.0f, 297.0f, 0.0f},
        {"beyond 2^30 dots", 0.0f, 1e9f, 0.0f, 297.0f},
        {"not a number", 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 297.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        set_bounds(c.x_min, c.x_max, c.y_min, c.y_max);
        // Bounds are set before set_up_device so the device's copy carries them.
        set_up_device();
        Thrown thrown = capture([&] { device_->establish_configuration(); });
        EXPECT_EQ(thrown.message_id, 101);
        EXPECT_EQ(thrown.location, u"RASTER_Driver::establish_configuration");
        // A refused page leaves max_x at its construction value of 0.
        EXPECT_EQ(device_->m_max_x, 0);
    }
}

TEST_F(DeviceEstablish, RunsAgainWithTheCurrentDefinition)
{
    establish();
    EXPECT_EQ(device_->m_dpi, 360);
    // A1 is 594 mm wide; at 720 dpi that is about 16838 dots, hence the check above 16000.
    configure(R"cfg({"media_size": "A1_Roll_Paper_Portrait_(594.0_x_841.0_MM)", "resolution": 1})cfg");
    device_->set_plotter_definition(definition_.get());
    EXPECT_EQ(device_->establish_configuration(), 0);
    EXPECT_EQ(device_->m_dpi, 720);
    EXPECT_GT(device_->m_max_x, 16000);
}

}  // namespace
}  // namespace device_test
