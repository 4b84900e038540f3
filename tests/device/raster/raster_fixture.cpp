/*
 * Builds a RASTER_Driver for each test and reads its page raster back. SetUp clears any armed
 * faults and creates the device. make_page must run before drawing or reading, because it sets the
 * device's page fields, the renderer options and the raster image. cell and written read through
 * the raster's image context. TearDown deletes the device and then requires that no image contexts
 * or images remain live.
 */
#include "raster_fixture.h"

#include "kavel/contour_set.h"

void RasterDevice::SetUp()
{
    Ivra::Testing::disarmAllFaults();
    device = new RASTER_Driver();
    ASSERT_NE(device, nullptr);
}

void RasterDevice::TearDown()
{
    Ivra::Testing::disarmAllFaults();
    delete device;
    // These counts are checked only after the delete, so every context and image the device made
    // while drawing must be gone by now.
    EXPECT_EQ(Ivra::Testing::liveContexts(), 0);
    EXPECT_EQ(Ivra::Testing::liveImages(), 0);
}

void RasterDevice::make_page(std::int32_t color_system, std::int32_t max_x, std::int32_t max_y, std::int32_t dpi)
{
    device->m_color_system = color_system;
    device->m_max_x = max_x;
    device->m_max_y = max_y;
    device->m_dpi = dpi;
    device->m_plot_status = &status;
    // What the palette set-up and the page establishment tell the renderer.
    device->get_current_renderer_options().set_color_system(color_system);
    device->get_current_renderer_options().set_window_size(KT_Int_XY(max_x, max_y));
    if (color_system == kColorSystemIndex8) {
        Ivra::RgbColor palette[256] = {};
        // max_x and max_y are the last valid coordinates, so the raster is one pixel larger each
        // way. For example, 39 x 29 gives a 40 x 30 image. The palette is zero-filled.
        device->m_raster.create_indexed_image(max_x + 1, max_y + 1, palette);
    } else {
        device->m_raster.create_image(
            max_x + 1, max_y + 1,
            color_system == kColorSystemRgb32 ? Raster_Buffer::pixel_kind_32bit : Raster_Buffer::pixel_kind_1bit, 3);
    }
    ASSERT_TRUE(device->m_raster.is_drawable());
}

std::uint32_t RasterDevice::cell(int column, int row) const
{
    const Ivra::ImageContext* context = device->m_raster.m_context;
    // If make_page has not run yet, there is no context and every cell reads 0.
    return context ? context->get(column, row) : 0;
}

RasterCells RasterDevice::written() const
{
    RasterCells cells;
    for (int row = 0; row < device->m_raster.m_height; ++row)
        for (int column = 0; column < device->m_raster.m_width; ++column)
            if (cell(column, row) != 0)
                cells.insert({column, row});
    return cells;
}

KT_Contour_Set_Data* make_rectangle_clip(float x0, float y0, float x1, float y1)
{
    auto* clip = new KT_Contour_Set_Data();
    clip->add_rectangle(x0, y0, x1, y1);
    return clip;
}
