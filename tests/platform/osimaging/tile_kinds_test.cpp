// Uniform, expanded and compressed tiles: every write and read path gives the pixels a dense
// image would hold, whatever the tiles hold at that moment, and memory follows what is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include <ivra/ivra.h>
#include <ivra/testing.h>

#include "image_helpers.h"

namespace {

using Ivra::Testing::Fault;
using ivra_test::Kind;

const Kind kAllKinds[] = {Kind::Bit1, Kind::Byte8, Kind::Palette8, Kind::Word32};

// A small bound on expanded tiles, so that tiles are settled (made uniform or compressed) and
// expanded again all the time.
class SettledTiles {
public:
    explicit SettledTiles(long limit) { Ivra::Testing::setExpandedTileLimit(limit); }
    ~SettledTiles()
    {
        Ivra::Testing::setExpandedTileLimit(0);
        Ivra::Testing::disarmAllFaults();
    }
};

// A row of `count` pixels of one value, packed for the image's kind.
std::vector<std::uint8_t> solidRow(Kind kind, int count, std::uint32_t value)
{
    return ivra_test::pack(std::vector<std::uint32_t>(std::size_t(count), value), ivra_test::bitsOf(kind));
}

// --- random drawing through settled tiles, per data model and tile size ------------------

class IvraSettledTiles : public ::testing::TestWithParam<std::tuple<Kind, int, long>> {};

TEST_P(IvraSettledTiles, RandomWritesMatchADenseImageThroughEveryTileKind)
{
    const auto [kind, tile_size, limit] = GetParam();
    const SettledTiles settled(limit);
    const int bits = ivra_test::bitsOf(kind);
    const int w = 301;
    const int h = 300;
    auto image = ivra_test::makeImage(kind, w, h, Ivra::Image::TileSize(tile_size));
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    ivra_test::Reference reference(w, h, 0);
    std::mt19937 random(99);
    std::uniform_int_distribution<int> xdist(-20, w + 20);
    std::uniform_int_distribution<int> ydist(-3, h + 3);
    std::uniform_int_distribution<int> ndist(1, 400);
    // Few values, so that solid runs and uniform tiles come up as they do on a plotted page.
    std::uniform_int_distribution<int> vdist(0, 2);
    const std::uint32_t palette[3] = {0u, 0xFFFFFFFFu & ivra_test::maskOf(kind), 0x5A5A1234u & ivra_test::maskOf(kind)};
    for (int i = 0; i < 6000; ++i) {
        const int x = xdist(random);
        const int y = ydist(random);
        const std::uint32_t v = palette[vdist(random)];
        switch (i % 4) {
        case 0: {  // a solid run, often whole tile rows
            const int n = ndist(random);
            context->putRow(y, x, n, solidRow(kind, n, v).data());
            reference.putRow(y, x, std::vector<std::uint32_t>(std::size_t(n), v));
            break;
        }
        case 1: {  // a run of mixed pixels
            std::vector<std::uint32_t> values(std::size_t(ndist(random)));
            for (auto& value : values) {
                value = static_cast<std::uint32_t>(random()) & ivra_test::maskOf(kind);
            }
            context->putRow(y, x, static_cast<int>(values.size()), ivra_test::pack(values, bits).data());
            reference.putRow(y, x, values);
            break;
        }
        default:
            ivra_test::put(*context, kind, x, y, v);
            reference.put(x, y, v);
            break;
        }
        if (i % 500 == 0) {  // single reads of whatever the tiles hold now
            for (int k = 0; k < 50; ++k) {
                const int gx = static_cast<int>(random() % w);
                const int gy = static_cast<int>(random() % h);
                ASSERT_EQ(context->get(gx, gy), reference.pixels[std::size_t(gy) * w + gx]) << gx << "," << gy;
            }
        }
    }
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);

    // A window at an offset, read through a reader's decoded tiles.
    const Ivra::Point offset{13, 40};
    const Ivra::Size window{250, 200};
    std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(window, offset, 0));
    ASSERT_NE(reader, nullptr);
    Ivra::DataBuffer buffer;
    for (int r = 0; r < window.height; ++r) {
        ASSERT_TRUE(reader->readRow(buffer));
        for (int c = 0; c < window.width; ++c) {
            ASSERT_EQ(ivra_test::pixelOf(buffer.data(), bits, c),
                      reference.pixels[std::size_t(offset.y + r) * w + offset.x + c])
                << "row " << offset.y + r << " column " << offset.x + c;
        }
    }
}

std::string settledName(const ::testing::TestParamInfo<std::tuple<Kind, int, long>>& info)
{
    return ivra_test::kindName(std::get<0>(info.param)) + "_TileSize" + std::to_string(std::get<1>(info.param))
        + "_Limit" + std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(KindsTileSizesAndBounds, IvraSettledTiles,
                         ::testing::Combine(::testing::ValuesIn(kAllKinds), ::testing::Values(2, 5, 7),
                                            ::testing::Values(1L, 3L, 0L)),
                         settledName);

// --- uniform tiles ------------------------------------------------------------------------

class IvraUniformTiles : public ::testing::TestWithParam<Kind> {};

TEST_P(IvraUniformTiles, OneValueEverywhereHoldsNoPixels)
{
    const Kind kind = GetParam();
    const SettledTiles settled(2);
    // Tile size 5: one tile is 32 rows of 32, 128 or 1024 pixels.
    const int tile_width = 1024 / ivra_test::bitsOf(kind);
    const int w = tile_width * 4;
    const int h = 32 * 3;
    auto image = ivra_test::makeImage(kind, w, h);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    const std::uint32_t ink = 1;

    // Writes of the value a tile already holds leave it without pixels.
    ivra_test::put(*context, kind, 5, 5, 0);
    context->putRow(7, 0, w, solidRow(kind, w, 0).data());
    EXPECT_EQ(image->allocatedTiles(), 0u);

    // One colour over the whole image, row by row: each tile is expanded while it is drawn,
    // and turns back into one value once the drawing has moved on.
    for (int y = 0; y < h; ++y) {
        context->putRow(y, 0, w, solidRow(kind, w, ink).data());
    }
    EXPECT_LE(image->allocatedTiles(), 2u) << "only the tiles still being drawn hold pixels";
    ivra_test::put(*context, kind, 0, h - 1, 1 - ink);  // the drawing moves on
    ivra_test::put(*context, kind, w - 1, 0, 1 - ink);
    ivra_test::put(*context, kind, w - 1, 0, ink);
    ivra_test::put(*context, kind, 0, h - 1, ink);
    ivra_test::put(*context, kind, tile_width, 32, ink);  // the value the tile holds: no pixels
    EXPECT_LE(image->allocatedTiles(), 2u);
    EXPECT_EQ(context->get(tile_width, 32), ink);
    EXPECT_EQ(ivra_test::readAll(*image), std::vector<std::uint32_t>(std::size_t(w) * h, ink));

    // A clear gives every tile the clear value again.
    image->clear();
    EXPECT_EQ(image->allocatedTiles(), 0u);
    EXPECT_EQ(ivra_test::readAll(*image), std::vector<std::uint32_t>(std::size_t(w) * h, 0u));
}

INSTANTIATE_TEST_SUITE_P(AllModels, IvraUniformTiles, ::testing::ValuesIn(kAllKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return ivra_test::kindName(info.param); });

// Whole tile rows of one value each over blank tiles (a fill drawn row by row, stripes) hold
// one value per row and no pixels; a tile whose rows all reach one value is uniform; another
// write expands the tile with every row's value.
TEST_P(IvraUniformTiles, RowsOfOneValueHoldNoPixels)
{
    const Kind kind = GetParam();
    const SettledTiles settled(2);
    const int tile_width = 1024 / ivra_test::bitsOf(kind);
    const int w = tile_width * 3;
    const int h = 64;
    auto image = ivra_test::makeImage(kind, w, h);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    ivra_test::Reference reference(w, h, 0);
    const std::size_t blank = image->allocatedBytes();

    // Stripes over the first tile row: every other row, across two and a half tiles.
    const int run = tile_width * 2 + tile_width / 2;
    for (int y = 0; y < 32; y += 2) {
        context->putRow(y, 0, run, solidRow(kind, run, 1).data());
        reference.putRow(y, 0, std::vector<std::uint32_t>(std::size_t(run), 1));
    }
    EXPECT_EQ(image->allocatedTiles(), 3u) << "two tiles of row values, one expanded for the partial rows";
    EXPECT_LT(image->allocatedBytes() - blank, image->tileBytes() * 2) << "no pixels for whole tile rows";
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);
    EXPECT_EQ(context->get(3, 2), 1u);
    EXPECT_EQ(context->get(3, 3), 0u);

    // The rows between them: the first two tiles hold one value everywhere now.
    for (int y = 1; y < 32; y += 2) {
        context->putRow(y, 0, tile_width * 2, solidRow(kind, tile_width * 2, 1).data());
        reference.putRow(y, 0, std::vector<std::uint32_t>(std::size_t(tile_width) * 2, 1));
    }
    EXPECT_EQ(image->allocatedTiles(), 1u) << "only the partly drawn tile holds pixels";

    // A single pixel in a tile of row values expands it with each row's value.
    context->putRow(40, 0, tile_width, solidRow(kind, tile_width, 1).data());
    reference.putRow(40, 0, std::vector<std::uint32_t>(std::size_t(tile_width), 1));
    ivra_test::put(*context, kind, 5, 50, 1);
    reference.put(5, 50, 1);
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);
    EXPECT_EQ(context->get(7, 40), 1u);
    EXPECT_EQ(context->get(7, 41), 0u);

    // A failed allocation of row values leaves the tile as it was.
    Ivra::Testing::armFault(Fault::TileAllocation);
    EXPECT_THROW(context->putRow(40, tile_width * 2, tile_width, solidRow(kind, tile_width, 1).data()),
                 Ivra::AllocationError);
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);

    image->clear();
    EXPECT_EQ(image->allocatedTiles(), 0u);
    EXPECT_EQ(ivra_test::readAll(*image), std::vector<std::uint32_t>(std::size_t(w) * h, 0u));
}

TEST(IvraPageMemory, DenseFillCostsTheWorkingSetNotThePage)
{
    const SettledTiles settled(64);
    // 2048 x 2048 pixels of 32 bits: 16 MB densely, 4096 tiles.
    const int side = 2048;
    auto image = ivra_test::makeImage(Kind::Word32, side, side);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    const std::vector<std::uint32_t> colour(side, 0x00336699u);
    for (int y = 0; y < side; ++y) {
        context->putRow(y, 0, side, colour.data());
    }
    const double dense = double(side) * side * 4;
    EXPECT_LT(double(image->allocatedBytes()), dense * 0.05);
    std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(image->size(), {0, 0}, 0));
    Ivra::DataBuffer buffer;
    for (int y = 0; y < side; ++y) {
        ASSERT_TRUE(reader->readRow(buffer));
        ASSERT_EQ(std::memcmp(buffer.data(), colour.data(), colour.size() * 4), 0) << "row " << y;
    }
}

// --- a reader sees writes made between its reads -----------------------------------------

TEST(IvraSettledReads, ReaderSeesATileChangedAfterItWasDecoded)
{
    const SettledTiles settled(1);
    auto image = ivra_test::makeImage(Kind::Word32, 64, 64);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    context->put32(3, 0, 0x11u);
    context->put32(3, 1, 0x22u);
    context->put32(40, 0, 0x33u);  // the first tile is compressed now
    std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(image->size(), {0, 0}, 0));
    Ivra::DataBuffer buffer;
    ASSERT_TRUE(reader->readRow(buffer));
    EXPECT_EQ(ivra_test::pixelOf(buffer.data(), 32, 3), 0x11u);
    context->put32(3, 1, 0x44u);   // expanded, changed
    context->put32(40, 1, 0x55u);  // and compressed again
    ASSERT_TRUE(reader->readRow(buffer));
    EXPECT_EQ(ivra_test::pixelOf(buffer.data(), 32, 3), 0x44u);
    EXPECT_EQ(ivra_test::pixelOf(buffer.data(), 32, 40), 0x55u);
}

// --- a failed expansion --------------------------------------------------------------------

class IvraFailedExpansion : public ::testing::TestWithParam<Kind> {};

TEST_P(IvraFailedExpansion, ThrowsAndKeepsTheCompressedPixels)
{
    const Kind kind = GetParam();
    const SettledTiles settled(1);
    const int tile_width = 1024 / ivra_test::bitsOf(kind);
    auto image = ivra_test::makeImage(kind, tile_width * 3, 64);
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    ivra_test::Reference reference(tile_width * 3, 64, 0);
    for (auto [x, y] : {std::pair{1, 2}, std::pair{5, 9}, std::pair{tile_width + 3, 4}}) {
        ivra_test::put(*context, kind, x, y, 1);
        reference.put(x, y, 1);
    }
    ASSERT_EQ(image->allocatedTiles(), 2u) << "the first tile compressed, the second expanded";

    Ivra::Testing::armFault(Fault::TileExpansion);
    try {
        ivra_test::put(*context, kind, 2, 2, 1);
        ADD_FAILURE() << "no exception";
    } catch (const Ivra::AllocationError& error) {
        EXPECT_EQ(error.bytes(), image->tileBytes());
    }
    EXPECT_EQ(context->get(2, 2), 0u);
    EXPECT_EQ(context->get(1, 2), 1u);
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);

    // A row write that meets a tile that cannot be expanded stops there.
    ivra_test::put(*context, kind, 2 * tile_width, 20, 1);  // the middle tile is compressed now
    reference.put(2 * tile_width, 20, 1);
    Ivra::Testing::armFault(Fault::TileExpansion);
    const int run = tile_width * 3;
    EXPECT_THROW(context->putRow(9, 0, run, solidRow(kind, run, 1).data()), std::bad_alloc);
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels) << "the first tile was compressed: nothing written";

    context->putRow(9, 0, run, solidRow(kind, run, 1).data());  // the switch is spent
    reference.putRow(9, 0, std::vector<std::uint32_t>(std::size_t(run), 1));
    EXPECT_EQ(ivra_test::readAll(*image), reference.pixels);
}

INSTANTIATE_TEST_SUITE_P(AllModels, IvraFailedExpansion, ::testing::ValuesIn(kAllKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return ivra_test::kindName(info.param); });

}  // namespace
