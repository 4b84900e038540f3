// Data models, the palette model, pixels and data buffers.
#include <gtest/gtest.h>

#include <ivra/ivra.h>

namespace {

using namespace Ivra::DataModelAttributes;

// One table row. The type and kind numbers are cast straight to the library's enums, and expected
// is the pixel type the model should report.
struct ModelCase {
    int type;
    int kind;
    int bits;
    PixelType expected;  // UnknownPixel: not usable
};

class IvraDataModelTable : public ::testing::TestWithParam<ModelCase> {};

// Validity must follow the pixel type alone. bitsPerPixel returns the given bits even for an
// unusable model, and clone must keep the pixel type.
TEST_P(IvraDataModelTable, PixelTypeFollowsKindAndBits)
{
    const ModelCase c = GetParam();
    const Ivra::DataModel model(DataType(c.type), BitsPerPixel(c.kind), c.bits);
    EXPECT_EQ(model.pixelType(), c.expected);
    EXPECT_EQ(model.isValid(), c.expected != UnknownPixel);
    EXPECT_EQ(model.bitsPerPixel(), c.bits);
    auto copy = model.clone();
    EXPECT_EQ(copy->pixelType(), c.expected);
}

// Only type 3 with kind and bits that agree (0 with 1, 1 with 8, 3 with 32) yields a usable pixel
// type. Every other row gives UnknownPixel.
INSTANTIATE_TEST_SUITE_P(Models, IvraDataModelTable,
                         ::testing::Values(ModelCase{3, 0, 1, Pixel1}, ModelCase{3, 1, 8, Pixel8},
                                           ModelCase{3, 3, 32, Pixel32},
                                           // kind and bits that disagree
                                           ModelCase{3, 0, 8, UnknownPixel}, ModelCase{3, 3, 8, UnknownPixel},
                                           ModelCase{3, 1, 32, UnknownPixel},
                                           // no 16-bit kind, no other data type
                                           ModelCase{3, 2, 16, UnknownPixel}, ModelCase{1, 1, 8, UnknownPixel},
                                           ModelCase{0, 3, 32, UnknownPixel}));

TEST(IvraRgbPaletteModel, IsAnEightBitModelWithACopiedPalette)
{
    Ivra::RgbColor palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = {static_cast<std::uint8_t>(i), 2, 3, 255};
    }
    const Ivra::RgbPaletteModel model(256, palette);
    // The change to the caller's array after construction must not reach the model, which is why
    // entry 7 still reads 7 below.
    palette[7].red = 99;  // the model made its own copy
    EXPECT_TRUE(model.isValid());
    EXPECT_EQ(model.pixelType(), Pixel8);
    EXPECT_EQ(model.bitsPerPixel(), 8);
    ASSERT_EQ(model.paletteSize(), 256);
    EXPECT_EQ(model.palette()[7].red, 7);
    EXPECT_EQ(model.palette()[255].alpha, 255);

    // The clone must keep its dynamic type and carry its own copy of the palette, not just a plain
    // DataModel.
    auto clone = model.clone();
    auto* palette_clone = dynamic_cast<Ivra::RgbPaletteModel*>(clone.get());
    ASSERT_NE(palette_clone, nullptr);
    EXPECT_EQ(palette_clone->palette()[200].red, 200);
}

TEST(IvraRgbPaletteModel, RefusesBadCountsAndANullPalette)
{
    Ivra::RgbColor palette[256] = {};
    // Counts 0, -1 and 257 each give an invalid model that reports an empty palette. A null
    // palette is refused even with a good count, while a short palette of 2 entries is accepted.
    for (int count : {0, -1, 257}) {
        const Ivra::RgbPaletteModel model(count, palette);
        EXPECT_FALSE(model.isValid()) << count;
        EXPECT_EQ(model.paletteSize(), 0) << count;
    }
    EXPECT_FALSE(Ivra::RgbPaletteModel(256, nullptr).isValid());
    EXPECT_TRUE(Ivra::RgbPaletteModel(2, palette).isValid());
}

TEST(IvraImagePixel, ZeroAndValuesKeptToTheTypeWidth)
{
    struct Case {
        PixelType type;
        std::uint32_t set;
        std::uint32_t kept;
    };
    // Set values are cut to the width of the pixel type. 0xFE as a 1-bit pixel keeps only its low
    // bit, 0. 0x1FF as an 8-bit pixel keeps 0xFF. 32 bits keep the whole value.
    for (const Case& c : {Case{Pixel1, 1, 1}, Case{Pixel1, 0xFE, 0}, Case{Pixel8, 0x1FF, 0xFF},
                          Case{Pixel32, 0xDEADBEEF, 0xDEADBEEF}}) {
        Ivra::ImagePixel pixel(c.type);
        EXPECT_EQ(pixel.value(), 0u);
        pixel.setValue(c.set);
        EXPECT_EQ(pixel.value(), c.kept);
        pixel.setToZero();
        EXPECT_EQ(pixel.value(), 0u);
        EXPECT_EQ(pixel.type(), c.type);
    }
}

// setSize resizes like a vector: bytes below the new size survive, grown bytes start at zero.
TEST(IvraDataBuffer, SetSizeKeepsBytesZeroesNewOnesAndRefusesNegative)
{
    Ivra::DataBuffer buffer;
    EXPECT_EQ(buffer.size(), 0);
    ASSERT_TRUE(buffer.setSize(4));
    buffer.data()[0] = 0xAB;
    buffer.data()[3] = 0xCD;
    ASSERT_TRUE(buffer.setSize(8));
    EXPECT_EQ(buffer.size(), 8);
    EXPECT_EQ(buffer.data()[0], 0xAB);
    EXPECT_EQ(buffer.data()[3], 0xCD);
    for (int i = 4; i < 8; ++i) {
        EXPECT_EQ(buffer.data()[i], 0) << i;
    }
    // A negative size is refused and leaves the buffer at its 8 bytes.
    EXPECT_FALSE(buffer.setSize(-1));
    EXPECT_EQ(buffer.size(), 8);
    ASSERT_TRUE(buffer.setSize(2));
    EXPECT_EQ(buffer.data()[0], 0xAB);
    ASSERT_TRUE(buffer.setSize(0));
    EXPECT_EQ(buffer.size(), 0);
    // At size zero the buffer holds no storage, so data returns null.
    EXPECT_EQ(buffer.data(), nullptr);
}

}  // namespace
