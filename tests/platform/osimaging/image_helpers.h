// Helpers of the imaging library tests: images of each data model, a dense reference image
// and a reader of whole images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ivra/ivra.h>

namespace ivra_test {

enum class Kind { Bit1, Byte8, Palette8, Word32 };

std::string kindName(Kind kind);
int bitsOf(Kind kind);
std::uint32_t maskOf(Kind kind);

// The model of that kind (the palette model has 256 grey entries).
std::unique_ptr<Ivra::DataModel> makeModel(Kind kind);
// An image of that kind filled with the zero pixel, cleared as the driver does.
std::unique_ptr<Ivra::Image> makeImage(Kind kind, int width, int height,
                                       Ivra::Image::TileSize tile = Ivra::Image::DefaultTileSize);

// Writes one pixel with the put call of the image's kind.
void put(Ivra::ImageContext& context, Kind kind, int x, int y, std::uint32_t value);

// Every pixel of the image, row after row, as read through a row reader.
std::vector<std::uint32_t> readAll(const Ivra::Image& image);

// Pixel i of a packed row of `bits` bits per pixel.
std::uint32_t pixelOf(const std::uint8_t* row, int bits, int i);
// Packs values into a row of `bits` bits per pixel (1-bit: most significant bit first).
std::vector<std::uint8_t> pack(const std::vector<std::uint32_t>& values, int bits);

// A plain dense image that applies the documented write rules, to compare against.
struct Reference {
    Reference(int w, int h, std::uint32_t fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    void put(int x, int y, std::uint32_t value);
    void putRow(int row, int x, const std::vector<std::uint32_t>& values);
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

}  // namespace ivra_test
