#include <algorithm>
#include <cstring>

#include "ivra/image.h"
#include "tile_store.h"

namespace Ivra {

RowReader::RowReader(const Image* image, const Size& size, const Point& offset)
    : m_image(image), m_size(size), m_offset(offset) {
    const std::int64_t bits = std::int64_t{size.width} * image->m_store->bits;
    m_row_bytes = static_cast<int>((bits + 7) / 8);
    detail::countReader(1);
}

RowReader::~RowReader() { detail::countReader(-1); }

bool RowReader::readRow(DataBuffer& buffer) {
    if (m_next >= m_size.height) {
        return false;
    }
    const TileStore& s = *m_image->m_store;
    const int padded = (m_row_bytes + 3) / 4 * 4;
    if (buffer.size() < padded && !buffer.setSize(padded)) {
        throw AllocationError(static_cast<std::size_t>(padded));
    }
    std::uint8_t* dst = buffer.data();

    const auto y = static_cast<std::size_t>(m_offset.y + m_next);
    const std::size_t ty = y >> s.row_shift;
    const std::size_t row_offset = (y & ((std::size_t{1} << s.row_shift) - 1)) * s.row_bytes;
    const std::size_t per_tile_row = std::size_t{1} << s.pixel_shift;
    const auto bits = static_cast<std::size_t>(s.bits);
    const auto first = static_cast<std::size_t>(m_offset.x);
    const auto pixels = static_cast<std::size_t>(m_size.width);

    // One copy (or fill, for an absent tile) per tile column: a tile row is contiguous.
    std::size_t done = 0;
    while (done < pixels) {
        const std::size_t column = first + done;
        const std::size_t within = column & (per_tile_row - 1);
        const std::size_t chunk = std::min(pixels - done, per_tile_row - within);
        const std::uint8_t* tile = s.tileAt(column >> s.pixel_shift, ty);
        if (bits == 1) {
            if (tile != nullptr) {
                copyBits(dst, done, tile + row_offset, within, chunk);
            } else {
                s.fillPixels(dst, done, chunk);
            }
        } else {
            const std::size_t bpp = bits / 8;
            if (tile != nullptr) {
                std::memcpy(dst + done * bpp, tile + row_offset + within * bpp, chunk * bpp);
            } else {
                s.fillPixels(dst + done * bpp, 0, chunk);
            }
        }
        done += chunk;
    }
    if (bits == 1 && (pixels & 7) != 0) {
        setBits(dst, pixels, 8 - (pixels & 7), false);
    }
    std::memset(dst + m_row_bytes, 0, static_cast<std::size_t>(padded - m_row_bytes));
    ++m_next;
    return true;
}

}  // namespace Ivra
