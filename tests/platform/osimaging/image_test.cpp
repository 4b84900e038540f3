// Tiled images and their drawing contexts.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include <ivra/ivra.h>
#include <ivra/testing.h>

#include "image_helpers.h"

namespace {

using namespace Ivra::DataModelAttributes;
using ivra_test::Kind;

// The four kinds that every parameterised test runs over. kindParamName turns each into the
// readable suffix of the test name.
const Kind kAllKinds[] = {Kind::Bit1, Kind::Byte8, Kind::Palette8, Kind::Word32};

std::string kindParamName(const ::testing::TestParamInfo<Kind>& info)
{
    return ivra_test::kindName(info.param);
}

// --- validity ----------------------------------------------------------------------------

TEST(IvraImageValidity, RefusesWhatItCannotMake)
{
    const Ivra::DataModel model32(UnsignedInteger, Bits32, 32);
    // Kind and bits disagree, so this model is invalid.
    const Ivra::DataModel broken(UnsignedInteger, Bits8, 32);
    const Ivra::ImagePixel zero32(Pixel32);
    const Ivra::ImagePixel zero8(Pixel8);
    struct Case {
        const char* what;
        Ivra::Size size;
        const Ivra::DataModel* model;
        Ivra::ImagePixel pixel;
        int tile;
        bool valid;
    };
    // Tile sizes 0, 5 and 10 pass, while -1 and 11 are refused. A width or height of zero or
    // below, a null or invalid model, and a pixel of another type also give an invalid image. The
    // last case asks for a tile table beyond memory, which must end as an invalid image rather
    // than a crash.
    const Case cases[] = {
        {"plain", {10, 10}, &model32, zero32, 5, true},
        {"one pixel", {1, 1}, &model32, zero32, 5, true},
        {"smallest tiles", {10, 10}, &model32, zero32, 0, true},
        {"largest tiles", {10, 10}, &model32, zero32, 10, true},
        {"zero width", {0, 10}, &model32, zero32, 5, false},
        {"negative height", {10, -1}, &model32, zero32, 5, false},
        {"null model", {10, 10}, nullptr, zero32, 5, false},
        {"invalid model", {10, 10}, &broken, zero32, 5, false},
        {"pixel of another type", {10, 10}, &model32, zero8, 5, false},
        {"tile size below range", {10, 10}, &model32, zero32, -1, false},
        {"tile size above range", {10, 10}, &model32, zero32, 11, false},
        {"table larger than memory", {INT_MAX, INT_MAX}, &model32, zero32, 0, false},
    };
    for (const Case& c : cases) {
        Ivra::Image image(c.size, c.model, c.pixel, Ivra::Image::TileSize(c.tile));
        EXPECT_EQ(image.isValid(), c.valid) << c.what;
        // An invalid image must refuse both a context and a row reader, so each case checks all
        // three answers.
        std::unique_ptr<Ivra::ImageContext> context(image.createContext(Ivra::Image::ReadWrite, 4));
        EXPECT_EQ(context != nullptr, c.valid) << c.what;
        std::unique_ptr<Ivra::RowReader> reader(image.createRowReader(c.size, {0, 0}, 0));
        EXPECT_EQ(reader != nullptr, c.valid) << c.what;
    }
}

TEST(IvraImageValidity, ContextAccessAndHint)
{
    auto image = ivra_test::makeImage(Kind::Word32, 8, 8);
    // The access values -1, 2 and 7 give no context.
    for (int access : {-1, 2, 7}) {
        EXPECT_EQ(image->createContext(Ivra::Image::Access(access), 4), nullptr) << access;
    }
    // A negative hint is refused, while a hint of 0 is accepted.
    EXPECT_EQ(image->createContext(Ivra::Image::ReadWrite, -1), nullptr);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 0));
    EXPECT_NE(context, nullptr);
}

TEST(IvraImageModel, ImageKeepsItsOwnCopyOfThePaletteModel)
{
    Ivra::RgbColor palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = {static_cast<std::uint8_t>(i), 0, 0, 255};
    }
    auto model = std::make_unique<Ivra::RgbPaletteModel>(256, palette);
    Ivra::ImagePixel zero(model->pixelType());
    Ivra::Image image({4, 4}, model.get(), zero, Ivra::Image::DefaultTileSize);
    ASSERT_TRUE(image.isValid());

    // The caller then overwrites its model with this zeroed palette, edits its array and frees the
    // model. The image passes only if it copied the model and palette when it was built.
    Ivra::RgbColor other[256] = {};
    *model = Ivra::RgbPaletteModel(256, other);  // the caller changes its model...
    palette[5].red = 77;
    model.reset();  // ...and frees it

    const auto* kept = dynamic_cast<const Ivra::RgbPaletteModel*>(image.dataModel());
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->paletteSize(), 256);
    // Entry 5 still holds 5, not 77 and not the zeroed palette.
    EXPECT_EQ(kept->palette()[5].red, 5);
    EXPECT_EQ(kept->palette()[255].red, 255);
}

// --- single-pixel writes, per data model --------------------------------------------------

class IvraImageByModel : public ::testing::TestWithParam<Kind> {};

TEST_P(IvraImageByModel, PutAndReadBackAtCornersEdgesAndTileBoundaries)
{
    const Kind kind = GetParam();
    // Not a multiple of any tile size, so the last tile column and row are partial.
    const int w = 4103;
    const int h = 75;
    auto image = ivra_test::makeImage(kind, w, h);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    ASSERT_NE(context, nullptr);
    ivra_test::Reference reference(w, h, 0);

    // Columns on both sides of each power of two from 8 to 4096, plus the last two columns, and
    // rows on both sides of 32 and 64 put writes on either side of likely tile edges.
    const int columns[] = {0,   1,   7,    8,    31,   32,   63,   64,   127,   128,
                           255, 256, 1023, 1024, 2047, 2048, 4095, 4096, w - 2, w - 1};
    const int rows[] = {0, 1, 31, 32, 63, 64, h - 1};
    std::uint32_t value = 0x9E3779B9u;
    for (int y : rows) {
        for (int x : columns) {
            // A linear congruential step gives varied but repeatable values, masked to the pixel
            // width.
            value = value * 1664525u + 1013904223u;
            std::uint32_t v = value & ivra_test::maskOf(kind);
            if (kind == Kind::Bit1) {
                // For 1-bit images the value is forced to 1, so every write changes a pixel from
                // the zero background.
                v = 1;
            }
            ivra_test::put(*context, kind, x, y, v);
            reference.put(x, y, v);
            EXPECT_EQ(context->get(x, y), v) << x << "," << y;
        }
    }
    // Reading the whole image back exposes any stray write elsewhere against the reference.
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);
}

TEST_P(IvraImageByModel, OutOfRangeWritesAreIgnored)
{
    const Kind kind = GetParam();
    const int w = 70;
    const int h = 40;
    auto image = ivra_test::makeImage(kind, w, h, Ivra::Image::TileSize(2));
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    const std::uint32_t v = ivra_test::maskOf(kind);
    // Each axis mixes just-outside, extreme and edge coordinates. Only pairs with at least one
    // coordinate outside are written.
    const int xs[] = {-1, w, INT_MIN, INT_MAX, 0, w - 1};
    const int ys[] = {-1, h, INT_MIN, INT_MAX, 0, h - 1};
    for (int x : xs) {
        for (int y : ys) {
            const bool inside = x >= 0 && x < w && y >= 0 && y < h;
            if (!inside) {
                ivra_test::put(*context, kind, x, y, v);
            }
        }
    }
    // An ignored write must not even allocate a tile.
    EXPECT_EQ(image->allocatedTiles(), 0u) << "an ignored write made a tile";

    // The same with the edge tiles present: they must stay untouched.
    const std::vector<std::uint32_t> full(std::size_t(w), v);
    const auto packed = ivra_test::pack(full, ivra_test::bitsOf(kind));
    // Filling the top and bottom rows makes the edge tiles exist, so the second pass checks that
    // clipped writes leave allocated tiles alone.
    context->putRow(0, 0, w, packed.data());
    context->putRow(h - 1, 0, w, packed.data());
    ivra_test::Reference reference(w, h, 0);
    reference.putRow(0, 0, full);
    reference.putRow(h - 1, 0, full);
    for (int x : xs) {
        for (int y : ys) {
            if (!(x >= 0 && x < w && y >= 0 && y < h)) {
                ivra_test::put(*context, kind, x, y, 0);
                // A 5-pixel run from x = -1 on row 0 does reach columns 0 to 3. It writes v where
                // v already is, so the reference needs no update.
                context->putRow(y, x, 5, packed.data());
            }
        }
    }
    context->putRow(5, -100, 50, packed.data());  // wholly left of the image
    context->putRow(5, w, 3, packed.data());      // wholly right of it
    context->putRow(5, 0, 0, packed.data());      // empty
    context->putRow(5, 0, -3, packed.data());     // negative count
    context->putRow(5, 0, 3, nullptr);            // no data
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);
}

TEST_P(IvraImageByModel, PutRowAcrossTileBoundariesAndClippedAtBothEdges)
{
    const Kind kind = GetParam();
    const int bits = ivra_test::bitsOf(kind);
    const int w = 5000;
    const int h = 3;
    auto image = ivra_test::makeImage(kind, w, h);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    ivra_test::Reference reference(w, h, 0);
    std::mt19937 random(7);

    // Pixels per tile row (tile size 5: 32 rows).
    const int per_tile = static_cast<int>(image->tileBytes() / 32 * 8) / bits;
    // tileBytes / 32 rows gives the bytes per tile row, times 8 gives the bits, divided by the
    // pixel bits gives the pixels. For 32-bit pixels: 4096 / 32 * 8 / 32 = 32.
    ASSERT_GT(per_tile, 8);
    struct Run {
        int row;
        int x;
        int count;
    };
    // Random values are drawn per run and each run is written to both the image and the reference.
    const Run runs[] = {
        {0, per_tile - 3, 2 * per_tile + 6},  // starts in one tile, spans a whole one, ends in a third
        {1, w - 5, 20},                       // clipped at the right edge: 5 pixels written
        {2, -3, 11},                          // clipped at the left edge: 8 pixels written
        {2, 13, 1},                           // one pixel at an odd bit position
    };
    for (const Run& r : runs) {
        std::vector<std::uint32_t> values(std::size_t(r.count));
        for (auto& v : values) {
            v = static_cast<std::uint32_t>(random()) & ivra_test::maskOf(kind);
        }
        const auto packed = ivra_test::pack(values, bits);
        context->putRow(r.row, r.x, r.count, packed.data());
        reference.putRow(r.row, r.x, values);
    }
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);
}

TEST_P(IvraImageByModel, RandomWritesMatchADenseImage)
{
    const Kind kind = GetParam();
    const int bits = ivra_test::bitsOf(kind);
    const int w = 301;
    const int h = 37;
    auto image = ivra_test::makeImage(kind, w, h, Ivra::Image::TileSize(2));
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    ivra_test::Reference reference(w, h, 0);
    std::mt19937 random(1234);
    // Coordinates reach past every edge, so clipping is exercised along with in-range writes.
    std::uniform_int_distribution<int> xdist(-20, w + 20);
    std::uniform_int_distribution<int> ydist(-3, h + 3);
    std::uniform_int_distribution<int> ndist(1, 150);
    for (int i = 0; i < 3000; ++i) {
        const int x = xdist(random);
        const int y = ydist(random);
        // Every third step writes a run of 1 to 150 pixels and the others a single pixel, both
        // mirrored into the reference.
        if (i % 3 == 0) {
            std::vector<std::uint32_t> values(std::size_t(ndist(random)));
            for (auto& v : values) {
                v = static_cast<std::uint32_t>(random()) & ivra_test::maskOf(kind);
            }
            // The packed temporary lives until the end of the full expression, so its data pointer
            // stays valid during putRow.
            context->putRow(y, x, static_cast<int>(values.size()), ivra_test::pack(values, bits).data());
            reference.putRow(y, x, values);
        } else {
            const std::uint32_t v = static_cast<std::uint32_t>(random()) & ivra_test::maskOf(kind);
            ivra_test::put(*context, kind, x, y, v);
            reference.put(x, y, v);
        }
    }
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);
}

TEST_P(IvraImageByModel, ClearWithAValueThenSparseWrites)
{
    const Kind kind = GetParam();
    const int w = 600;
    const int h = 100;
    auto image = ivra_test::makeImage(kind, w, h);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    // The fill differs from zero in every kind, and the ink differs from the fill.
    const std::uint32_t fill = kind == Kind::Bit1 ? 1u : kind == Kind::Word32 ? 0x11223344u : 0xA5u;
    const std::uint32_t ink = kind == Kind::Bit1 ? 0u : 0x42u;

    ivra_test::put(*context, kind, 10, 10, fill);  // drawn before the clear: gone after it
    // Before the clear, only the tile of (10,10) exists.
    ASSERT_EQ(image->allocatedTiles(), 1u);

    Ivra::ImagePixel value(image->dataModel()->pixelType());
    value.setValue(fill);
    ASSERT_TRUE(image->setClearValue(value));
    image->clear();
    // clear drops every tile, so the pixel drawn earlier is gone and the whole image reads as the
    // new clear value.
    EXPECT_EQ(image->allocatedTiles(), 0u) << "clear frees the tiles";
    EXPECT_EQ(image->clearValue().value(), fill);

    ivra_test::Reference reference(w, h, fill);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{599, 99}, std::pair{300, 50}}) {
        ivra_test::put(*context, kind, x, y, ink);
        reference.put(x, y, ink);
    }
    // The three points lie in three different tiles, so three tiles are made.
    EXPECT_EQ(image->allocatedTiles(), 3u);
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels)
        << "the rest of a new tile holds the clear value, absent tiles read as it";

    // Clearing again with zero gives back the zero image.
    value.setToZero();
    // With the clear value back at zero, a second clear must give an image of all zeros.
    ASSERT_TRUE(image->setClearValue(value));
    image->clear();
    EXPECT_EQ(ivra_test::readAll(*image), std::vector<std::uint32_t>(std::size_t(w) * h, 0u));
}

TEST_P(IvraImageByModel, WritesOfAnotherPixelWidthAreIgnored)
{
    const Kind kind = GetParam();
    auto image = ivra_test::makeImage(kind, 16, 16);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    // Each put call of a width other than the image's own is tried. None may change the pixel or
    // allocate a tile.
    if (kind != Kind::Bit1) {
        context->put1(1, 1, 1);
    }
    if (kind != Kind::Byte8 && kind != Kind::Palette8) {
        context->put8(1, 1, 0xFF);
    }
    if (kind != Kind::Word32) {
        context->put32(1, 1, 0xFFFFFFFF);
    }
    EXPECT_EQ(context->get(1, 1), 0u);
    EXPECT_EQ(image->allocatedTiles(), 0u);
}

TEST_P(IvraImageByModel, ReadOnlyContextWritesNothing)
{
    const Kind kind = GetParam();
    auto image = ivra_test::makeImage(kind, 16, 16);
    std::unique_ptr<Ivra::ImageContext> writer(image->createContext(Ivra::Image::ReadWrite, 4));
    ivra_test::put(*writer, kind, 2, 3, 1);
    // Through a ReadOnly context, put and putRow are dropped but get still reads what the writer
    // drew.
    std::unique_ptr<Ivra::ImageContext> reader(image->createContext(Ivra::Image::ReadOnly, 4));
    ivra_test::put(*reader, kind, 2, 3, 0);
    ivra_test::put(*reader, kind, 5, 5, 1);
    const std::uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    reader->putRow(7, 0, 1, ones);
    EXPECT_EQ(reader->get(2, 3), 1u);
    EXPECT_EQ(reader->get(5, 5), 0u);
    EXPECT_EQ(reader->get(0, 7), 0u);
}

TEST_P(IvraImageByModel, NeverWrittenImageReadsAsZeroWithoutTiles)
{
    const Kind kind = GetParam();
    // liveTiles counts tiles across all images, so the test compares against the count taken
    // before it starts.
    const long tiles_before = Ivra::Testing::liveTiles();
    // An A0 page at 720 dpi.
    auto image = ivra_test::makeImage(kind, 23392, 33110);
    ASSERT_TRUE(image->isValid());
    std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(image->size(), {0, 0}, 0));
    ASSERT_NE(reader, nullptr);
    Ivra::DataBuffer buffer;
    ASSERT_TRUE(buffer.setSize(reader->rowLength() * 4));
    // The buffer is filled with a non-zero pattern, so only bytes that readRow really writes as
    // zero can pass the checks.
    std::memset(buffer.data(), 0x5A, std::size_t(buffer.size()));
    // A few rows at the top, then skip ahead is not offered: read a window at the bottom too.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(reader->readRow(buffer));
        for (int b = 0; b < reader->rowBytes(); ++b) {
            ASSERT_EQ(buffer.data()[b], 0) << b;
        }
    }
    // A second reader whose window is the last row alone reaches the bottom without stepping
    // through all 33110 rows.
    std::unique_ptr<Ivra::RowReader> bottom(image->createRowReader({image->width(), 1}, {0, image->height() - 1}, 0));
    ASSERT_TRUE(bottom->readRow(buffer));
    for (int b = 0; b < bottom->rowBytes(); ++b) {
        ASSERT_EQ(buffer.data()[b], 0) << b;
    }
    EXPECT_EQ(image->allocatedTiles(), 0u);
    EXPECT_EQ(Ivra::Testing::liveTiles(), tiles_before);
    const double dense = double(image->width()) * image->height() * ivra_test::bitsOf(kind) / 8;
    // For the 1-bit kind the dense size is 23392 * 33110 / 8, about 96.8 MB, so the image may hold
    // at most about 4.8 MB.
    EXPECT_LT(double(image->allocatedBytes()), dense * 0.05);
}

INSTANTIATE_TEST_SUITE_P(AllModels, IvraImageByModel, ::testing::ValuesIn(kAllKinds), kindParamName);

// --- size and memory ----------------------------------------------------------------------

TEST(IvraImageMemory, ImageLargerThanMemoryIsCreatableAndDrawable)
{
    // 100000 x 100000 pixels of 32 bits would be 40 GB densely.
    auto image = ivra_test::makeImage(Kind::Word32, 100000, 100000);
    ASSERT_TRUE(image->isValid());
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    context->put32(99999, 99999, 0xCAFEF00D);
    context->put32(0, 0, 7);
    EXPECT_EQ(context->get(99999, 99999), 0xCAFEF00Du);
    // The neighbour of the written pixel stays zero, so the rest of the tile holds the clear
    // value.
    EXPECT_EQ(context->get(99998, 99999), 0u);
    // Each write allocates only its own tile, so two writes make two tiles.
    EXPECT_EQ(image->allocatedTiles(), 2u);
    // 0.5% of 40 GB is 200 MB, the bound on the tile table plus the two tiles.
    EXPECT_LT(double(image->allocatedBytes()), 40e9 * 0.005) << "the tile table stays small";
}

TEST(IvraImageMemory, TilesAreAllocatedOnlyWhereWritten)
{
    auto image = ivra_test::makeImage(Kind::Word32, 1000, 1000);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    // Tile size 5: 32 x 32 pixels of 32 bits. A horizontal line of 1000 pixels touches 32
    // tiles, a vertical one 32 more (one shared).
    for (int x = 0; x < 1000; ++x) {
        // 1000 / 32 rounds up to 32 tile columns along row 500.
        context->put32(x, 500, 1);
    }
    EXPECT_EQ(image->allocatedTiles(), 32u);
    EXPECT_EQ(image->tileBytes(), 4096u);
    context->put32(999, 500, 2);  // same tile again: no new one
    EXPECT_EQ(image->allocatedTiles(), 32u);
    for (int y = 0; y < 1000; ++y) {
        context->put32(10, y, 1);
    }
    // Column 10 crosses 32 tile rows, one of which was already made at row 500, so 32 + 31 = 63.
    EXPECT_EQ(image->allocatedTiles(), 63u);
    // Whatever lies beyond the 63 tiles, the tile table, must stay under 64 KB.
    EXPECT_EQ(image->allocatedBytes() - 63 * image->tileBytes() < 64 * 1024u, true) << "tile table";
}

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer, the real out-of-memory test below is skipped.
#define IVRA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IVRA_TEST_ASAN 1
#endif
#endif

#if !defined(IVRA_TEST_ASAN)
// In a child process: limits the address space to a little more than is in use, then draws
// one pixel per tile of a 40 GB image. Exit code 0: the library threw AllocationError.
[[noreturn]] void drawUntilOutOfMemory()
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // The first statm field is the process size in pages. The limit allows that size plus 256 MB
    // of new address space.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    const rlimit rl{limit, limit};
    // Each exit code tells the parent what happened: 3 the limit could not be set, 4 the image was
    // invalid, 2 drawing never failed, 1 another exception escaped.
    if (setrlimit(RLIMIT_AS, &rl) != 0) {
        _exit(3);
    }
    try {
        auto image = ivra_test::makeImage(Kind::Word32, 100000, 100000);
        if (!image->isValid()) {
            _exit(4);
        }
        std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
        // One write every 32 pixels each way lands in each 32x32 tile. That is 3125 * 3125 tiles
        // of 4096 bytes, about 40 GB.
        for (int y = 0; y < 100000; y += 32) {
            for (int x = 0; x < 100000; x += 32) {
                context->put32(x, y, 1);
            }
        }
        _exit(2);  // 40 GB of tiles in 256 MB: cannot be
    } catch (const Ivra::AllocationError&) {
        // _exit ends the child without running destructors or atexit handlers, so tearing down the
        // huge image cannot change the exit code.
        _exit(0);
    } catch (...) {
        _exit(1);
    }
}
#endif

// A real lack of memory (not the fault switch) ends in AllocationError, not in a crash.
TEST(IvraImageMemory, RealOutOfMemoryThrowsAllocationError)
{
#if defined(IVRA_TEST_ASAN)
    GTEST_SKIP() << "address space limits do not mix with the address sanitizer";
#else
    // The threadsafe style re-runs the test binary for the child, so the address-space limit never
    // touches the process running the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawUntilOutOfMemory(), ::testing::ExitedWithCode(0), "");
#endif
}

// --- bit order ----------------------------------------------------------------------------

TEST(IvraOneBitRows, MostSignificantBitIsTheLeftmostPixel)
{
    auto image = ivra_test::makeImage(Kind::Bit1, 40, 2);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    context->put1(0, 0, 1);
    context->put1(9, 0, 1);
    context->put1(39, 0, 5);  // any non-zero bit sets
    const std::uint8_t source[2] = {0x80, 0x01};
    // Source pixel 0 (0x80) lands at 3 and source pixel 15 (0x01) at 18.
    context->putRow(1, 3, 16, source);  // pixels 3 and 18 set

    std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(image->size(), {0, 0}, 0));
    Ivra::DataBuffer buffer;
    ASSERT_TRUE(reader->readRow(buffer));
    // 40 one-bit pixels fit in 5 bytes.
    EXPECT_EQ(reader->rowBytes(), 5);
    // Pixels 0, 9 and 39 give 0x80 in byte 0, 0x40 in byte 1 and 0x01 in byte 4.
    const std::uint8_t row0[5] = {0x80, 0x40, 0x00, 0x00, 0x01};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buffer.data()[i], row0[i]) << i;
    }
    ASSERT_TRUE(reader->readRow(buffer));
    // Pixel 3 is 0x10 in byte 0 and pixel 18 is 0x20 in byte 2.
    const std::uint8_t row1[5] = {0x10, 0x00, 0x20, 0x00, 0x00};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buffer.data()[i], row1[i]) << i;
    }
    // Clearing pixel 0 must leave pixel 9 set.
    context->put1(0, 0, 0);
    EXPECT_EQ(context->get(0, 0), 0u);
    EXPECT_EQ(context->get(9, 0), 1u);
}

// --- object counts ------------------------------------------------------------------------

TEST(IvraImageObjects, CountersFollowCreationAndDeletion)
{
    const long images = Ivra::Testing::liveImages();
    const long contexts = Ivra::Testing::liveContexts();
    const long readers = Ivra::Testing::liveRowReaders();
    const long tiles = Ivra::Testing::liveTiles();
    {
        auto image = ivra_test::makeImage(Kind::Byte8, 100, 100);
        std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
        std::unique_ptr<Ivra::RowReader> reader(image->createRowReader({100, 100}, {0, 0}, 0));
        context->put8(1, 1, 1);
        EXPECT_EQ(Ivra::Testing::liveImages(), images + 1);
        EXPECT_EQ(Ivra::Testing::liveContexts(), contexts + 1);
        EXPECT_EQ(Ivra::Testing::liveRowReaders(), readers + 1);
        EXPECT_EQ(Ivra::Testing::liveTiles(), tiles + 1);
        // clear frees the tile at once. The later write through the same context makes a new one,
        // which the image releases when it is destroyed.
        image->clear();
        EXPECT_EQ(Ivra::Testing::liveTiles(), tiles);
        context->put8(1, 1, 1);
    }
    // Leaving the scope destroys the reader, the context and the image in that order, and every
    // counter must return to its starting value.
    EXPECT_EQ(Ivra::Testing::liveImages(), images);
    EXPECT_EQ(Ivra::Testing::liveContexts(), contexts);
    EXPECT_EQ(Ivra::Testing::liveRowReaders(), readers);
    EXPECT_EQ(Ivra::Testing::liveTiles(), tiles);
}

}  // namespace
