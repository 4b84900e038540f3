// Data models: how many bits a pixel has and what they mean.
//
// A plain DataModel describes unsigned pixels of 1, 8 or 32 bits. An RgbPaletteModel is an
// 8-bit model whose pixels index a palette of up to 256 colours. Images keep their own copy of
// the model they are made with (DataModel::clone), so the caller may change or free its model
// at once.
#pragma once

#include <memory>
#include <span>

#include "ivra/types.h"

namespace Ivra {

namespace DataModelAttributes {

// What the bits of a pixel mean. Only unsigned integers are supported.
enum DataType : int {
    UnsignedInteger = 3,
};

// The width class of a pixel, given beside the number of bits; the two must agree.
enum BitsPerPixel : int {
    Bits1 = 0,
    Bits8 = 1,
    Bits32 = 3,
};

// The type of one pixel value of a model (ImagePixel); Unknown for an unusable model.
enum PixelType : int {
    UnknownPixel = 0,
    Pixel1 = 1,
    Pixel8 = 8,
    Pixel32 = 32,
};

}  // namespace DataModelAttributes

class IVRA_API DataModel {
public:
    // A model of `bits` bits per pixel. The model is usable (isValid) only for the pairs
    // (Bits1, 1), (Bits8, 8) and (Bits32, 32) with the data type UnsignedInteger; any other
    // combination makes a model that images refuse (their validity test answers false).
    DataModel(DataModelAttributes::DataType type, DataModelAttributes::BitsPerPixel kind, int bits);
    virtual ~DataModel();

    DataModel(const DataModel&) = default;
    DataModel& operator=(const DataModel&) = default;

    // A heap copy of this model of the same dynamic type.
    virtual std::unique_ptr<DataModel> clone() const;

    bool isValid() const { return m_pixel_type != DataModelAttributes::UnknownPixel; }
    DataModelAttributes::DataType dataType() const { return m_data_type; }
    DataModelAttributes::BitsPerPixel bitsPerPixelKind() const { return m_kind; }
    int bitsPerPixel() const { return m_bits; }
    // The type of the model's pixel values (UnknownPixel when the model is not valid).
    DataModelAttributes::PixelType pixelType() const { return m_pixel_type; }

protected:
    void markInvalid() { m_pixel_type = DataModelAttributes::UnknownPixel; }

private:
    DataModelAttributes::DataType m_data_type;
    DataModelAttributes::BitsPerPixel m_kind;
    int m_bits;
    DataModelAttributes::PixelType m_pixel_type;
};

// 8-bit indices into a palette of 1..256 colours. The palette is copied; a count outside
// 1..256 or a null palette makes the model invalid (and an empty palette).
class IVRA_API RgbPaletteModel : public DataModel {
public:
    RgbPaletteModel(int count, const RgbColor* palette);
    ~RgbPaletteModel() override;

    RgbPaletteModel(const RgbPaletteModel&) = default;
    RgbPaletteModel& operator=(const RgbPaletteModel&) = default;

    std::unique_ptr<DataModel> clone() const override;

    int paletteSize() const { return m_count; }
    std::span<const RgbColor> palette() const { return {m_palette, static_cast<std::size_t>(m_count)}; }

private:
    int m_count = 0;
    RgbColor m_palette[256] = {};
};

}  // namespace Ivra
