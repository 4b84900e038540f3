// Tiled images, their drawing contexts and their row readers.
//
// Storage. An image is cut into tiles of 2^n rows by 2^(n+2) bytes, n being the image's tile
// size (0..10): with tile size 5 a tile is 32 rows of 128 bytes (4 KB), that is 32 pixels of
// 32 bits, 128 of 8 bits or 1024 of 1 bit per tile row. A tile costs what is drawn on it:
// - a tile that holds one value everywhere (never written, cleared, or wholly covered by one
//   colour) keeps only that value; a write of the value it already holds leaves it so;
// - a write that makes a tile non-uniform expands it to pixels; a row that is written whole
//   is not filled first;
// - the expanded tiles are the drawing's working set, kept to a bound (32 MB of pixels): when
//   one more is needed, a tile that was not written recently is settled, that is kept as its
//   one value when it turned uniform, else compressed (LZ4), and expanded again when written;
// - row readers and get() read compressed tiles without expanding them in the image.
// clear() frees every tile instead of touching the pixels. So a blank A0 page at 720 dpi in
// 32-bit colour (3.1 GB densely) costs only its tile table, and an image far larger than the
// machine's memory can be made and drawn as long as its tiles compress.
//
// Pixel layout. 32-bit pixels are stored as the caller's 32-bit values (native byte order:
// the byte that putRow finds first stays first). 8-bit pixels are one byte. 1-bit pixels are
// packed eight to a byte, the most significant bit being the leftmost pixel; putRow takes and
// row readers hand out 1-bit rows in that same order.
//
// Errors. Image and object creation never crash: an image that cannot be set up fails its
// validity test, createContext and createRowReader answer null. A write that needs tile memory
// that cannot be had (a new tile, an expanded or a compressed one) throws
// Ivra::AllocationError (a std::bad_alloc); the pixel is not written and everything written
// before stays. Writes outside the image are ignored: nothing
// is ever written outside it.
//
// Threads. The library does no locking. Different images may be used on different threads at
// the same time; one image, its contexts and its readers must be used by one thread at a time.
// The fault switch and the object counters of ivra/testing.h are safe to use from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "ivra/data_buffer.h"
#include "ivra/data_model.h"
#include "ivra/types.h"

namespace Ivra {

class ImageContext;
class RowReader;
struct RowCache;
struct TileStore;

// A failed memory allocation inside an imaging operation (a tile, a row buffer).
class IVRA_API AllocationError : public std::bad_alloc {
public:
    explicit AllocationError(std::size_t bytes) noexcept : m_bytes(bytes) {}
    const char* what() const noexcept override;
    // How many bytes were asked for.
    std::size_t bytes() const noexcept { return m_bytes; }

private:
    std::size_t m_bytes;
};

// One pixel value of a given pixel type. Values are kept to the type's width: a 1-bit pixel
// is 0 or 1, an 8-bit pixel 0..255.
class IVRA_API ImagePixel {
public:
    explicit ImagePixel(DataModelAttributes::PixelType type);

    void setToZero() { m_value = 0; }
    void setValue(std::uint32_t value);
    std::uint32_t value() const { return m_value; }
    DataModelAttributes::PixelType type() const { return m_type; }

private:
    DataModelAttributes::PixelType m_type;
    std::uint32_t m_value = 0;
};

class IVRA_API Image {
public:
    // log2 of the rows per tile; valid 0..10. See the storage note above.
    enum TileSize : int {
        MinTileSize = 0,
        DefaultTileSize = 5,
        MaxTileSize = 10,
    };

    // What a context may do: ReadOnly contexts only read (their writes are ignored).
    enum Access : int {
        ReadOnly = 0,
        ReadWrite = 1,
    };

    // An image of `size` pixels with its own copy of `model`, every pixel holding `fill`.
    // Never throws for a bad argument or a lack of memory: the image then fails isValid(). It
    // is invalid for a null or invalid model, a size not positive in both directions, a pixel
    // type that is not the model's, a tile size outside 0..10, or a tile table that cannot be
    // allocated or would exceed 128 M tiles (about 512 GB of pixels at tile size 5).
    Image(const Size& size, const DataModel* model, ImagePixel fill, TileSize tile_size);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The image object comes from these: the test fault switch can make them fail
    // (operator new throws std::bad_alloc, the nothrow form answers null).
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    // The validity test: true when the image was made and may be drawn.
    bool isValid() const { return m_store != nullptr; }

    Size size() const { return m_size; }
    int width() const { return m_size.width; }
    int height() const { return m_size.height; }
    // The image's own copy of the model (null only when a null model was given).
    const DataModel* dataModel() const { return m_model.get(); }
    int bitsPerPixel() const;
    TileSize tileSize() const { return m_tile_size; }

    // The value that clear() fills the image with; starts as the constructor's pixel.
    // A pixel of another type than the model's is refused (answer false, nothing changes).
    bool setClearValue(const ImagePixel& value);
    ImagePixel clearValue() const { return m_clear_value; }
    // Every pixel becomes the clear value. Frees all tiles; costs no per-pixel work.
    void clear();

    // A drawing context of this image; the caller deletes it before the image. Answers null
    // for an invalid image or an access other than ReadOnly and ReadWrite. The second
    // argument is a hint kept for the host's call shape; it has no effect and must not be
    // negative.
    [[nodiscard]] ImageContext* createContext(Access access, int hint);

    // A reader that hands out the rows of the window of `size` pixels whose top-left corner is
    // `offset`, top row first. The caller deletes it before the image. Answers null for an
    // invalid image, a window that is empty or not inside the image, `flags` other than 0, or
    // a row longer than a DataBuffer can hold.
    [[nodiscard]] RowReader* createRowReader(const Size& size, const Point& offset, int flags) const;

    // Memory use, for tests and benchmarks: tiles holding memory now (expanded or compressed),
    // bytes of one tile, and the bytes held (expanded and spare tiles, compressed tiles and the
    // tile table).
    std::size_t allocatedTiles() const;
    std::size_t tileBytes() const;
    std::size_t allocatedBytes() const;

private:
    friend class ImageContext;
    friend class RowReader;

    Size m_size;
    std::unique_ptr<DataModel> m_model;
    ImagePixel m_clear_value;
    TileSize m_tile_size;
    std::unique_ptr<TileStore> m_store;  // null when the image is not valid
};

// Writes (and reads) single pixels and rows of one image. Coordinates are (column, row) for
// the single-pixel calls and (row, column) for putRow, row 0 at the top. A write outside the
// image, or one whose pixel width is not the image's (put8 on a 32-bit image, ...), is
// ignored. A single-pixel write costs a constant time once its tile exists.
class IVRA_API ImageContext {
public:
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    // 1-bit images: a non-zero `bit` sets the pixel, 0 clears it.
    void put1(int x, int y, int bit);
    // 8-bit images.
    void put8(int x, int y, unsigned char index);
    // 32-bit images.
    void put32(int x, int y, unsigned int value);
    // Copies `count` packed pixels of the image's width into row `row` from column `x`
    // rightwards. The part of the run that lies outside the image is dropped (a negative x
    // skips the first -x source pixels).
    void putRow(int row, int x, int count, const void* data);

    // The pixel value at (x, y); 0 outside the image.
    std::uint32_t get(int x, int y) const;

    Image::Access access() const { return m_access; }

private:
    friend class Image;
    ImageContext(Image* image, Image::Access access);

    Image* m_image;
    Image::Access m_access;
};

// Hands out the rows of a window of an image, top to bottom, without copying the image.
class IVRA_API RowReader {
public:
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Pixels per row and rows of the window.
    int rowLength() const { return m_size.width; }
    int rowCount() const { return m_size.height; }
    // Packed bytes of one row (1-bit rows: whole bytes, last one padded with clear bits).
    int rowBytes() const { return m_row_bytes; }
    // Rows not yet read.
    int rowsLeft() const { return m_size.height - m_next; }

    // Reads the next row into the start of `buffer` and answers true, or answers false (and
    // leaves the buffer alone) when no row is left. A buffer shorter than rowBytes() rounded
    // up to a multiple of 4 is grown to that size; the bytes from rowBytes() to that rounded
    // size are zero. Throws AllocationError when the buffer cannot be grown, or when the
    // reader cannot have the memory to decode a band of compressed tiles (one tile row of the
    // window); the row is then not read.
    bool readRow(DataBuffer& buffer);

private:
    friend class Image;
    RowReader(const Image* image, const Size& size, const Point& offset);
    // The decoded pixels of the compressed tile `index`, `slot` tiles right of the window's
    // first tile column. Throws AllocationError.
    const std::uint8_t* cachedTile(std::size_t slot, std::size_t index);

    const Image* m_image;
    Size m_size;
    Point m_offset;
    int m_row_bytes;
    int m_next = 0;
    std::unique_ptr<RowCache> m_cache;  // decoded compressed tiles of the current tile row
};

}  // namespace Ivra
