/*
 * Builds test images for each pixel kind and converts between packed rows and one value per pixel.
 * Tests can then write through the library's contexts and compare a whole image, read back by
 * readAll, against a dense Reference. makeModel supplies the model that makeImage builds on. put
 * and pack feed values to the library, while pixelOf and readAll decode what it returns. Reference
 * drops writes outside its bounds, which is the behaviour the tests expect of the image.
 */
#include "image_helpers.h"

#include <cstring>
#include <stdexcept>

namespace ivra_test {

using namespace Ivra::DataModelAttributes;

std::string kindName(Kind kind)
{
    switch (kind) {
    case Kind::Bit1: return "Bit1";
    case Kind::Byte8: return "Byte8";
    case Kind::Palette8: return "Palette8";
    case Kind::Word32: return "Word32";
    }
    // Reached only for a value outside the enum.
    return "?";
}

int bitsOf(Kind kind)
{
    // Byte8 and Palette8 both fall through to 8 bits.
    return kind == Kind::Bit1 ? 1 : kind == Kind::Word32 ? 32 : 8;
}

std::uint32_t maskOf(Kind kind)
{
    return kind == Kind::Bit1 ? 1u : kind == Kind::Word32 ? 0xFFFFFFFFu : 0xFFu;
}

std::unique_ptr<Ivra::DataModel> makeModel(Kind kind)
{
    switch (kind) {
    case Kind::Bit1: return std::make_unique<Ivra::DataModel>(UnsignedInteger, Bits1, 1);
    case Kind::Byte8: return std::make_unique<Ivra::DataModel>(UnsignedInteger, Bits8, 8);
    case Kind::Word32: return std::make_unique<Ivra::DataModel>(UnsignedInteger, Bits32, 32);
    case Kind::Palette8: {
        // Each of the 256 entries is grey: red, green and blue equal the index, with full alpha.
        Ivra::RgbColor palette[256];
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            palette[i] = {v, v, v, 255};
        }
        return std::make_unique<Ivra::RgbPaletteModel>(256, palette);
    }
    }
    return nullptr;
}

std::unique_ptr<Ivra::Image> makeImage(Kind kind, int width, int height, Ivra::Image::TileSize tile)
{
    auto model = makeModel(kind);
    // The zero pixel serves both as the image's initial pixel and as its clear value.
    Ivra::ImagePixel zero(model->pixelType());
    zero.setToZero();
    auto image = std::make_unique<Ivra::Image>(Ivra::Size{width, height}, model.get(), zero, tile);
    // Setting the clear value and then clearing, as the driver does, gives an image that reads as
    // zero everywhere.
    image->setClearValue(zero);
    image->clear();
    return image;
}

void put(Ivra::ImageContext& context, Kind kind, int x, int y, std::uint32_t value)
{
    switch (kind) {
    case Kind::Bit1: context.put1(x, y, static_cast<int>(value)); break;
    case Kind::Byte8:
    case Kind::Palette8: context.put8(x, y, static_cast<unsigned char>(value)); break;
    case Kind::Word32: context.put32(x, y, value); break;
    }
}

std::uint32_t pixelOf(const std::uint8_t* row, int bits, int i)
{
    switch (bits) {
    // 1-bit rows keep the leftmost pixel in the most significant bit. Pixel 9, for example, is
    // byte 1 shifted right by 6.
    case 1: return (row[i / 8] >> (7 - i % 8)) & 1u;
    case 8: return row[i];
    default: {
        std::uint32_t v;
        // memcpy reads the 4 bytes in host byte order without an unaligned load.
        std::memcpy(&v, row + std::size_t(i) * 4, 4);
        return v;
    }
    }
}

std::vector<std::uint8_t> pack(const std::vector<std::uint32_t>& values, int bits)
{
    // The bit count is rounded up to whole bytes: ten 1-bit values need (10 + 7) / 8 = 2 bytes.
    std::vector<std::uint8_t> out((values.size() * std::size_t(bits) + 7) / 8, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (bits == 1) {
            if (values[i] & 1u) {
                // Only the low bit of each value counts. 0x80 >> (i % 8) puts the first pixel of
                // each byte in bit 7.
                out[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
            }
        } else if (bits == 8) {
            out[i] = static_cast<std::uint8_t>(values[i]);
        } else {
            std::memcpy(out.data() + i * 4, &values[i], 4);
        }
    }
    return out;
}

std::vector<std::uint32_t> readAll(const Ivra::Image& image)
{
    std::unique_ptr<Ivra::RowReader> reader(image.createRowReader(image.size(), {0, 0}, 0));
    if (!reader) {
        throw std::runtime_error("no row reader");
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(image.width()) * image.height());
    Ivra::DataBuffer buffer;
    // readRow fills the buffer with one packed row per call until it returns false, and each row
    // is expanded into width values.
    while (reader->readRow(buffer)) {
        for (int x = 0; x < image.width(); ++x) {
            pixels.push_back(pixelOf(buffer.data(), image.bitsPerPixel(), x));
        }
    }
    return pixels;
}

void Reference::put(int x, int y, std::uint32_t value)
{
    // Coordinates outside the image are dropped, matching the clipping the tests expect from the
    // image.
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    pixels[std::size_t(y) * width + x] = value;
}

void Reference::putRow(int row, int x, const std::vector<std::uint32_t>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        // put skips each pixel of the run that falls outside the image. A run of 11 values
        // starting at x = -3 therefore keeps its last 8.
        put(x + static_cast<int>(i), row, values[i]);
    }
}

}  // namespace ivra_test
