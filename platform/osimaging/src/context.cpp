#include <algorithm>
#include <cstring>

#include "ivra/image.h"
#include "tile_store.h"

namespace Ivra {

namespace {

// The store when a write of `bits`-bit pixels at (x, y) may go ahead, else null.
TileStore* storeFor(TileStore* store, Image::Access access, int bits, int x, int y)
{
    if (access != Image::ReadWrite || store == nullptr || store->bits != bits) {
        return nullptr;
    }
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(store->width)
        || static_cast<unsigned>(y) >= static_cast<unsigned>(store->height)) {
        return nullptr;
    }
    return store;
}

// Where pixel (x, y) lies: its tile, its row in the tile and its place in that row.
struct Place {
    std::size_t index;
    std::size_t row;
    std::size_t within;
};

Place placeOf(const TileStore& s, std::size_t x, std::size_t y)
{
    return Place{s.indexOf(x >> s.pixel_shift, y >> s.row_shift), y & ((std::size_t{1} << s.row_shift) - 1),
                 x & ((std::size_t{1} << s.pixel_shift) - 1)};
}

// Pixel i of packed `bits`-bit pixels (1-bit: most significant bit first).
std::uint32_t pixelOf(const std::uint8_t* src, std::size_t bits, std::size_t i)
{
    switch (bits) {
    case 1: return (src[i >> 3] >> (7 - (i & 7))) & 1u;
    case 8: return src[i];
    default: {
        std::uint32_t word = 0;
        std::memcpy(&word, src + i * 4, 4);
        return word;
    }
    }
}

// The tile row of the pixel for a write of `value`, or null when the pixel already reads as
// that value without pixels of its own (a uniform tile stays uniform).
std::uint8_t* rowToChange(TileStore& s, const Place& at, std::uint32_t value)
{
    if (s.rowReadsAs(at.index, at.row, value)) {
        return nullptr;
    }
    return s.writableRow(at.index, at.row, false);
}

}  // namespace

ImageContext::ImageContext(Image* image, Image::Access access) : m_image(image), m_access(access)
{
    detail::countContext(1);
}

ImageContext::~ImageContext()
{
    detail::countContext(-1);
}

void ImageContext::put1(int x, int y, int bit)
{
    TileStore* s = storeFor(m_image->m_store.get(), m_access, 1, x, y);
    if (s == nullptr) {
        return;
    }
    const Place at = placeOf(*s, static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    std::uint8_t* row = rowToChange(*s, at, bit != 0 ? 1u : 0u);
    if (row == nullptr) {
        return;
    }
    const auto mask = static_cast<std::uint8_t>(0x80u >> (at.within & 7));
    if (bit != 0) {
        row[at.within >> 3] |= mask;
    } else {
        row[at.within >> 3] &= static_cast<std::uint8_t>(~mask);
    }
}

void ImageContext::put8(int x, int y, unsigned char index)
{
    TileStore* s = storeFor(m_image->m_store.get(), m_access, 8, x, y);
    if (s == nullptr) {
        return;
    }
    const Place at = placeOf(*s, static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    if (std::uint8_t* row = rowToChange(*s, at, index)) {
        row[at.within] = index;
    }
}

void ImageContext::put32(int x, int y, unsigned int value)
{
    TileStore* s = storeFor(m_image->m_store.get(), m_access, 32, x, y);
    if (s == nullptr) {
        return;
    }
    const Place at = placeOf(*s, static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    if (std::uint8_t* row = rowToChange(*s, at, value)) {
        std::memcpy(row + at.within * 4, &value, 4);
    }
}

void ImageContext::putRow(int row, int x, int count, const void* data)
{
    TileStore* s = m_image->m_store.get();
    if (m_access != Image::ReadWrite || s == nullptr || data == nullptr || count <= 0 || row < 0 || row >= s->height) {
        return;
    }
    // Clip the run [x, x + count) to the image; a negative x skips source pixels.
    const std::int64_t first = std::max<std::int64_t>(x, 0);
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{x} + count, s->width);
    if (end <= first) {
        return;
    }
    const auto* src = static_cast<const std::uint8_t*>(data);
    const auto skip = static_cast<std::size_t>(first - x);
    const std::size_t pixels = static_cast<std::size_t>(end - first);
    const std::size_t per_tile_row = std::size_t{1} << s->pixel_shift;
    const auto bits = static_cast<std::size_t>(s->bits);

    std::size_t done = 0;
    while (done < pixels) {
        const Place at = placeOf(*s, static_cast<std::size_t>(first) + done, static_cast<std::size_t>(row));
        const std::size_t chunk = std::min(pixels - done, per_tile_row - at.within);
        const std::size_t from = skip + done;  // first source pixel of the chunk
        std::uint32_t value = 0;
        // A run that changes nothing leaves a uniform tile (or an unwritten row) as it is.
        if (!(s->rowValue(at.index, at.row, value) && s->runIs(src, from, chunk, value))) {
            // A whole tile row of one value over a tile without pixels keeps it without pixels.
            if (chunk == per_tile_row && s->rowValue(at.index, at.row, value)) {
                const std::uint32_t first_value = pixelOf(src, bits, from);
                if (s->runIs(src, from, chunk, first_value) && s->setRowValue(at.index, at.row, first_value)) {
                    done += chunk;
                    continue;
                }
            }
            std::uint8_t* dst = s->writableRow(at.index, at.row, chunk == per_tile_row);
            if (bits == 1) {
                copyBits(dst, at.within, src, from, chunk);
            } else {
                const std::size_t bpp = bits / 8;
                std::memcpy(dst + at.within * bpp, src + from * bpp, chunk * bpp);
            }
        }
        done += chunk;
    }
}

std::uint32_t ImageContext::get(int x, int y) const
{
    TileStore* s = m_image->m_store.get();
    if (s == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(s->width)
        || static_cast<unsigned>(y) >= static_cast<unsigned>(s->height)) {
        return 0;
    }
    const Place at = placeOf(*s, static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    return s->pixelAt(at.index, at.row, at.within);
}

}  // namespace Ivra
