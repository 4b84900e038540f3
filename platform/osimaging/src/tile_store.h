// Tile storage of one image (private to the library).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ivra {

// Pixels of an image in tiles of (1 << row_shift) rows by (1 << (row_shift + 2)) bytes. The
// tile table is allocated with calloc so that a large table of absent tiles costs address
// space, not memory, until it is touched. Absent tiles read as `fill`.
struct TileStore {
    int width = 0;
    int height = 0;
    int bits = 0;             // 1, 8 or 32
    int row_shift = 0;        // log2 of the rows of a tile
    int pixel_shift = 0;      // log2 of the pixels of a tile row
    std::size_t row_bytes = 0;  // bytes of a tile row
    std::size_t tile_bytes = 0;
    std::size_t tiles_x = 0;
    std::size_t tiles_y = 0;
    std::uint8_t** tiles = nullptr;
    std::size_t allocated = 0;
    // Table indices of the allocated tiles, so that clearing does not scan the whole table.
    std::vector<std::size_t> present;
    std::uint32_t fill = 0;
    // Tiles are carved, in the order they are first written, from slabs that double from
    // 64 KB up to 2 MB, which the kernel may back with huge pages: a dense page then costs one
    // page fault per slab instead of one per tile, which was most of its drawing time. Slabs
    // are freed with their tiles (dropAll); only the last slab is partly used, so a small or
    // sparse image keeps its small cost.
    static constexpr std::size_t kFirstSlabBytes = std::size_t{64} << 10;
    static constexpr std::size_t kSlabBytes = std::size_t{2} << 20;
    std::vector<std::uint8_t*> slabs;
    std::size_t slab_tiles = 0;  // tiles of the last slab
    std::size_t slab_used = 0;   // tiles handed out of the last slab

    // Null when the table cannot be allocated or its size does not fit in memory.
    static TileStore* make(int width, int height, int bits, int row_shift, std::uint32_t fill);
    ~TileStore();

    std::uint8_t* tileAt(std::size_t tx, std::size_t ty) const { return tiles[ty * tiles_x + tx]; }
    // The tile, allocated and filled with `fill` when absent. Throws AllocationError.
    std::uint8_t* materialize(std::size_t tx, std::size_t ty);
    // Frees every tile; absent tiles then read as `new_fill`.
    void dropAll(std::uint32_t new_fill);

    // Writes the fill pattern over `pixels` whole pixels starting at a pixel boundary that
    // is `first_bit` bits into dst (first_bit is 0 except for 1-bit rows).
    void fillPixels(std::uint8_t* dst, std::size_t first_bit, std::size_t pixels) const;
};

// Copies n bits, most significant bit first, from src at bit offset sbit to dst at dbit;
// bits of dst outside the run keep their values. Never reads or writes a byte outside the run.
void copyBits(std::uint8_t* dst, std::size_t dbit, const std::uint8_t* src, std::size_t sbit,
              std::size_t n);
// Sets (value true) or clears n bits of dst from bit offset dbit.
void setBits(std::uint8_t* dst, std::size_t dbit, std::size_t n, bool value);

// Internal counters and fault checks shared by the sources.
namespace detail {
void countImage(int delta);
void countContext(int delta);
void countReader(int delta);
void countTiles(long delta);
// True when an armed fault of that kind fires now (consumes it).
bool faultNoImage();
bool faultInvalidImage();
bool faultNoContext();
bool faultNoRowReader();
bool faultTileAllocation();
}  // namespace detail

}  // namespace Ivra
