/*
 * RowReader copies a rectangle of an image into a caller's DataBuffer, one row per readRow call,
 * from top to bottom. Each row is built one tile column at a time. Absent, uniform and row-valued
 * tiles are filled with their value, expanded tiles are copied from their pixels, and compressed
 * tiles are decoded into a RowCache that is made on first need and reused across rows. Rows are
 * zero-padded to a multiple of four bytes.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "ivra/image.h"
#include "tile_store.h"

namespace Ivra {

// Compressed tiles of the reader's current tile row, decoded once for the rows they hold. A
// slot is good while its tile keeps the compressed bytes it was decoded from (same serial).
struct RowCache {
    std::vector<std::uint8_t> bytes;  // one tile per slot
    std::vector<std::size_t> index;   // table index of the tile in each slot
    // The tile's marks at decode time, which for a compressed tile is its settle serial, so a tile
    // settled again is decoded again.
    std::vector<std::uint32_t> serial;
    std::vector<bool> valid;

    // The decoded pixels of a compressed tile; slot = the tile's column within the window.
    const std::uint8_t* tile(const TileStore& s, std::size_t slot, std::size_t table_index)
    {
        std::uint8_t* pixels = bytes.data() + slot * s.tile_bytes;
        const Tile& t = s.tiles[table_index];
        // A slot goes stale when the window moves to another tile row or the tile has been
        // compressed anew.
        if (!valid[slot] || index[slot] != table_index || serial[slot] != t.marks) {
            // The slot is cleared before decoding, so a decode that throws leaves it stale rather
            // than holding half-written pixels.
            valid[slot] = false;
            s.decode(t, pixels);
            index[slot] = table_index;
            serial[slot] = t.marks;
            valid[slot] = true;
        }
        return pixels;
    }
};

RowReader::RowReader(const Image* image, const Size& size, const Point& offset)
    : m_image(image), m_size(size), m_offset(offset)
{
    const std::int64_t bits = std::int64_t{size.width} * image->m_store->bits;
    // Unpadded bytes for the requested width: 10 pixels at 1 bit take 2 bytes.
    m_row_bytes = static_cast<int>((bits + 7) / 8);
    detail::countReader(1);
}

RowReader::~RowReader()
{
    detail::countReader(-1);
}

bool RowReader::readRow(DataBuffer& buffer)
{
    if (m_next >= m_size.height) {
        return false;
    }
    const TileStore& s = *m_image->m_store;
    const int padded = (m_row_bytes + 3) / 4 * 4;
    // The buffer only grows, so a larger buffer is kept as it is; if growing fails,
    // AllocationError is thrown.
    if (buffer.size() < padded && !buffer.setSize(padded)) {
        throw AllocationError(static_cast<std::size_t>(padded));
    }
    std::uint8_t* dst = buffer.data();

    const auto y = static_cast<std::size_t>(m_offset.y + m_next);
    const std::size_t ty = y >> s.row_shift;
    // Tiles are 2^row_shift rows tall. With row_shift 3, image row 21 is row 5 of tile row 2.
    const std::size_t r = y & ((std::size_t{1} << s.row_shift) - 1);
    const std::size_t row_offset = r * s.row_bytes;
    const std::size_t per_tile_row = std::size_t{1} << s.pixel_shift;
    const auto bits = static_cast<std::size_t>(s.bits);
    const std::size_t bpp = bits / 8;  // 0 for 1-bit rows, which go by bits
    const auto first = static_cast<std::size_t>(m_offset.x);
    const std::size_t first_tile = first >> s.pixel_shift;
    const auto pixels = static_cast<std::size_t>(m_size.width);

    // One copy (or fill) per tile column: a tile row is contiguous.
    std::size_t done = 0;
    while (done < pixels) {
        const std::size_t column = first + done;
        const std::size_t within = column & (per_tile_row - 1);
        // A chunk runs to the end of the tile row or of the request. At 32 pixels per tile row, a
        // read starting at column 30 with width 10 takes 2 pixels, then 8.
        const std::size_t chunk = std::min(pixels - done, per_tile_row - within);
        const std::size_t tx = column >> s.pixel_shift;
        const std::size_t index = s.indexOf(tx, ty);
        std::uint32_t value = 0;
        const std::uint8_t* source = nullptr;
        // When rowValue answers true, the whole row is one value: source stays null and the run is
        // filled instead of copied.
        if (!s.rowValue(index, r, value)) {
            if (s.kindOf(index) == TileKind::Compressed) {
                source = cachedTile(tx - first_tile, index) + row_offset;
            } else {
                source = s.tiles[index].bytes + row_offset;
            }
        }
        if (bits == 1) {
            if (source != nullptr) {
                // For 1-bit rows, done and within are bit positions rather than byte offsets.
                copyBits(dst, done, source, within, chunk);
            } else {
                s.fillPixels(dst, done, chunk, value);
            }
        } else if (source != nullptr) {
            std::memcpy(dst + done * bpp, source + within * bpp, chunk * bpp);
        } else {
            // At 8 and 32 bits fillPixels ignores its bit offset, so the destination offset goes
            // into the pointer.
            s.fillPixels(dst + done * bpp, 0, chunk, value);
        }
        done += chunk;
    }
    if (bits == 1 && (pixels & 7) != 0) {
        // Clears the unused low bits of the last byte after the final pixel.
        setBits(dst, pixels, 8 - (pixels & 7), false);
    }
    std::memset(dst + m_row_bytes, 0, static_cast<std::size_t>(padded - m_row_bytes));
    ++m_next;
    return true;
}

const std::uint8_t* RowReader::cachedTile(std::size_t slot, std::size_t index)
{
    const TileStore& s = *m_image->m_store;
    if (!m_cache) {
        const std::size_t per_tile_row = std::size_t{1} << s.pixel_shift;
        const auto first = static_cast<std::size_t>(m_offset.x);
        // The number of tile columns the window spans. At 32 pixels per tile row, start 30 and
        // width 10 give 39/32 - 30/32 + 1 = 2 slots.
        const std::size_t slots =
            ((first + static_cast<std::size_t>(m_size.width) - 1) / per_tile_row) - first / per_tile_row + 1;
        try {
            auto cache = std::make_unique<RowCache>();
            cache->bytes.resize(slots * s.tile_bytes);
            cache->index.resize(slots);
            cache->serial.resize(slots);
            cache->valid.resize(slots);
            m_cache = std::move(cache);
        } catch (const std::bad_alloc&) {
            // m_cache stays null after a failure, so the next compressed tile tries to build the
            // cache again.
            throw AllocationError(slots * s.tile_bytes);
        }
    }
    return m_cache->tile(s, slot, index);
}

}  // namespace Ivra
