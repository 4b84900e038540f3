/*
 * TileStore holds an image's pixels as a table of tiles, each of one kind. An absent tile reads as
 * the store's fill, a uniform tile as one value, and a rows tile as one value per row. An expanded
 * tile has a pixel buffer carved from slabs, and a compressed tile holds LZ4 bytes, or raw bytes
 * when compression would not shrink them. Writers go through writableRow, which expands tiles on
 * demand. The number of expanded tiles is capped: takeBuffer evicts with a clock hand over hot,
 * settling the victim and reusing its buffer. present lists every tile that has left absent, so
 * dropAll can free it, and allocated, compressed_bytes and row_value_bytes follow the memory held.
 */
#include "tile_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <lz4.h>
#include <sys/mman.h>

#include "ivra/image.h"

namespace Ivra {

namespace {

// Maps 1, 8 and 32 bits to 0, 3 and 5; any other count is treated as 32.
int log2Bits(int bits)
{
    return bits == 1 ? 0 : bits == 8 ? 3 : 5;
}

// Largest tile table made: 128 M tiles, enough for about 512 GB of pixels at tile size 5.
// Larger images are refused (invalid) rather than left to fail later.
constexpr std::size_t kMaxTiles = std::size_t{1} << 27;

// Pixel memory of the expanded tiles of one image: the working set of the drawing. Tiles the
// drawing has left are settled (uniform or compressed) to stay within it.
constexpr std::size_t kExpandedBytes = std::size_t{32} << 20;

// The codec's speed setting: LZ4's acceleration 8 compressed the tiles of plotted pages (lines,
// hatching, resampled photographs) about three times faster than its default, and to about
// the same size or smaller (bench/README.md).
constexpr int kAcceleration = 8;

}  // namespace

// Grows capacity ahead of a push_back made after a tile has changed, so that push cannot throw
// midway. Capacity doubles from at least 64, capped at most: a full list of 64 grows to 128.
// bad_alloc becomes AllocationError.
void TileStore::roomForOneMore(std::vector<std::size_t>& list, std::size_t most) const
{
    if (list.size() < list.capacity()) {
        return;
    }
    try {
        list.reserve(std::min(most, std::max<std::size_t>(64, list.capacity() * 2)));
    } catch (const std::bad_alloc&) {
        throw AllocationError(tile_bytes);
    }
}

// Copies n bits, most significant bit first, from bit sbit of src to bit dbit of dst; destination
// bits outside the run keep their values.
void copyBits(std::uint8_t* dst, std::size_t dbit, const std::uint8_t* src, std::size_t sbit, std::size_t n)
{
    if (n == 0) {
        return;
    }
    dst += dbit >> 3;
    dbit &= 7;
    src += sbit >> 3;
    sbit &= 7;
    if (dbit == sbit) {
        // Same phase: partial head byte, whole bytes, partial tail byte.
        if (dbit != 0) {
            const std::size_t k = std::min<std::size_t>(n, 8 - dbit);
            // Selects k bits starting at dbit: with dbit 3 and k 2 the mask is 0x1F & ~0x07 =
            // 0x18.
            const unsigned mask = (0xFFu >> dbit) & ~(0xFFu >> (dbit + k));
            *dst = static_cast<std::uint8_t>((*dst & ~mask) | (*src & mask));
            ++dst;
            ++src;
            n -= k;
        }
        std::memcpy(dst, src, n >> 3);
        dst += n >> 3;
        src += n >> 3;
        n &= 7;
        if (n != 0) {
            const unsigned mask = 0xFFu & ~(0xFFu >> n);
            *dst = static_cast<std::uint8_t>((*dst & ~mask) | (*src & mask));
        }
        return;
    }
    // Different phase: build each destination byte from a 16-bit window of the source.
    while (n != 0) {
        const std::size_t k = std::min<std::size_t>(n, 8 - dbit);
        // The second byte is read only when the run crosses into it, so a run that ends in the
        // last source byte reads nothing past it. With sbit 6 and k 5, bits 6 to 10 are taken by
        // shifting right 16 - 6 - 5 = 5.
        unsigned window = static_cast<unsigned>(src[0]) << 8;
        if (sbit + k > 8) {
            window |= src[1];
        }
        const unsigned bits = (window >> (16 - sbit - k)) & ((1u << k) - 1);
        const unsigned shift = static_cast<unsigned>(8 - dbit - k);
        const unsigned mask = ((1u << k) - 1) << shift;
        *dst = static_cast<std::uint8_t>((*dst & ~mask) | ((bits << shift) & mask));
        dbit += k;
        if (dbit == 8) {
            ++dst;
            dbit = 0;
        }
        sbit += k;
        src += sbit >> 3;
        sbit &= 7;
        n -= k;
    }
}

// Sets n bits from bit dbit to one value, with the same layout and masks as copyBits.
void setBits(std::uint8_t* dst, std::size_t dbit, std::size_t n, bool value)
{
    if (n == 0) {
        return;
    }
    dst += dbit >> 3;
    dbit &= 7;
    const std::uint8_t full = value ? 0xFF : 0x00;
    if (dbit != 0) {
        const std::size_t k = std::min<std::size_t>(n, 8 - dbit);
        const unsigned mask = (0xFFu >> dbit) & ~(0xFFu >> (dbit + k));
        *dst = static_cast<std::uint8_t>((*dst & ~mask) | (full & mask));
        ++dst;
        n -= k;
    }
    std::memset(dst, full, n >> 3);
    dst += n >> 3;
    n &= 7;
    if (n != 0) {
        const unsigned mask = 0xFFu & ~(0xFFu >> n);
        *dst = static_cast<std::uint8_t>((*dst & ~mask) | (full & mask));
    }
}

// Every tile has 2^row_shift rows of 4 * 2^row_shift bytes, whatever the depth. With row_shift 5,
// that is 128-byte rows and 4096-byte tiles, with 128 pixels per row at 8 bits and 1024 at 1 bit.
// A width of 1000 at 8 bits therefore needs 8 tile columns.
TileStore* TileStore::make(int width, int height, int bits, int row_shift, std::uint32_t fill)
{
    auto* store = new (std::nothrow) TileStore;
    if (store == nullptr) {
        return nullptr;
    }
    store->width = width;
    store->height = height;
    store->bits = bits;
    store->row_shift = row_shift;
    store->pixel_shift = row_shift + 5 - log2Bits(bits);
    store->row_bytes = std::size_t{1} << (row_shift + 2);
    store->tile_bytes = store->row_bytes << row_shift;
    store->tiles_x =
        (static_cast<std::size_t>(width) + (std::size_t{1} << store->pixel_shift) - 1) >> store->pixel_shift;
    store->tiles_y = (static_cast<std::size_t>(height) + (std::size_t{1} << row_shift) - 1) >> row_shift;
    // One mark bit per row: row_shift 3 gives 8 rows and 0xFF, and row_shift 5 or more sets all 32
    // bits.
    store->full_marks = row_shift >= 5 ? ~std::uint32_t{0} : (std::uint32_t{1} << (1u << row_shift)) - 1;
    store->fill = fill;
    const std::size_t count = store->tiles_x * store->tiles_y;
    // Checked before the calloc, so a huge image fails here instead of reserving a vast table.
    if (count > kMaxTiles) {
        delete store;
        return nullptr;
    }
    // calloc zeroes both tables, which is the same state that dropAll returns tiles to.
    store->tiles = static_cast<Tile*>(std::calloc(count, sizeof(Tile)));
    store->kinds = static_cast<std::uint8_t*>(std::calloc(count, 1));
    if (store->tiles == nullptr || store->kinds == nullptr) {
        delete store;
        return nullptr;
    }
    return store;
}

TileStore::~TileStore()
{
    // Skipped when make gave up before both tables existed; otherwise dropAll frees tile bytes and
    // slabs and balances the tile counter.
    if (tiles != nullptr && kinds != nullptr) {
        dropAll(fill);
    }
    std::free(tiles);
    std::free(kinds);
}

// Answers true when row r reads as a single value, and sets it. In an expanded tile, a row whose
// mark bit is clear still reads as tile.value; a compressed tile always answers false.
bool TileStore::rowValue(std::size_t index, std::size_t r, std::uint32_t& value) const
{
    const Tile& tile = tiles[index];
    switch (kindOf(index)) {
    case TileKind::Absent: value = fill; return true;
    case TileKind::Uniform: value = tile.value; return true;
    case TileKind::Expanded: value = tile.value; return (tile.marks & rowBit(r)) == 0;
    case TileKind::Rows: value = rowValues(index)[r]; return true;
    default: return false;
    }
}

bool TileStore::rowReadsAs(std::size_t index, std::size_t r, std::uint32_t value) const
{
    std::uint32_t held = 0;
    return rowValue(index, r, held) && held == value;
}

// Answers false for expanded and compressed tiles, whose pixels must then be written. An absent or
// uniform tile becomes a rows tile whose rows all hold the old value, and it turns uniform again
// once every row matches.
bool TileStore::setRowValue(std::size_t index, std::size_t r, std::uint32_t value)
{
    const TileKind kind = kindOf(index);
    if (kind == TileKind::Expanded || kind == TileKind::Compressed) {
        return false;
    }
    if (kind != TileKind::Rows) {
        const std::uint32_t old = kind == TileKind::Absent ? fill : tiles[index].value;
        if (old == value) {
            return true;
        }
        // The fault check, the room in present and the malloc all come before the tile changes, so
        // a throw leaves the tile as it was.
        if (detail::faultTileAllocation()) {
            throw AllocationError(tile_bytes);
        }
        if (kind == TileKind::Absent) {
            roomForOneMore(present, tiles_x * tiles_y);
        }
        auto* const values = static_cast<std::uint32_t*>(std::malloc(rowsPerTile() * sizeof(std::uint32_t)));
        if (values == nullptr) {
            throw AllocationError(tile_bytes);
        }
        std::fill(values, values + rowsPerTile(), old);
        // A rows tile keeps its per-row values in bytes and counts as allocated until it settles
        // back to uniform.
        tiles[index] = Tile{reinterpret_cast<std::uint8_t*>(values), 0, 0};
        kinds[index] = static_cast<std::uint8_t>(TileKind::Rows);
        if (kind == TileKind::Absent) {
            present.push_back(index);  // room made above
        }
        row_value_bytes += rowsPerTile() * sizeof(std::uint32_t);
        ++allocated;
        detail::countTiles(1);
    }
    std::uint32_t* const values = rowValues(index);
    values[r] = value;
    // A fill drawn down or up the page reaches the last or the first row last: those two
    // settle most calls before the scan.
    const std::size_t last = rowsPerTile() - 1;
    if (values[0] == value && values[last] == value
        && std::all_of(values, values + rowsPerTile(), [value](std::uint32_t v) { return v == value; })) {
        freeRowValues(index);
        tiles[index] = Tile{nullptr, value, 0};
        kinds[index] = static_cast<std::uint8_t>(TileKind::Uniform);
        --allocated;
        detail::countTiles(-1);
    }
    return true;
}

void TileStore::freeRowValues(std::size_t index)
{
    std::free(tiles[index].bytes);
    tiles[index].bytes = nullptr;
    row_value_bytes -= rowsPerTile() * sizeof(std::uint32_t);
}

// Expands the tile if needed and marks it recent, so the clock hand passes it over once. The first
// write to an unmarked row fills it with tile.value, unless whole says the caller will overwrite
// the entire row.
std::uint8_t* TileStore::writableRow(std::size_t index, std::size_t r, bool whole)
{
    if (kindOf(index) != TileKind::Expanded) {
        expand(index);
    }
    kinds[index] |= kRecent;
    Tile& tile = tiles[index];
    std::uint8_t* row = tile.bytes + r * row_bytes;
    const std::uint32_t bit = rowBit(r);
    if ((tile.marks & bit) == 0) {
        if (!whole) {
            fillPixels(row, 0, (row_bytes * 8) / static_cast<std::size_t>(bits), tile.value);
        }
        tile.marks |= bit;
    }
    return row;
}

// Makes the tile expanded: a uniform one keeps its value for the rows not yet written (taller
// tiles are filled whole), a compressed one is decoded, a rows tile filled row by row. Nothing
// changes when it fails.
void TileStore::expand(std::size_t index)
{
    const TileKind kind = kindOf(index);
    // Compressed tiles test the expansion fault and all other kinds the allocation fault, both
    // before anything changes.
    if (kind == TileKind::Compressed ? detail::faultTileExpansion() : detail::faultTileAllocation()) {
        throw AllocationError(tile_bytes);
    }
    if (kind == TileKind::Absent) {
        roomForOneMore(present, tiles_x * tiles_y);
    }
    std::size_t slot = 0;
    // takeBuffer may settle another tile to free a buffer, and it puts this index in hot. A throw
    // from it leaves this tile untouched.
    std::uint8_t* const buffer = takeBuffer(index, slot);
    Tile& tile = tiles[index];
    if (kind == TileKind::Compressed) {
        try {
            decode(tile, buffer);
        } catch (const AllocationError&) {
            // The tile keeps its compressed bytes; its slot and buffer go back.
            hot[slot] = hot.back();
            hot.pop_back();
            spare.push_back(buffer);
            throw;
        }
        std::free(tile.bytes);
        // A compressed tile's value holds its byte count.
        compressed_bytes -= tile.value;
        tile.marks = full_marks;
    } else if (kind == TileKind::Rows) {
        for (std::size_t r = 0; r < rowsPerTile(); ++r) {
            fillPixels(buffer + r * row_bytes, 0, (row_bytes * 8) / static_cast<std::size_t>(bits),
                       rowValues(index)[r]);
        }
        freeRowValues(index);
        tile.marks = full_marks;
    } else {
        tile.value = kind == TileKind::Absent ? fill : tile.value;
        tile.marks = 0;
        // Tiles taller than 32 rows are filled whole here and marked fully written.
        if (row_shift > 5) {
            fillPixels(buffer, 0, (tile_bytes * 8) / static_cast<std::size_t>(bits), tile.value);
            tile.marks = full_marks;
        }
        if (kind == TileKind::Absent) {
            present.push_back(index);
        }
        // Only absent and uniform tiles are counted here, because rows and compressed tiles were
        // already counted.
        ++allocated;
        detail::countTiles(1);
    }
    tile.bytes = buffer;
    kinds[index] = static_cast<std::uint8_t>(TileKind::Expanded);
}

// A positive test override wins. Otherwise the cap is the byte budget divided by the tile size,
// but at least 4: 4096-byte tiles give 8192 tiles, and 16 MiB tiles give 4.
std::size_t TileStore::expandedLimit() const
{
    const long asked = detail::expandedTileLimit();
    if (asked > 0) {
        return static_cast<std::size_t>(asked);
    }
    return std::max<std::size_t>(kExpandedBytes / tile_bytes, std::size_t{4});
}

// The answer comes from a spare buffer, a freshly carved one, or the buffer of an evicted tile,
// and slot is set to the index's position in hot.
std::uint8_t* TileStore::takeBuffer(std::size_t index, std::size_t& slot)
{
    const std::size_t limit = expandedLimit();
    if (hot.size() < limit) {
        roomForOneMore(hot, limit);
    }
    // hot is at the cap or could not grow, so another tile is settled to free a buffer.
    if (hot.size() >= limit) {
        slot = evictOne();  // its buffer is now spare
        std::uint8_t* const buffer = spare.back();
        spare.pop_back();
        hot[slot] = index;
        return buffer;
    }
    std::uint8_t* buffer = nullptr;
    if (!spare.empty()) {
        buffer = spare.back();
        spare.pop_back();
    } else {
        buffer = carve();
    }
    slot = hot.size();
    hot.push_back(index);  // reserved above
    return buffer;
}

std::uint8_t* TileStore::carve()
{
    // The first slab holds at least one tile, and later slabs double the previous size up to the
    // larger of kSlabBytes and one tile.
    if (slab_used == slab_tiles) {
        const std::size_t limit = std::max(kSlabBytes, tile_bytes);
        const std::size_t bytes =
            slabs.empty() ? std::max(kFirstSlabBytes, tile_bytes) : std::min(limit, tile_bytes * slab_tiles * 2);
        try {
            slabs.reserve(slabs.size() + 1);
            // Every buffer may come back as a spare: room for all of them, so that settling a
            // tile never needs memory for the list.
            spare.reserve(carved + bytes / tile_bytes);
        } catch (const std::bad_alloc&) {
            throw AllocationError(tile_bytes);
        }
        // Tile sizes are powers of two, so every slab size is one and a multiple of its alignment.
        auto* slab = static_cast<std::uint8_t*>(std::aligned_alloc(std::min(bytes, kSlabBytes), bytes));
        if (slab == nullptr) {
            throw AllocationError(tile_bytes);
        }
        slabs.push_back(slab);
        if (bytes >= kSlabBytes) {
            madvise(slab, bytes, MADV_HUGEPAGE);  // a hint; refused is fine
        }
        slab_tiles = bytes / tile_bytes;
        slab_used = 0;
        // carved counts every buffer ever cut, which sizes the spare reservation above.
        carved += slab_tiles;
    }
    return slabs.back() + tile_bytes * slab_used++;
}

// Settles the first expanded tile the clock hand finds not recently written and answers its
// slot; its buffer is spare afterwards.
std::size_t TileStore::evictOne()
{
    // On one pass a recent tile loses its bit and is skipped. Since takeBuffer calls this only
    // when hot is full, a second pass finds a tile unless settle throws, and then hand stays on
    // that tile.
    for (;;) {
        if (hand >= hot.size()) {
            hand = 0;
        }
        const std::size_t index = hot[hand];
        if ((kinds[index] & kRecent) != 0) {
            kinds[index] &= static_cast<std::uint8_t>(~kRecent);
            ++hand;
            continue;
        }
        settle(index);
        return hand++;
    }
}

// An expanded tile becomes uniform or compressed; its buffer becomes spare. Throws
// AllocationError (the tile stays expanded) when the compressed bytes cannot be held.
void TileStore::settle(std::size_t index)
{
    // Unwritten rows are first filled with tile.value, so the pixels are complete before the
    // uniform test. With no row written, the whole tile already reads as tile.value.
    Tile& tile = tiles[index];
    std::uint8_t* const pixels = tile.bytes;
    std::uint32_t value = tile.value;
    if (tile.marks != 0) {
        for (std::size_t r = 0; r < (std::size_t{1} << row_shift); ++r) {
            if ((tile.marks & rowBit(r)) == 0) {
                fillPixels(pixels + r * row_bytes, 0, (row_bytes * 8) / static_cast<std::size_t>(bits), tile.value);
            }
        }
        tile.marks = full_marks;
    }
    // Settling to uniform frees the pixel buffer and needs no new memory.
    if (tile.marks == 0 || uniformPixels(pixels, value)) {
        tile.bytes = nullptr;
        tile.value = value;
        tile.marks = 0;
        kinds[index] = static_cast<std::uint8_t>(TileKind::Uniform);
        --allocated;
        detail::countTiles(-1);
        spare.push_back(pixels);  // room reserved when the slab was carved
        return;
    }
    const std::size_t bound = static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(tile_bytes)));
    try {
        // Reused across calls, and also by pixelAt; it is sized to the compress bound and at least
        // one tile.
        scratch.resize(std::max(bound, tile_bytes));
    } catch (const std::bad_alloc&) {
        throw AllocationError(tile_bytes);
    }
    const int packed = LZ4_compress_fast(reinterpret_cast<const char*>(pixels), reinterpret_cast<char*>(scratch.data()),
                                         static_cast<int>(tile_bytes), static_cast<int>(bound), kAcceleration);
    // Bytes that would not shrink are kept as they are.
    const bool raw = packed <= 0 || static_cast<std::size_t>(packed) >= tile_bytes;
    // Raw bytes are stored only when the packed form would not be smaller, so a stored size equal
    // to tile_bytes always means raw.
    const std::size_t size = raw ? tile_bytes : static_cast<std::size_t>(packed);
    auto* const bytes = static_cast<std::uint8_t*>(std::malloc(size));
    if (bytes == nullptr) {
        throw AllocationError(size);
    }
    std::memcpy(bytes, raw ? pixels : scratch.data(), size);
    tile.bytes = bytes;
    tile.value = static_cast<std::uint32_t>(size);
    // A fresh serial, so a RowCache slot decoded from earlier bytes of this tile no longer
    // matches.
    tile.marks = ++serial;
    kinds[index] = static_cast<std::uint8_t>(TileKind::Compressed);
    compressed_bytes += size;
    spare.push_back(pixels);
}

// Sets value only when every pixel is equal. At 1 bit the bytes must all be 0x00 or 0xFF, and 0xFF
// answers 1.
bool TileStore::uniformPixels(const std::uint8_t* pixels, std::uint32_t& value) const
{
    if (bits == 32) {
        std::uint32_t first = 0;
        std::memcpy(&first, pixels, 4);
        for (std::size_t i = 4; i < tile_bytes; i += 4) {
            std::uint32_t word = 0;
            std::memcpy(&word, pixels + i, 4);
            if (word != first) {
                return false;
            }
        }
        value = first;
        return true;
    }
    const std::uint8_t first = pixels[0];
    if (bits == 1 && first != 0x00 && first != 0xFF) {
        return false;
    }
    for (std::size_t i = 1; i < tile_bytes; ++i) {
        if (pixels[i] != first) {
            return false;
        }
    }
    value = bits == 1 ? first & 1u : first;
    return true;
}

void TileStore::decode(const Tile& tile, std::uint8_t* out) const
{
    // A size equal to the tile size marks raw bytes, as settle stores them.
    if (tile.value == tile_bytes) {
        std::memcpy(out, tile.bytes, tile_bytes);
        return;
    }
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(tile.bytes), reinterpret_cast<char*>(out),
                                        static_cast<int>(tile.value), static_cast<int>(tile_bytes));
    // A decode that does not yield exactly one tile is also thrown as AllocationError.
    if (got != static_cast<int>(tile_bytes)) {
        throw AllocationError(tile_bytes);
    }
}

// within is a pixel index in the row, and at 1 bit the pixel is the most significant bit first. A
// compressed tile is decoded whole into scratch on each call.
std::uint32_t TileStore::pixelAt(std::size_t index, std::size_t r, std::size_t within)
{
    std::uint32_t value = 0;
    if (rowValue(index, r, value)) {
        return value;
    }
    const Tile& tile = tiles[index];
    const std::uint8_t* pixels = tile.bytes;
    if (kindOf(index) == TileKind::Compressed) {
        try {
            scratch.resize(std::max(scratch.size(), tile_bytes));
        } catch (const std::bad_alloc&) {
            throw AllocationError(tile_bytes);
        }
        decode(tile, scratch.data());
        pixels = scratch.data();
    }
    const std::uint8_t* row = pixels + r * row_bytes;
    switch (bits) {
    case 1: return (row[within >> 3] >> (7 - (within & 7))) & 1u;
    case 8: return row[within];
    default: std::memcpy(&value, row + within * 4, 4); return value;
    }
}

void TileStore::dropAll(std::uint32_t new_fill)
{
    for (std::size_t index : present) {
        // Only compressed and rows tiles own malloc'd bytes; expanded buffers belong to the slabs
        // freed below.
        if (kindOf(index) == TileKind::Compressed || kindOf(index) == TileKind::Rows) {
            std::free(tiles[index].bytes);
        }
        tiles[index] = Tile{};
        kinds[index] = 0;
    }
    present.clear();
    for (std::uint8_t* slab : slabs) {
        std::free(slab);
    }
    slabs.clear();
    spare.clear();
    hot.clear();
    hand = 0;
    slab_tiles = 0;
    slab_used = 0;
    carved = 0;
    // Every allocated tile is released at once, and tiles that were uniform become absent under
    // the new fill.
    detail::countTiles(-static_cast<long>(allocated));
    allocated = 0;
    compressed_bytes = 0;
    row_value_bytes = 0;
    fill = new_fill;
}

// first_bit counts only at 1 bit; at 8 and 32 bits dst must already point at the first pixel. A
// 32-bit value whose four bytes are equal, such as 0x7F7F7F7F, is filled with memset.
void TileStore::fillPixels(std::uint8_t* dst, std::size_t first_bit, std::size_t pixels, std::uint32_t value) const
{
    switch (bits) {
    case 1: setBits(dst, first_bit, pixels, (value & 1u) != 0); break;
    case 8: std::memset(dst, static_cast<int>(value & 0xFFu), pixels); break;
    default: {
        const std::uint8_t b0 = static_cast<std::uint8_t>(value);
        if (value == b0 * 0x01010101u) {
            std::memset(dst, b0, pixels * 4);
            break;
        }
        // Whole blocks of 16 pixels copied from one pattern (fixed-size copies the compiler
        // makes vector stores of), then the rest one by one.
        std::uint32_t pattern[16];
        std::fill(std::begin(pattern), std::end(pattern), value);
        std::size_t i = 0;
        for (; i + 16 <= pixels; i += 16) {
            std::memcpy(dst + i * 4, pattern, sizeof pattern);
        }
        for (; i < pixels; ++i) {
            std::memcpy(dst + i * 4, &value, 4);
        }
        break;
    }
    }
}

// Answers whether pixels starting at pixel first all equal value. At 8 bits each byte is compared
// with the full value, so a value above 0xFF never matches.
bool TileStore::runIs(const std::uint8_t* src, std::size_t first, std::size_t pixels, std::uint32_t value) const
{
    switch (bits) {
    case 1: {
        const bool set = (value & 1u) != 0;
        std::size_t bit = first;
        const std::size_t end = first + pixels;
        // Bits are checked one by one up to a byte boundary, then whole bytes, then the tail.
        for (; bit < end && (bit & 7) != 0; ++bit) {
            if ((((src[bit >> 3] >> (7 - (bit & 7))) & 1u) != 0) != set) {
                return false;
            }
        }
        const std::uint8_t full = set ? 0xFF : 0x00;
        for (; bit + 8 <= end; bit += 8) {
            if (src[bit >> 3] != full) {
                return false;
            }
        }
        for (; bit < end; ++bit) {
            if ((((src[bit >> 3] >> (7 - (bit & 7))) & 1u) != 0) != set) {
                return false;
            }
        }
        return true;
    }
    case 8:
        for (std::size_t i = 0; i < pixels; ++i) {
            if (src[first + i] != value) {
                return false;
            }
        }
        return true;
    default: {
        // Blocks of 8 pixels compared without a branch per pixel, so that the compiler can
        // use vector compares; the rest one by one.
        const std::uint8_t* p = src + first * 4;
        std::size_t i = 0;
        for (; i + 8 <= pixels; i += 8) {
            std::uint32_t words[8];
            std::memcpy(words, p + i * 4, sizeof words);
            std::uint32_t differ = 0;
            for (std::uint32_t word : words) {
                differ |= word ^ value;
            }
            if (differ != 0) {
                return false;
            }
        }
        for (; i < pixels; ++i) {
            std::uint32_t word = 0;
            std::memcpy(&word, p + i * 4, 4);
            if (word != value) {
                return false;
            }
        }
        return true;
    }
    }
}

}  // namespace Ivra
