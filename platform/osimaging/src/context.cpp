#include <algorithm>
#include <cstring>

#include "ivra/image.h"
#include "tile_store.h"

namespace Ivra {

namespace {

// The store when a write of `bits`-bit pixels at (x, y) may go ahead, else null.
TileStore* storeFor(TileStore* store, Image::Access access, int bits, int x, int y) {
    if (access != Image::ReadWrite || store == nullptr || store->bits != bits) {
        return nullptr;
    }
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(store->width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(store->height)) {
        return nullptr;
    }
    return store;
}

}  // namespace

ImageContext::ImageContext(Image* image, Image::Access access) : m_image(image), m_access(access) {
    detail::countContext(1);
}

ImageContext::~ImageContext() { detail::countContext(-1); }

// The start of the tile row that holds (x, y), its tile made when absent.
std::uint8_t* ImageContext::writablePixelRow(int x, int y) {
    TileStore& s = *m_image->m_store;
    const std::size_t tx = static_cast<std::size_t>(x) >> s.pixel_shift;
    const std::size_t ty = static_cast<std::size_t>(y) >> s.row_shift;
    std::uint8_t* tile = s.tileAt(tx, ty);
    if (tile == nullptr) {
        tile = s.materialize(tx, ty);
    }
    const std::size_t row_in_tile = static_cast<std::size_t>(y) & ((std::size_t{1} << s.row_shift) - 1);
    return tile + row_in_tile * s.row_bytes;
}

void ImageContext::put1(int x, int y, int bit) {
    TileStore* s = storeFor(m_image->m_store.get(), m_access, 1, x, y);
    if (s == nullptr) {
        return;
    }
    std::uint8_t* row = writablePixelRow(x, y);
    const std::size_t within = static_cast<std::size_t>(x) & ((std::size_t{1} << s->pixel_shift) - 1);
    const auto mask = static_cast<std::uint8_t>(0x80u >> (within & 7));
    if (bit != 0) {
        row[within >> 3] |= mask;
    } else {
        row[within >> 3] &= static_cast<std::uint8_t>(~mask);
    }
}

void ImageContext::put8(int x, int y, unsigned char index) {
    TileStore* s = storeFor(m_image->m_store.get(), m_access, 8, x, y);
    if (s == nullptr) {
        return;
    }
    std::uint8_t* row = writablePixelRow(x, y);
    row[static_cast<std::size_t>(x) & ((std::size_t{1} << s->pixel_shift) - 1)] = index;
}

void ImageContext::put32(int x, int y, unsigned int value) {
    TileStore* s = storeFor(m_image->m_store.get(), m_access, 32, x, y);
    if (s == nullptr) {
        return;
    }
    std::uint8_t* row = writablePixelRow(x, y);
    const std::size_t within = static_cast<std::size_t>(x) & ((std::size_t{1} << s->pixel_shift) - 1);
    std::memcpy(row + within * 4, &value, 4);
}

void ImageContext::putRow(int row, int x, int count, const void* data) {
    TileStore* s = m_image->m_store.get();
    if (m_access != Image::ReadWrite || s == nullptr || data == nullptr || count <= 0 || row < 0 ||
        row >= s->height) {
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
        const std::size_t column = static_cast<std::size_t>(first) + done;
        const std::size_t within = column & (per_tile_row - 1);
        const std::size_t chunk = std::min(pixels - done, per_tile_row - within);
        std::uint8_t* dst = writablePixelRow(static_cast<int>(column), row);
        if (bits == 1) {
            copyBits(dst, within, src, skip + done, chunk);
        } else {
            const std::size_t bpp = bits / 8;
            std::memcpy(dst + within * bpp, src + (skip + done) * bpp, chunk * bpp);
        }
        done += chunk;
    }
}

std::uint32_t ImageContext::get(int x, int y) const {
    const TileStore* s = m_image->m_store.get();
    if (s == nullptr || static_cast<unsigned>(x) >= static_cast<unsigned>(s->width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(s->height)) {
        return 0;
    }
    const std::size_t tx = static_cast<std::size_t>(x) >> s->pixel_shift;
    const std::size_t ty = static_cast<std::size_t>(y) >> s->row_shift;
    const std::uint8_t* tile = s->tileAt(tx, ty);
    if (tile == nullptr) {
        return s->fill;
    }
    const std::size_t row_in_tile = static_cast<std::size_t>(y) & ((std::size_t{1} << s->row_shift) - 1);
    const std::uint8_t* pixel_row = tile + row_in_tile * s->row_bytes;
    const std::size_t within = static_cast<std::size_t>(x) & ((std::size_t{1} << s->pixel_shift) - 1);
    switch (s->bits) {
    case 1:
        return (pixel_row[within >> 3] >> (7 - (within & 7))) & 1u;
    case 8:
        return pixel_row[within];
    default: {
        std::uint32_t value = 0;
        std::memcpy(&value, pixel_row + within * 4, 4);
        return value;
    }
    }
}

}  // namespace Ivra
