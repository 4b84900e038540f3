#include "tile_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "ivra/image.h"

namespace Ivra {

namespace {

int log2Bits(int bits) { return bits == 1 ? 0 : bits == 8 ? 3 : 5; }

// Largest tile table made: 128 M tiles, enough for about 512 GB of pixels at tile size 5.
// Larger images are refused (invalid) rather than left to fail later.
constexpr std::size_t kMaxTableBytes = std::size_t{1} << 30;

}  // namespace

void copyBits(std::uint8_t* dst, std::size_t dbit, const std::uint8_t* src, std::size_t sbit,
              std::size_t n) {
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

void setBits(std::uint8_t* dst, std::size_t dbit, std::size_t n, bool value) {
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

TileStore* TileStore::make(int width, int height, int bits, int row_shift, std::uint32_t fill) {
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
    store->tiles_x = (static_cast<std::size_t>(width) + (std::size_t{1} << store->pixel_shift) - 1) >>
                     store->pixel_shift;
    store->tiles_y = (static_cast<std::size_t>(height) + (std::size_t{1} << row_shift) - 1) >> row_shift;
    store->fill = fill;
    const std::size_t count = store->tiles_x * store->tiles_y;
    if (count > kMaxTableBytes / sizeof(std::uint8_t*)) {
        delete store;
        return nullptr;
    }
    store->tiles = static_cast<std::uint8_t**>(std::calloc(count, sizeof(std::uint8_t*)));
    if (store->tiles == nullptr) {
        delete store;
        return nullptr;
    }
    return store;
}

TileStore::~TileStore() {
    if (tiles != nullptr) {
        dropAll(fill);
        std::free(tiles);
    }
}

std::uint8_t* TileStore::materialize(std::size_t tx, std::size_t ty) {
    const std::size_t index = ty * tiles_x + tx;
    if (tiles[index] != nullptr) {
        return tiles[index];
    }
    if (detail::faultTileAllocation()) {
        throw AllocationError(tile_bytes);
    }
    if (slab_used == slab_tiles) {
        const std::size_t limit = std::max(kSlabBytes, tile_bytes);
        const std::size_t bytes = slabs.empty() ? std::max(kFirstSlabBytes, tile_bytes)
                                                : std::min(limit, tile_bytes * slab_tiles * 2);
        // Tile sizes are powers of two, so every slab size is one and a multiple of its alignment.
        auto* slab = static_cast<std::uint8_t*>(std::aligned_alloc(std::min(bytes, kSlabBytes), bytes));
        if (slab == nullptr) {
            throw AllocationError(tile_bytes);
        }
        try {
            slabs.push_back(slab);
        } catch (const std::bad_alloc&) {
            std::free(slab);
            throw AllocationError(tile_bytes);
        }
        if (bytes >= kSlabBytes) {
            madvise(slab, bytes, MADV_HUGEPAGE);  // a hint; refused is fine
        }
        slab_tiles = bytes / tile_bytes;
        slab_used = 0;
    }
    try {
        present.push_back(index);
    } catch (const std::bad_alloc&) {
        throw AllocationError(tile_bytes);  // the slab keeps its free place for the next tile
    }
    std::uint8_t* const tile = slabs.back() + tile_bytes * slab_used++;
    fillPixels(tile, 0, (tile_bytes * 8) / static_cast<std::size_t>(bits));
    tiles[index] = tile;
    ++allocated;
    detail::countTiles(1);
    return tile;
}

void TileStore::dropAll(std::uint32_t new_fill) {
    for (std::size_t index : present) {
        tiles[index] = nullptr;
    }
    present.clear();
    for (std::uint8_t* slab : slabs) {
        std::free(slab);
    }
    slabs.clear();
    slab_tiles = 0;
    slab_used = 0;
    detail::countTiles(-static_cast<long>(allocated));
    allocated = 0;
    fill = new_fill;
}

void TileStore::fillPixels(std::uint8_t* dst, std::size_t first_bit, std::size_t pixels) const {
    switch (bits) {
    case 1:
        setBits(dst, first_bit, pixels, (fill & 1u) != 0);
        break;
    case 8:
        std::memset(dst, static_cast<int>(fill & 0xFFu), pixels);
        break;
    default: {
        const std::uint8_t b0 = static_cast<std::uint8_t>(fill);
        if (fill == b0 * 0x01010101u) {
            std::memset(dst, b0, pixels * 4);
            break;
        }
        for (std::size_t i = 0; i < pixels; ++i) {
            std::memcpy(dst + i * 4, &fill, 4);
        }
        break;
    }
    }
}

}  // namespace Ivra
