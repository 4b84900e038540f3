/*
 * An Image clones its data model and builds a tile store sized from its width, height and tile
 * size. If any check fails, the image has no store, and its accessors then answer null, zero or
 * false. Construction and the creation of contexts and row readers consult the test fault
 * switches, and live images are counted for tests.
 */
#include "ivra/image.h"

#include <climits>
#include <cstdint>

#include "ivra/testing.h"
#include "tile_store.h"

namespace Ivra {

using namespace DataModelAttributes;

const char* AllocationError::what() const noexcept
{
    return "Ivra: out of memory for image data";
}

ImagePixel::ImagePixel(PixelType type) : m_type(type) {}

// The value is masked to the pixel width: at Pixel8, 0x1234 is kept as 0x34, while 32-bit and
// unknown types keep every bit.
void ImagePixel::setValue(std::uint32_t value)
{
    switch (m_type) {
    case Pixel1: m_value = value & 1u; break;
    case Pixel8: m_value = value & 0xFFu; break;
    default: m_value = value; break;
    }
}

Image::Image(const Size& size, const DataModel* model, ImagePixel fill, TileSize tile_size)
    : m_size(size), m_clear_value(fill), m_tile_size(tile_size)
{
    // The image is counted before any check, so the destructor's decrement balances even for an
    // invalid image.
    detail::countImage(1);
    if (detail::faultInvalidImage() || model == nullptr) {
        return;
    }
    // A bad_alloc from clone is caught here, so the constructor only leaves the image without a
    // store and does not throw.
    try {
        m_model = model->clone();
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!m_model->isValid() || size.width <= 0 || size.height <= 0 || fill.type() != m_model->pixelType()
        || tile_size < MinTileSize || tile_size > MaxTileSize) {
        return;
    }
    // make answers null when the tile table is too large or cannot be allocated, which also leaves
    // the image invalid.
    m_store.reset(TileStore::make(size.width, size.height, m_model->bitsPerPixel(), tile_size, fill.value()));
}

Image::~Image()
{
    detail::countImage(-1);
}

void* Image::operator new(std::size_t bytes)
{
    // When the NoImage fault fires, the plain form throws bad_alloc and the nothrow form below
    // answers null.
    if (detail::faultNoImage()) {
        throw std::bad_alloc();
    }
    return ::operator new(bytes);
}

void* Image::operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    if (detail::faultNoImage()) {
        return nullptr;
    }
    return ::operator new(bytes, std::nothrow);
}

void Image::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

void Image::operator delete(void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}

int Image::bitsPerPixel() const
{
    return m_model ? m_model->bitsPerPixel() : 0;
}

// The new value reaches the pixels only at the next clear(), which passes it to the store as its
// fill.
bool Image::setClearValue(const ImagePixel& value)
{
    if (!m_model || value.type() != m_model->pixelType()) {
        return false;
    }
    m_clear_value = value;
    return true;
}

void Image::clear()
{
    if (m_store) {
        m_store->dropAll(m_clear_value.value());
    }
}

ImageContext* Image::createContext(Access access, int hint)
{
    if (!m_store || (access != ReadOnly && access != ReadWrite) || hint < 0 || detail::faultNoContext()) {
        return nullptr;
    }
    return new (std::nothrow) ImageContext(this, access);
}

RowReader* Image::createRowReader(const Size& size, const Point& offset, int flags) const
{
    if (!m_store || flags != 0 || size.width <= 0 || size.height <= 0 || offset.x < 0 || offset.y < 0
        || std::int64_t{offset.x} + size.width > m_size.width || std::int64_t{offset.y} + size.height > m_size.height) {
        return nullptr;
    }
    const std::int64_t bits = std::int64_t{size.width} * m_store->bits;
    // The padded row size must fit in an int. Width 10 at 1 bit gives 10 bits, 2 bytes, padded to
    // 4; width 3 at 32 bits gives 12 bytes, which is already padded.
    const std::int64_t padded = ((bits + 7) / 8 + 3) / 4 * 4;
    if (padded > INT_MAX || detail::faultNoRowReader()) {
        return nullptr;
    }
    return new (std::nothrow) RowReader(this, size, offset);
}

std::size_t Image::allocatedTiles() const
{
    return m_store ? m_store->allocated : 0;
}

std::size_t Image::tileBytes() const
{
    return m_store ? m_store->tile_bytes : 0;
}

std::size_t Image::allocatedBytes() const
{
    if (!m_store) {
        return 0;
    }
    const TileStore& s = *m_store;
    // Counts expanded buffers (hot plus spare, not whole slabs), compressed and row-value bytes,
    // the capacity of the three index lists, and one Tile plus one kind byte per table entry.
    return (s.hot.size() + s.spare.size()) * s.tile_bytes + s.compressed_bytes + s.row_value_bytes
        + (s.present.capacity() + s.hot.capacity() + s.spare.capacity()) * sizeof(std::size_t)
        + s.tiles_x * s.tiles_y * (sizeof(Tile) + 1) + sizeof(TileStore);
}

}  // namespace Ivra
