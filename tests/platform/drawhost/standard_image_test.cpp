// The standard image routines: every image format converted to the row form of each colour
// system, bitonal rows of another format, clipping and the window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kavel/contour_set.h"
#include "kavel/rendition.h"
#include "kavel/shared_image.h"
#include "kavel/standard_draw.h"
#include "test_device.h"

namespace {

// Lets Image_Ptr delete each image from the creators; an empty pointer deletes nothing.
struct Image_Deleter {
    void operator()(KT_Shared_Image* image) const { delete image; }
};
using Image_Ptr = std::unique_ptr<KT_Shared_Image, Image_Deleter>;

// Black, white, red and a dark grey, as colour words.
const std::uint32_t sample[4] = {0x00000000, 0x00FFFFFF, 0x00FF0000, 0x00202020};

// The image palette places the four sample colours at entries 10 to 13. A correct result then
// needs a lookup into the device palette, not a copy of the index.
Image_Ptr sample_index8()
{
    // Its own palette in another order than the device's.
    std::uint32_t palette[256] = {};
    palette[10] = sample[0];
    palette[11] = sample[1];
    palette[12] = sample[2];
    palette[13] = sample[3];
    const std::uint8_t rows[4] = {10, 11, 12, 13};
    return Image_Ptr(KT_Shared_Image::create_index8(4, 1, rows, 4, palette));
}

Image_Ptr sample_rgb32()
{
    std::uint8_t rows[16];
    // The rows are the four sample words as they sit in host memory, one 16-byte row.
    std::memcpy(rows, sample, sizeof rows);
    return Image_Ptr(KT_Shared_Image::create_rgb32(4, 1, rows, 16));
}

struct Device_Form {
    std::string name;
    std::int32_t color_system;
    Test_Device::Rows rows;
    std::int32_t bitonal_format;
    std::vector<std::uint32_t> stored;  // for black, white, red, dark grey
};

// The device palette from make_device is white 0, black 1, (250, 0, 0) 2 and (40, 40, 40) 3, so
// the nearest entries are 1, 0, 2, 3. In bitonal format 3 black, red and grey are set; format 1 is
// the reverse. The Rows::none forms must store the same values as the row forms.
const std::vector<Device_Form> forms = {
    {"index8_nearest_palette_entry", 0, Test_Device::Rows::index8, 3, {1, 0, 2, 3}},
    {"rgb32_host_words", 1, Test_Device::Rows::rgb32, 3, {0x00000000, 0x00FFFFFF, 0x00FF0000, 0x00202020}},
    {"bitonal_set_is_dark", 2, Test_Device::Rows::bitonal, 3, {1, 0, 1, 1}},
    {"bitonal_set_is_light", 2, Test_Device::Rows::bitonal, 1, {0, 1, 0, 0}},
    {"index8_dots", 0, Test_Device::Rows::none, 3, {1, 0, 2, 3}},
    {"rgb32_dots", 1, Test_Device::Rows::none, 3, {0x00000000, 0x00FFFFFF, 0x00FF0000, 0x00202020}},
};

std::unique_ptr<Test_Device> make_device(const Device_Form& form)
{
    // Each device is 10 x 10 with the same four-entry palette; the bitonal format is used only by
    // forms whose colour system is 2.
    auto device = std::make_unique<Test_Device>(10, 10, form.color_system, form.rows, form.bitonal_format);
    device->set_palette({0x00FFFFFF, 0x00000000, 0x00FA0000, 0x00282828});
    return device;
}

TEST(DrawHostStandardImage, FormatConversionTable)
{
    const std::pair<std::string, Image_Ptr> images[] = {{"index8", sample_index8()}, {"rgb32", sample_rgb32()}};
    for (const auto& [image_name, image] : images) {
        for (const auto& form : forms) {
            for (bool banded : {false, true}) {
                const std::unique_ptr<Test_Device> owner = make_device(form);
                Test_Device& device = *owner;
                Image_Ptr band_image(banded ? KT_Shared_Image::make_banded(*image) : nullptr);
                const KT_DCI_Point top_left{1, 1, 0};
                KD_Standard_Draw_DCI_Image(&device, nullptr, &top_left, banded ? band_image.get() : image.get());
                const std::string name = image_name + (banded ? " banded to " : " to ") + form.name;
                // Bands carry a top byte of their own (255: opaque); compare the colour bytes.
                const std::uint32_t mask = form.color_system == 1 && banded ? 0x00FFFFFFu : 0xFFFFFFFFu;
                // Only banded images drawn to rgb32 have their top byte masked, since bands carry
                // 255 while the whole image keeps 0. Exactly the four image pixels must be
                // written.
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(device.value(1 + k, 1) & mask, form.stored[static_cast<std::size_t>(k)])
                        << name << " pixel " << k;
                EXPECT_EQ(device.written().size(), 4u) << name;
            }
        }
    }
}

TEST(DrawHostStandardImage, BitonalImagesOfBothFormats)
{
    // Pixels: black, white.
    for (std::int32_t image_format : {1, 3}) {
        // Both images are black then white. Format 3 sets dark pixels, so bit 7 (0x80) marks pixel
        // 0; format 1 sets light ones, so bit 6 (0x40) marks pixel 1.
        const std::uint8_t bits[1] = {static_cast<std::uint8_t>(image_format == 3 ? 0x80 : 0x40)};
        Image_Ptr image(KT_Shared_Image::create_bitonal(2, 1, bits, 1, KT_Bitonal_Format{image_format, 1}));
        for (const auto& form : forms) {
            const std::unique_ptr<Test_Device> owner = make_device(form);
            Test_Device& device = *owner;
            const KT_DCI_Point top_left{3, 4, 0};
            KD_Standard_Draw_DCI_Image(&device, nullptr, &top_left, image.get());
            EXPECT_EQ(device.value(3, 4), form.stored[0]) << image_format << " to " << form.name;
            EXPECT_EQ(device.value(4, 4), form.stored[1]) << image_format << " to " << form.name;
        }
    }
}

TEST(DrawHostStandardImage, RowsRunDownFromTheTopLeftCorner)
{
    // A 2 x 3 image whose rows are 0, 1, 2 (red channel) from the top.
    std::uint32_t words[6];
    // Row r has the value r in the red byte, so the result shows which device row received which
    // image row.
    for (int r = 0; r < 3; ++r)
        words[r * 2] = words[r * 2 + 1] = static_cast<std::uint32_t>(r) << 16;
    Image_Ptr image(KT_Shared_Image::create_rgb32(2, 3, reinterpret_cast<const std::uint8_t*>(words), 8));
    Test_Device device(10, 10, 1, Test_Device::Rows::rgb32);
    const KT_DCI_Point top_left{4, 7, 0};
    KD_Standard_Draw_DCI_Image(&device, nullptr, &top_left, image.get());
    // The top row stays at y = 7 and each later row lands one lower: row 1 at y = 6, row 2 at y =
    // 5.
    EXPECT_EQ(device.value(4, 7), 0u);
    EXPECT_EQ(device.value(5, 6), 0x00010000u);
    EXPECT_EQ(device.value(4, 5), 0x00020000u);
    EXPECT_EQ(device.written().size(), 6u);
}

TEST(DrawHostStandardImage, ClipAndWindowLimitTheImage)
{
    std::vector<std::uint32_t> words(40 * 40, 0x00123456);
    // The stride of 160 is 40 pixels of 4 bytes.
    Image_Ptr image(KT_Shared_Image::create_rgb32(40, 40, reinterpret_cast<const std::uint8_t*>(words.data()), 160));
    auto* clip = new KT_Contour_Set_Data;
    const KT_Point triangle[3] = {{0, 0, 0}, {25.5f, 3, 0}, {5, 22, 0}};
    clip->add_contour(triangle, 3);
    KT_Rendition rendition;
    rendition.set_clip_contour_set(clip);
    for (bool banded : {false, true}) {
        Image_Ptr band_image(banded ? KT_Shared_Image::make_banded(*image) : nullptr);
        const KT_Shared_Image* drawn = banded ? band_image.get() : image.get();
        Test_Device device(30, 30, 1, Test_Device::Rows::rgb32);
        // The image covers columns -5..34 and rows 35 down to -4. That is more than the whole
        // 0..30 window, so only the clip and the window limit what is drawn.
        const KT_DCI_Point top_left{-5, 35, 0};  // hangs over the left and top edges
        KD_Standard_Draw_DCI_Image(&device, &rendition, &top_left, drawn);
        Pixel_Set expected;
        // The window spans 0..30 inclusive, 31 x 31. Inside it the image bounds always hold, so
        // the expected set is the window points inside the clip triangle.
        for (int y = 0; y <= 30; ++y)
            for (int x = 0; x <= 30; ++x)
                if (x <= 34 && y >= -4 && clip->point_inside(KT_Point{static_cast<float>(x), static_cast<float>(y), 0}))
                    expected.emplace(x, y);
        EXPECT_EQ(device.written(), expected) << (banded ? "banded" : "whole");
        EXPECT_EQ(device.outside_writes(), 0);

        Test_Device unclipped(30, 30, 1, Test_Device::Rows::rgb32);
        KD_Standard_Draw_DCI_Image(&unclipped, nullptr, &top_left, drawn);
        // Without a rendition, all 31 x 31 window pixels are written and nothing outside.
        EXPECT_EQ(unclipped.written().size(), 31u * 31u) << "the window, nothing beyond";
        EXPECT_EQ(unclipped.outside_writes(), 0);
    }
    // Drawing twice with the rendition leaves the clip with its one contour.
    EXPECT_EQ(clip->get_count(), 1);
}

// A device whose palette and window are in its initial renderer options only (as before the
// host merges them into the current ones) is drawn for with those.
TEST(DrawHostStandardImage, InitialOptionsFillWhatTheCurrentOnesLeaveUnset)
{
    Test_Device device(6, 6, 0, Test_Device::Rows::index8);
    // With true the palette goes only into the initial renderer options. The next line puts the
    // window there as well.
    device.set_palette({0x00FFFFFF, 0x00000000, 0x00FA0000}, true);
    device.move_window_to_initial();
    const Image_Ptr image = sample_rgb32();
    const KT_DCI_Point top_left{4, 2, 0};
    KD_Standard_Draw_DCI_Image(&device, nullptr, &top_left, image.get());
    EXPECT_EQ(device.value(4, 2), 1u) << "black: initial palette entry 1";
    EXPECT_EQ(device.value(5, 2), 0u);
    EXPECT_EQ(device.value(6, 2), 2u);
    // Pixels land at x = 4..7, and x = 7 lies outside the initial window.
    EXPECT_EQ(device.written().size(), 3u) << "the fourth pixel lies beyond the initial window";
}

struct Bitonal_Case {
    std::string name;
    std::int32_t rows_format;
    std::int32_t color_system;
    Test_Device::Rows rows;
    std::int32_t device_format;
    std::uint32_t first, second;  // stored for a set and a clear bit
};

TEST(DrawHostStandardImage, BitonalRowsOfAnotherFormat)
{
    const Bitonal_Case cases[] = {
        {"light_to_dark_inverts", 1, 2, Test_Device::Rows::bitonal, 3, 0, 1},
        {"dark_to_light_inverts", 3, 2, Test_Device::Rows::bitonal, 1, 0, 1},
        {"light_to_rgb", 1, 1, Test_Device::Rows::rgb32, 3, 0x00FFFFFF, 0x00000000},
        {"dark_to_rgb", 3, 1, Test_Device::Rows::rgb32, 3, 0x00000000, 0x00FFFFFF},
        {"dark_to_index", 3, 0, Test_Device::Rows::index8, 3, 1, 0},
    };
    // Two rows of 10 pixels: bit 0 set, bit 1 clear, the rest alternating.
    const std::uint8_t rows[2 * 4] = {0xAA, 0x80, 0, 0, 0xAA, 0x80, 0, 0};
    // rows holds two rows with a 4-byte stride. 0xAA then 0x80 gives ten bits: set, clear, set,
    // clear ... with bit 8 set and bit 9 clear. From start (2, 5) to end (11, 4) the first row
    // lands on y = 5 and the second on y = 4, columns 2..11, 20 pixels.
    for (const auto& c : cases) {
        Test_Device device(20, 20, c.color_system, c.rows, c.device_format);
        device.set_palette({0x00FFFFFF, 0x00000000});
        const KT_Bitonal_Format format{c.rows_format, 1};
        const KT_DCI_Point start{2, 5, 0}, end{11, 4, 0};
        KD_Standard_Draw_DCI_Bitonal_Image(&device, nullptr, &start, &end, 4, rows, &format);
        EXPECT_EQ(device.value(2, 5), c.first) << c.name;
        EXPECT_EQ(device.value(3, 5), c.second) << c.name;
        EXPECT_EQ(device.value(10, 4), c.first) << c.name;
        EXPECT_EQ(device.value(11, 4), c.second) << c.name;
        EXPECT_EQ(device.written().size(), 20u) << c.name;
    }
    // Through the device's own bitonal action: it hands the foreign format back and gets
    // its own.
    Test_Device device(20, 20, 2, Test_Device::Rows::bitonal, 3);
    const KT_DCI_Point start{2, 5, 0}, end{11, 4, 0};
    const KT_Bitonal_Format light{1, 1};
    // The device's enabled action hands the format-1 rows back. The host redraws them in the
    // device's format 3, repacked to 10 bits in 2 bytes, as the recorded stride shows.
    auto action = kt_enabled_action<KT_Draw_DCI_Bitonal_Image_Action>(&device, KT_ACTION_DRAW_DCI_BITONAL_IMAGE);
    action(&device, nullptr, &start, &end, 4, rows, &light);
    EXPECT_EQ(device.value(2, 5), 0u);
    EXPECT_EQ(device.value(3, 5), 1u);
    EXPECT_EQ(device.calls().back().stride, 2) << "the host's own rows of 10 bits";

    // Rows that start left of the window: only the columns inside it, bits counted from
    // the rows' own first pixel.
    Test_Device left(20, 20, 1, Test_Device::Rows::rgb32);
    // The rows start at x = -3, so columns -3..6 are drawn and only 0..6, 7 per row, land: 14
    // pixels. Device x = 0 is row pixel 3, a clear bit of 0xAA; clear is white in format 3.
    const KT_DCI_Point left_start{-3, 5, 0}, left_end{6, 4, 0};
    const KT_Bitonal_Format dark{3, 1};
    KD_Standard_Draw_DCI_Bitonal_Image(&left, nullptr, &left_start, &left_end, 4, rows, &dark);
    EXPECT_EQ(left.written().size(), 14u);
    EXPECT_EQ(left.outside_writes(), 0);
    EXPECT_EQ(left.value(0, 5), 0x00FFFFFFu) << "pixel 3 of the row: a clear bit";
    EXPECT_EQ(left.value(1, 5), 0x00000000u) << "pixel 4: set";

    // Unknown formats and short strides draw nothing.
    Test_Device other(20, 20, 1, Test_Device::Rows::rgb32);
    // Format 2 is unknown. A stride of 1 is too short for 10 bits of a row, which need 2 bytes.
    const KT_Bitonal_Format unknown{2, 1};
    KD_Standard_Draw_DCI_Bitonal_Image(&other, nullptr, &start, &end, 4, rows, &unknown);
    KD_Standard_Draw_DCI_Bitonal_Image(&other, nullptr, &start, &end, 1, rows, &light);
    EXPECT_TRUE(other.calls().empty());
}

// A device that hands every bitonal image back, whatever its format, is not called forever.
void hand_back(KT_Renderer_Data* renderer, const KT_Rendition* rendition, const KT_DCI_Point* start,
               const KT_DCI_Point* end, std::int32_t stride, const std::uint8_t* rows, const KT_Bitonal_Format* format)
{
    // The call is logged before being passed on, so device.calls() counts each time the device
    // action runs.
    static_cast<Test_Device*>(renderer)->m_calls.push_back(
        Action_Call{KT_ACTION_DRAW_DCI_BITONAL_IMAGE, *start, *end, stride});
    // The standard routine may call the device action again, which re-enters hand_back. The counts
    // in the test show it stops after one such round.
    KD_Standard_Draw_DCI_Bitonal_Image(renderer, rendition, start, end, stride, rows, format);
}

TEST(DrawHostStandardImage, DeviceThatHandsEverythingBackEndsAfterOneRound)
{
    Test_Device device(20, 20, 2, Test_Device::Rows::none, 3);
    device.set_action(KT_ACTION_DRAW_DCI_BITONAL_IMAGE, &hand_back, nullptr);
    const std::uint8_t rows[1] = {0xFF};
    const KT_DCI_Point start{0, 0, 0}, end{7, 0, 0};
    const KT_Bitonal_Format light{1, 1};
    // One outer call plus one round through the device's action makes 2 logged calls.
    hand_back(&device, nullptr, &start, &end, 1, rows, &light);
    EXPECT_EQ(device.calls().size(), 2u);
    // A later call draws again: the guard is per call.
    hand_back(&device, nullptr, &start, &end, 1, rows, &light);
    // A second draw logs 2 more calls, showing the guard resets for each draw.
    EXPECT_EQ(device.calls().size(), 4u);
}

}  // namespace
