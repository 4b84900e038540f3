// The drawing actions as the host reaches them: the built driver loaded with LoadLibraryW, a
// device made through the exported KD_Create_Plotter_Device, and the actions called through
// the device's own action table. The device's members are read and set through its class
// definition; every action runs in the driver module.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "device/raster.h"
#include "ivra/ivra.h"
#include "kavel/draw_actions.h"
#include "kavel/rendition.h"
#include "kavel/shared_image.h"
#include "plotcfg/exception.h"

namespace {

// Exercises the built driver module the way the host does. driver() loads it once per process; the
// fixture makes a device through the exported factory and deletes it after each test.
// make_rgb_page fills in the device's page fields and a tiled 32-bit image by hand, at() reads a
// pixel in device coordinates, and action() fetches an entry from the device's action table. The
// tests cover dots, strips, clears, a banded shared image and the colour-system error, including
// its detail text.
HMODULE driver()
{
    static HMODULE module = LoadLibraryW(kvwin::from_utf8(KV_TEST_DRIVER_PATH).c_str());
    return module;
}

using CreateDevice = KT_Plotter_Device_Data* (*)();

class ModuleActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(driver(), nullptr) << "the driver module must load";
        // The exported factory is looked up by name and cast to the function pointer type.
        auto create = reinterpret_cast<CreateDevice>(GetProcAddress(driver(), "KD_Create_Plotter_Device"));
        ASSERT_NE(create, nullptr);
        // The created device is treated as a RASTER_Driver so the tests can reach its raster and
        // page fields.
        device = static_cast<RASTER_Driver*>(create());
        ASSERT_NE(device, nullptr);
    }

    void TearDown() override { delete device; }

    // A 32-bit page raster of (max_x + 1) x (max_y + 1), made here with the imaging library
    // and handed to the device's raster, which frees it with the device.
    void make_rgb_page(int max_x, int max_y)
    {
        device->m_color_system = kColorSystemRgb32;
        device->m_max_x = max_x;
        device->m_max_y = max_y;
        device->m_dpi = 360;
        // The renderer options are set to the same colour system and window size as the device
        // fields above.
        device->get_current_renderer_options().set_color_system(kColorSystemRgb32);
        device->get_current_renderer_options().set_window_size(KT_Int_XY(max_x, max_y));
        Ivra::DataModel model(Ivra::DataModelAttributes::UnsignedInteger, Ivra::DataModelAttributes::Bits32, 32);
        Ivra::ImagePixel zero(model.pixelType());
        zero.setToZero();
        device->m_raster.m_image =
            new Ivra::Image(Ivra::Size{max_x + 1, max_y + 1}, &model, zero, Ivra::Image::TileSize(5));
        device->m_raster.m_context = device->m_raster.m_image->createContext(Ivra::Image::ReadWrite, 4);
        device->m_raster.m_width = max_x + 1;
        device->m_raster.m_height = max_y + 1;
    }

    // Flips device y onto the raster row, so device y 0 is the last raster row, max_y.
    std::uint32_t at(int x, int y) const { return device->m_raster.m_context->get(x, device->m_max_y - y); }

    template <class F>
    F action(int number) const
    {
        // The result may be absent, so the tests check it before calling it.
        return kt_enabled_action<F>(device, number);
    }

    RASTER_Driver* device = nullptr;
    KT_Rendition rendition;
};

TEST_F(ModuleActions, InstalledActionsDrawIntoThePageRaster)
{
    make_rgb_page(39, 29);
    // The dot, strip and clear actions are taken from the device's table, not called directly.
    const auto dot = action<KT_Draw_DCI_Dot_Action>(KT_ACTION_DRAW_DCI_DOT);
    const auto strip = action<KT_Draw_DCI_Polytriangle_Action>(KT_ACTION_DRAW_DCI_POLYTRIANGLE);
    const auto clear = action<KT_Clear_Drawing_Buffer_Action>(KT_ACTION_CLEAR_DRAWING_BUFFER);
    ASSERT_TRUE(dot && strip && clear);

    const std::uint32_t red = 0x00FF0000u;
    const KT_DCI_Point p{3, 4, 0};
    dot(device, &rendition, &p, &red);
    // Red 0x00FF0000 is stored with red in the low byte.
    EXPECT_EQ(at(3, 4), 0x000000FFu);

    // Without a row action the host's fill draws the triangles through the dot action.
    rendition.set_color(0x00000000u);
    const KT_DCI_Point square[4] = {{10, 10, 0}, {20, 10, 0}, {10, 20, 0}, {20, 20, 0}};
    strip(device, &rendition, 4, square);
    // The point (15, 15) is inside the filled square.
    EXPECT_EQ(at(15, 15), 0x00FFFFFFu) << "black, stored exchanged";

    clear(device);
    // After the clear, both the dot and the filled square read back as zero.
    EXPECT_EQ(at(3, 4), 0u);
    EXPECT_EQ(at(15, 15), 0u);
}

TEST_F(ModuleActions, BandedSharedImageThroughTheImageAction)
{
    make_rgb_page(39, 29);
    const std::uint8_t rgb[8] = {0x10, 0x20, 0x30, 0xFF, 0x11, 0x21, 0x31, 0xFF};  // blue, green, red, top
    // The test reads these two pixels as one column: the first at the corner's y, the second one
    // row below.
    KT_Shared_Image* pixels = KT_Shared_Image::create_rgb32(1, 2, rgb, 4);
    ASSERT_NE(pixels, nullptr);
    KT_Shared_Image* banded = KT_Shared_Image::make_banded(*pixels);
    ASSERT_NE(banded, nullptr);
    const auto image = action<KT_Draw_DCI_Image_Action>(KT_ACTION_DRAW_DCI_IMAGE);
    ASSERT_NE(image, nullptr);
    const KT_DCI_Point corner{5, 8, 0};
    image(device, &rendition, &corner, banded);
    EXPECT_EQ(at(5, 8) & 0x00FFFFFFu, 0x00102030u) << "top row at the corner, red in the low byte";
    EXPECT_EQ(at(5, 7) & 0x00FFFFFFu, 0x00112131u);
    const KT_Shared_Image::Source_Counts counts = banded->get_source_counts();
    // Every band that was fetched was released again, and no band is still checked out.
    EXPECT_EQ(counts.fetched, counts.released);
    EXPECT_FALSE(counts.band_out);
    // The banded image is deleted before the pixels it was made from.
    delete banded;
    delete pixels;
}

TEST_F(ModuleActions, BadColorSystemCarriesTheLanguageModulesDetailText)
{
    // No page raster is made; the colour-system check must fail before anything touches pixels.
    device->m_max_x = 9;
    device->m_max_y = 9;
    device->m_color_system = 3;
    const auto dot = action<KT_Draw_DCI_Dot_Action>(KT_ACTION_DRAW_DCI_DOT);
    const auto clear = action<KT_Clear_Drawing_Buffer_Action>(KT_ACTION_CLEAR_DRAWING_BUFFER);
    ASSERT_TRUE(dot && clear);
    const KT_DCI_Point p{1, 1, 0};
    struct Case {
        const char16_t* location;
        std::function<void()> call;
    };
    // The dot action and the clear action must both raise the same error, each with its own
    // location.
    const Case cases[] = {{u"raster_plotter_draw_dci_dot", [&] { dot(device, &rendition, &p, nullptr); }},
                          {u"raster_plotter_clear_drawing_buffer", [&] { clear(device); }}};
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const KT_Exception& e) {
            // Besides the message id, the test expects severity 4, a language resource module, and
            // the detail text from that module.
            EXPECT_EQ(e.severity(), 4);
            EXPECT_EQ(e.get_message_id(), 102);
            EXPECT_NE(e.get_module(), nullptr) << "names the language resource module";
            EXPECT_EQ(std::u16string(e.get_detail()), u"Invalid color system or palette depth");
            EXPECT_EQ(std::u16string(e.get_location()), std::u16string(c.location));
            EXPECT_EQ(std::u16string(e.get_revision()), u"$Workfile: rasterdraw $ $Revision: 33 $");
        }
    }
}

}  // namespace
