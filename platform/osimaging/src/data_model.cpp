/*
 * Describes image pixel formats: a model keeps its data type, bits-per-pixel kind and bit count
 * and derives a pixel type from them, and clone copies it with its dynamic type. The palette model
 * is fixed at 8-bit unsigned and copies its colours.
 */
#include "ivra/data_model.h"

#include <algorithm>

namespace Ivra {

using namespace DataModelAttributes;

namespace {

// Kind and count must agree: Bits8 with 8 gives Pixel8, but Bits8 with 32, or any type other than
// UnsignedInteger, gives UnknownPixel.
PixelType pixelTypeOf(DataType type, BitsPerPixel kind, int bits)
{
    if (type != UnsignedInteger) {
        return UnknownPixel;
    }
    if (kind == Bits1 && bits == 1) {
        return Pixel1;
    }
    if (kind == Bits8 && bits == 8) {
        return Pixel8;
    }
    if (kind == Bits32 && bits == 32) {
        return Pixel32;
    }
    return UnknownPixel;
}

}  // namespace

DataModel::DataModel(DataType type, BitsPerPixel kind, int bits)
    : m_data_type(type), m_kind(kind), m_bits(bits), m_pixel_type(pixelTypeOf(type, kind, bits))
{
}

DataModel::~DataModel() = default;

std::unique_ptr<DataModel> DataModel::clone() const
{
    return std::make_unique<DataModel>(*this);
}

RgbPaletteModel::RgbPaletteModel(int count, const RgbColor* palette) : DataModel(UnsignedInteger, Bits8, 8)
{
    // With a count outside 1 to 256, or with no palette, the model is marked invalid and copies no
    // colours.
    if (count < 1 || count > 256 || palette == nullptr) {
        markInvalid();
        return;
    }
    m_count = count;
    std::copy_n(palette, count, m_palette);
}

RgbPaletteModel::~RgbPaletteModel() = default;

std::unique_ptr<DataModel> RgbPaletteModel::clone() const
{
    return std::make_unique<RgbPaletteModel>(*this);
}

}  // namespace Ivra
