// The fault switch: each way in which making or drawing an image can fail.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include <ivra/ivra.h>
#include <ivra/testing.h>

#include "image_helpers.h"

namespace {

using namespace Ivra::DataModelAttributes;
using Ivra::Testing::Fault;
using ivra_test::Kind;

class IvraFaultSwitch : public ::testing::Test {
protected:
    // Disarming on both sides keeps a fault armed by one test from failing an allocation in the
    // next.
    void SetUp() override { Ivra::Testing::disarmAllFaults(); }
    void TearDown() override { Ivra::Testing::disarmAllFaults(); }

    // Makes an image the way the driver does: nothrow new, then its checks.
    static std::unique_ptr<Ivra::Image> make()
    {
        const Ivra::DataModel model(UnsignedInteger, Bits32, 32);
        Ivra::ImagePixel zero(model.pixelType());
        zero.setToZero();
        // The nothrow form of new turns the NoImage fault into a null pointer rather than an
        // exception, which is what the first test checks.
        return std::unique_ptr<Ivra::Image>(new (std::nothrow)
                                                Ivra::Image({64, 64}, &model, zero, Ivra::Image::DefaultTileSize));
    }
};

TEST_F(IvraFaultSwitch, NoImageFailsTheAllocationOnce)
{
    Ivra::Testing::armFault(Fault::NoImage);
    EXPECT_TRUE(Ivra::Testing::isFaultArmed(Fault::NoImage));
    EXPECT_EQ(make(), nullptr);
    // Firing disarms the switch, so the next make succeeds.
    EXPECT_FALSE(Ivra::Testing::isFaultArmed(Fault::NoImage));
    EXPECT_NE(make(), nullptr) << "one-shot";

    // The throwing form of new throws std::bad_alloc.
    Ivra::Testing::armFault(Fault::NoImage);
    const Ivra::DataModel model(UnsignedInteger, Bits8, 8);
    const long images = Ivra::Testing::liveImages();
    EXPECT_THROW(
        {
            std::unique_ptr<Ivra::Image> image(
                new Ivra::Image({4, 4}, &model, Ivra::ImagePixel(Pixel8), Ivra::Image::DefaultTileSize));
        },
        std::bad_alloc);
    // The failed throwing new leaves no image counted as live.
    EXPECT_EQ(Ivra::Testing::liveImages(), images);
}

TEST_F(IvraFaultSwitch, SkipCountLetsEarlierCreationsThrough)
{
    // With a skip count of 1, the first creation passes and the second fails. The switch is then
    // spent, so the third passes again.
    Ivra::Testing::armFault(Fault::NoImage, 1);  // the page image is made, the second fails
    auto first = make();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(make(), nullptr);
    EXPECT_NE(make(), nullptr);
}

TEST_F(IvraFaultSwitch, InvalidImageFailsTheValidityTest)
{
    Ivra::Testing::armFault(Fault::InvalidImage);
    auto image = make();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isValid());
    // An invalid image hands out neither a context nor a row reader.
    EXPECT_EQ(image->createContext(Ivra::Image::ReadWrite, 4), nullptr);
    EXPECT_EQ(image->createRowReader({64, 64}, {0, 0}, 0), nullptr);
    image->clear();  // harmless on an invalid image
    EXPECT_TRUE(make()->isValid());
}

TEST_F(IvraFaultSwitch, NoContext)
{
    auto image = make();
    Ivra::Testing::armFault(Fault::NoContext);
    EXPECT_TRUE(image->isValid());
    EXPECT_EQ(image->createContext(Ivra::Image::ReadWrite, 4), nullptr);
    // NoContext fails only one createContext, so this second call gets a context.
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    EXPECT_NE(context, nullptr);
}

TEST_F(IvraFaultSwitch, NoRowReader)
{
    auto image = make();
    Ivra::Testing::armFault(Fault::NoRowReader);
    EXPECT_EQ(image->createRowReader({64, 64}, {0, 0}, 0), nullptr);
    std::unique_ptr<Ivra::RowReader> reader(image->createRowReader({64, 64}, {0, 0}, 0));
    EXPECT_NE(reader, nullptr);
}

TEST_F(IvraFaultSwitch, FailedTileAllocationThrowsAndKeepsEarlierWrites)
{
    for (Kind kind : {Kind::Bit1, Kind::Palette8, Kind::Word32}) {
        auto image = ivra_test::makeImage(kind, 5000, 100);
        std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
        ivra_test::put(*context, kind, 0, 0, 1);
        Ivra::Testing::armFault(Fault::TileAllocation);
        // Pixel (1,0) lies in the tile already made for (0,0). The armed fault is not used here
        // and still waits for row 99.
        ivra_test::put(*context, kind, 1, 0, 1);  // same tile: no allocation, no failure
        try {
            ivra_test::put(*context, kind, 0, 99, 1);
            ADD_FAILURE() << "no exception for " << ivra_test::kindName(kind);
        } catch (const Ivra::AllocationError& error) {
            // The error reports the byte size of the tile it failed to allocate.
            EXPECT_EQ(error.bytes(), image->tileBytes());
            EXPECT_NE(std::string(error.what()), "");
        }
        EXPECT_EQ(context->get(0, 99), 0u);
        EXPECT_EQ(context->get(0, 0), 1u);
        EXPECT_EQ(context->get(1, 0), 1u);
        // The failed write left no half-made tile behind.
        EXPECT_EQ(image->allocatedTiles(), 1u);

        // A row write across tiles stops at the failing tile; the tiles before it keep the run.
        Ivra::Testing::armFault(Fault::TileAllocation, 1);
        const std::vector<std::uint32_t> ones(5000, 1);
        const auto packed = ivra_test::pack(ones, ivra_test::bitsOf(kind));
        // The skip count of 1 lets the row's first new tile through and fails the next one. The
        // start of row 50 is therefore written and its far end stays zero.
        EXPECT_THROW(context->putRow(50, 0, 5000, packed.data()), std::bad_alloc);
        EXPECT_EQ(context->get(0, 50), 1u);
        EXPECT_EQ(context->get(4999, 50), 0u);

        // The fault fired once, so the same pixel that failed earlier can now be written.
        ivra_test::put(*context, kind, 0, 99, 1);  // the switch is spent: the write goes through
        EXPECT_EQ(context->get(0, 99), 1u);
    }
}

}  // namespace
