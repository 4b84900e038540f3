// The page raster: one image of the host imaging library and the drawing context through
// which every pixel is written. The device embeds one as its member m_raster; the banded image
// action uses a second one for its band image.
//
// The data model, the image and the context live on the general-purpose heap. m_data_model is
// set only while an image is being made; m_context exists only while m_image does, and is
// always freed first.
//
// Pixel store convention of the page raster, by colour system:
//   0  8-bit palette index; index 0 is the back colour.
//   1  32-bit: byte 0 red, byte 1 green, byte 2 blue, byte 3 the top byte of the colour that
//      was drawn, with pure black and pure white stored exchanged, so that the zero pixel of a
//      blank page reads back as white. ConvertRowToRgb32 undoes the exchange.
//   2  1 bit: set = black, clear = white.
#pragma once

#include <cstdint>

#include "ivra/ivra.h"

class Raster_Buffer {
public:
    // Pixel kinds of create_image.
    static constexpr std::int32_t pixel_kind_1bit = 0;
    static constexpr std::int32_t pixel_kind_8bit = 1;
    static constexpr std::int32_t pixel_kind_32bit = 3;
    // Rows per tile, as log2, of every image the buffer makes.
    static constexpr Ivra::Image::TileSize tile_size = Ivra::Image::TileSize(5);

    // Every member zero or null.
    Raster_Buffer() noexcept = default;
    virtual ~Raster_Buffer();

    Raster_Buffer(const Raster_Buffer&) = delete;
    Raster_Buffer& operator=(const Raster_Buffer&) = delete;

    // Frees the context, then the image; the data model, image and context become null.
    // m_width and m_height keep their values. Nothing happens on an empty buffer.
    void release() noexcept;

    // Replaces the image by an 8-bit image of width x height indices into `palette` (256
    // entries), every pixel index 0. Reports nothing: when the imaging library cannot make the
    // image the buffer has no image, an image that is not valid, or no context.
    void create_indexed_image(std::int32_t width, std::int32_t height, const Ivra::RgbColor* palette) noexcept;

    // Replaces the image by an image of width x height pixels with a plain data model of
    // pixel kind 0 (1 bit), 1 (8 bits) or 3 (32 bits) and the given data type, every pixel
    // zero. Reports nothing, as create_indexed_image.
    void create_image(std::int32_t width, std::int32_t height, std::int32_t pixel_kind,
                      std::int32_t data_type) noexcept;

    // Pixel x + i of row y := values[i] for i < count, in an 8-bit image. The part of the run
    // outside the image is dropped. Throws Ivra::AllocationError when a tile cannot be had.
    void put_row8(std::int32_t x, std::int32_t y, std::int32_t count, const std::uint8_t* values);

    // Whether the buffer holds a valid image with a context, that is, can be drawn into.
    bool is_drawable() const noexcept { return m_image && m_image->isValid() && m_context; }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    Ivra::DataModel* m_data_model = nullptr;
    Ivra::Image* m_image = nullptr;
    Ivra::ImageContext* m_context = nullptr;

private:
    // Steps 3 to 8 of creating: size, zero pixel, image, clear, model freed, context.
    void make_image_from_model(std::int32_t width, std::int32_t height) noexcept;
};

// The page colour table, process-global (one plot per process): the printed colour of each
// palette index as {red, green, blue}, 0..255 each. Defined with the device; filled from the
// device palette by the palette set-up and rebuilt by the picture start in colour system 0;
// read by ConvertRowToRgb32 for 8-bit rows.
extern std::int32_t g_page_color_table[256][3];

// Turns the next row of the page raster into `count` 32-bit words, bytes in memory red, green,
// blue, 0, the form the print-command module receives. `reader` is the page image's row
// reader, `buffer` its row buffer (reused for every row). bits_per_pixel is 24 for the 32-bit
// raster (grey: print in grey), 8 for the index raster (through g_page_color_table) and 1 for
// the bitonal raster (set bit black). Answers false, writing nothing, when no row is left or
// for another bits-per-pixel value. Words past the end of the raster row (count larger than
// the row) are written white. Throws Ivra::AllocationError when the row buffer cannot grow.
bool ConvertRowToRgb32(Ivra::RowReader& reader, Ivra::DataBuffer& buffer, std::int32_t bits_per_pixel, bool grey,
                       std::int32_t count, std::uint32_t* out);

// Exchanges pure black (0, 0, 0) and pure white (255, 255, 255); other triples stay.
constexpr void SwapBlackWhite(std::uint8_t& c0, std::uint8_t& c1, std::uint8_t& c2) noexcept
{
    if (c0 == 255 && c1 == 255 && c2 == 255) {
        c0 = c1 = c2 = 0;
    } else if (c0 == 0 && c1 == 0 && c2 == 0) {
        c0 = c1 = c2 = 255;
    }
}

// The same exchange on the low 24 bits of a 32-bit pixel; the top byte stays.
constexpr std::uint32_t SwapBlackWhite32(std::uint32_t pixel) noexcept
{
    const std::uint32_t rgb = pixel & 0x00FFFFFFu;
    if (rgb == 0)
        return pixel | 0x00FFFFFFu;
    if (rgb == 0x00FFFFFFu)
        return pixel & 0xFF000000u;
    return pixel;
}
