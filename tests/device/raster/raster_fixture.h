// A device with a page raster of a chosen colour system and size, as begin_picture leaves it,
// and helpers that read the raster back in host coordinates (y upwards).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "device/raster.h"
#include "device/rasterdraw.h"
#include "ivra/testing.h"
#include "kavel/rendition.h"
#include "plotcfg/plot_status.h"

// A raster pixel by (column, raster row).
using RasterCell = std::pair<int, int>;
using RasterCells = std::set<RasterCell>;

class RasterDevice : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The page raster (max_x + 1) x (max_y + 1) in `color_system` (0 index, 1 RGB, 2 bits),
    // every pixel zero, and the device's plot status set.
    void make_page(std::int32_t color_system, std::int32_t max_x, std::int32_t max_y, std::int32_t dpi = 360);

    // The stored value at a raster pixel (0 outside the raster, or when there is no raster).
    std::uint32_t cell(int column, int row) const;
    // The stored value at host coordinates (x, y): raster row m_max_y - y.
    std::uint32_t at(int x, int y) const { return cell(x, device->m_max_y - y); }
    // Every raster pixel whose value is not the zero pixel.
    RasterCells written() const;

    RASTER_Driver* device = nullptr;
    KT_Plot_Status status;
    KT_Rendition rendition;
};

// A clip contour set holding one axis-parallel rectangle in host coordinates, with no holder
// yet: a rendition that is given it holds it and deletes it at the end.
KT_Contour_Set_Data* make_rectangle_clip(float x0, float y0, float x1, float y1);
