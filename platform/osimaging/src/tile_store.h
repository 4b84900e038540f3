// Tile storage of one image (private to the library).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ivra {

// What a tile holds. A tile costs pixel memory only while it is expanded: a tile that holds
// one value everywhere keeps just that value, and a tile that the drawing has left is kept
// compressed until a write touches it again.
enum class TileKind : std::uint8_t {
    Absent = 0,  // never written since the last clear: reads as the store's fill
    Uniform,     // one value everywhere (Tile::value)
    Expanded,    // pixels in Tile::bytes; rows not yet written read as Tile::value
    Compressed,  // Tile::value codec bytes in Tile::bytes (stored raw when they would not shrink)
    Rows,        // each row one value: Tile::bytes holds one 32-bit value per row
};

struct Tile {
    std::uint8_t* bytes = nullptr;
    // Uniform: the pixel. Expanded: the pixel of the rows not yet written. Compressed: the
    // byte count. Rows: unused.
    std::uint32_t value = 0;
    // Expanded: one bit per row that holds its pixels (see TileStore::rowBit). Compressed: a
    // serial that changes at every compression, so that a reader's decoded copy can be checked.
    std::uint32_t marks = 0;
};

// Pixels of an image in tiles of (1 << row_shift) rows by (1 << (row_shift + 2)) bytes. The
// tile table and the kind table are allocated with calloc, so that a large table of absent
// tiles costs address space, not memory, until it is touched.
struct TileStore {
    int width = 0;
    int height = 0;
    int bits = 0;               // 1, 8 or 32
    int row_shift = 0;          // log2 of the rows of a tile
    int pixel_shift = 0;        // log2 of the pixels of a tile row
    std::size_t row_bytes = 0;  // bytes of a tile row
    std::size_t tile_bytes = 0;
    std::size_t tiles_x = 0;
    std::size_t tiles_y = 0;
    std::uint32_t full_marks = 0;  // marks of a tile whose every row holds its pixels
    Tile* tiles = nullptr;
    // Per tile: its TileKind, and kRecent while it is expanded and was written since the clock
    // hand last passed it.
    std::uint8_t* kinds = nullptr;
    static constexpr std::uint8_t kKindMask = 0x07;
    static constexpr std::uint8_t kRecent = 0x80;
    std::uint32_t fill = 0;

    // Table indices of the tiles that are not absent, so that clearing does not scan the table.
    std::vector<std::size_t> present;
    std::size_t allocated = 0;         // tiles holding memory: expanded and compressed
    std::size_t compressed_bytes = 0;  // codec bytes of the compressed tiles
    std::size_t row_value_bytes = 0;   // row values of the Rows tiles
    std::uint32_t serial = 0;

    // Expanded tiles, at most expandedLimit() of them, in a clock: when one more is needed,
    // the hand passes over the recently written ones (clearing their mark) and settles the first
    // other one: uniform, or compressed. Its buffer goes to the new tile, so that pixel memory
    // is taken from the system only while the working set grows.
    std::vector<std::size_t> hot;
    std::size_t hand = 0;
    // Tile buffers are carved from slabs that double from 64 KB up to 2 MB (the kernel may back
    // those with huge pages: one page fault per slab rather than per tile); buffers of settled
    // tiles wait in `spare` for the next tile.
    static constexpr std::size_t kFirstSlabBytes = std::size_t{64} << 10;
    static constexpr std::size_t kSlabBytes = std::size_t{2} << 20;
    std::vector<std::uint8_t*> slabs;
    std::size_t slab_tiles = 0;  // tiles of the last slab
    std::size_t slab_used = 0;   // tiles handed out of the last slab
    std::size_t carved = 0;      // buffers carved from all slabs
    std::vector<std::uint8_t*> spare;
    std::vector<std::uint8_t> scratch;  // codec output, and a decoded tile for single reads

    // Null when the tables cannot be allocated or their size does not fit in memory.
    static TileStore* make(int width, int height, int bits, int row_shift, std::uint32_t fill);
    ~TileStore();

    std::size_t indexOf(std::size_t tx, std::size_t ty) const { return ty * tiles_x + tx; }
    TileKind kindOf(std::size_t index) const { return static_cast<TileKind>(kinds[index] & kKindMask); }
    // The mark of row r of a tile. Rows are tracked one by one for tiles of at most 32 rows;
    // taller tiles are filled whole when expanded and carry full_marks.
    std::uint32_t rowBit(std::size_t r) const { return row_shift <= 5 ? std::uint32_t{1} << r : 1u; }
    // True when row r of the tile reads as `value` everywhere without holding pixels.
    bool rowReadsAs(std::size_t index, std::size_t r, std::uint32_t value) const;
    // The value the whole tile row r reads as when it holds no pixels, else false.
    bool rowValue(std::size_t index, std::size_t r, std::uint32_t& value) const;

    // Sets the whole tile row r to `value` without pixels, when the tile holds none (absent,
    // uniform or rows): a fill drawn row by row over a blank tile then costs no pixel memory,
    // and the tile becomes uniform once every row holds the value. False, with nothing
    // changed, when the tile holds pixels. Throws AllocationError.
    bool setRowValue(std::size_t index, std::size_t r, std::uint32_t value);
    // Row r of the tile, expanded for writing and marked recently written. `whole`: the caller
    // writes the whole tile row, so its pixels need no fill first. Throws AllocationError.
    std::uint8_t* writableRow(std::size_t index, std::size_t r, bool whole);
    // Frees every tile; absent tiles then read as `new_fill`.
    void dropAll(std::uint32_t new_fill);

    // Decodes a compressed tile into `out` (tile_bytes). Throws AllocationError when the codec
    // bytes do not decode.
    void decode(const Tile& tile, std::uint8_t* out) const;
    // Pixel `within` of row r of the tile, whatever the tile's kind. Throws AllocationError.
    std::uint32_t pixelAt(std::size_t index, std::size_t r, std::size_t within);

    // Writes `value` over `pixels` whole pixels starting at a pixel boundary that is
    // `first_bit` bits into dst (first_bit is 0 except for 1-bit rows).
    void fillPixels(std::uint8_t* dst, std::size_t first_bit, std::size_t pixels, std::uint32_t value) const;
    // True when `pixels` packed pixels of src from pixel `first` all hold `value`.
    bool runIs(const std::uint8_t* src, std::size_t first, std::size_t pixels, std::uint32_t value) const;

private:
    void expand(std::size_t index);
    std::size_t rowsPerTile() const { return std::size_t{1} << row_shift; }
    std::uint32_t* rowValues(std::size_t index) const { return reinterpret_cast<std::uint32_t*>(tiles[index].bytes); }
    void freeRowValues(std::size_t index);
    // A buffer for the tile `index`, which joins the clock. Throws AllocationError.
    // `slot` is where it sits in the clock.
    std::uint8_t* takeBuffer(std::size_t index, std::size_t& slot);
    std::uint8_t* carve();
    std::size_t evictOne();
    void settle(std::size_t index);
    bool uniformPixels(const std::uint8_t* pixels, std::uint32_t& value) const;
    std::size_t expandedLimit() const;
    // Makes room for one more entry in a list of at most `most` entries (doubling). Throws
    // AllocationError.
    void roomForOneMore(std::vector<std::size_t>& list, std::size_t most) const;
};

// Copies n bits, most significant bit first, from src at bit offset sbit to dst at dbit;
// bits of dst outside the run keep their values. Never reads or writes a byte outside the run.
void copyBits(std::uint8_t* dst, std::size_t dbit, const std::uint8_t* src, std::size_t sbit, std::size_t n);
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
bool faultTileExpansion();
// Expanded tiles an image keeps before it settles one; 0: the library's own choice.
long expandedTileLimit();
}  // namespace detail

}  // namespace Ivra
