// A program without the print-command module beside it: every page start tells the user once
// and fails before the output document is opened. Built into a program of its own, in a folder
// without drv/.
#include <gtest/gtest.h>

#include "../device_fixture.h"
#include "plotcfg/document_info.h"
#include "win32/display.h"

namespace {

class ModuleMissingTest : public device_test::DeviceTest {};

TEST_F(ModuleMissingTest, EveryPageStartShowsTheMessageThenFails)
{
    configure(R"json({"media_source": "P0", "media_size": "A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)",
                      "res_color_mem": "Palette_Color", "resolution": 0})json");
    establish();
    device_->m_band_width = 40;
    device_->m_max_x = 49;
    device_->m_max_y = 5;
    kvwin::headless_backend().clear();
    for (int page = 1; page <= 2; ++page) {
        KT_Document_Info info(u"C:\\dwg\\Plan-A.dwg");
        const device_test::Thrown thrown = device_test::capture([&] { device_->begin_picture(&info); });
        ASSERT_TRUE(thrown.host_exception);
        EXPECT_EQ(thrown.message_id, 102);
        EXPECT_EQ(thrown.location, u"RASTER_Driver::begin_picture");
        EXPECT_EQ(thrown.detail, u"");
        EXPECT_FALSE(device_->m_plotter_io->is_document_open());
        // The raster stays for the next page start or the device's end.
        EXPECT_NE(device_->m_raster.m_image, nullptr);
        const std::vector<kvwin::MessageBoxRecord> boxes = kvwin::headless_backend().message_boxes();
        ASSERT_EQ(boxes.size(), static_cast<std::size_t>(page));
        EXPECT_EQ(boxes.back().owner, nullptr);
        EXPECT_EQ(boxes.back().text, u"Z_PNK204.DLL has not been installed.");
        EXPECT_EQ(boxes.back().caption, u"Serious Plancor error");
        EXPECT_EQ(boxes.back().style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    }
}

}  // namespace
