// Shared images: creation, the band source of make_banded() in every request layout, and the
// band walk of the standard image routine (fetch and release order and counts, band heights,
// a fetch that answers null).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kavel/shared_image.h"
#include "kavel/standard_draw.h"
#include "test_device.h"

namespace {

// Lets Image_Ptr own every image the creators return; a creator that answers null leaves the
// pointer empty, so tests check it with ASSERT_TRUE before use.
struct Image_Deleter {
    void operator()(KT_Shared_Image* image) const { delete image; }
};
using Image_Ptr = std::unique_ptr<KT_Shared_Image, Image_Deleter>;

// RGB32 rows in host order (blue first) of a w x h image whose pixel (x, r) has the colour
// word `f(x, r)`.
template <class F>
Image_Ptr rgb_image(int w, int h, F f)
{
    // The size is computed in std::size_t from the cast width, so w * h * 4 cannot overflow int
    // before the buffer is sized.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = f(x, r);
            // The colour word is copied as it sits in memory, so the byte order follows the host;
            // pixel (2, 1) of a 3-wide image starts at byte (1 * 3 + 2) * 4 = 20.
            std::memcpy(&rows[(static_cast<std::size_t>(r) * w + x) * 4], &c, 4);
        }
    // The stride is exactly w * 4, with no padding. The local rows vector is freed on return while
    // the image lives on, so callers rely on create_rgb32 keeping its own copy.
    return Image_Ptr(KT_Shared_Image::create_rgb32(w, h, rows.data(), w * 4));
}

TEST(DrawHostSharedImage, CreatorsCopyRowsAndRefuseBadArguments)
{
    // Two rows of stride 8 with three pixels each: row 0 is 1, 2, 3 and row 1 starts at byte 8
    // with 4, 5, 6. The padding bytes are zero.
    const std::uint8_t rows[2 * 8] = {1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6};
    std::uint32_t palette[256] = {};
    palette[1] = 0x00FF0000;
    palette[5] = 0x000000FF;
    Image_Ptr image(KT_Shared_Image::create_index8(3, 2, rows, 8, palette));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_format(), KT_Shared_Image::format_index8);
    // The image reports stride 3 although 8 was given: its copy is packed to the row width.
    EXPECT_EQ(image->get_stride(), 3);
    // Index 5 is the second pixel of row 1, byte 9 of the input. Through palette[5] it gives the
    // blue word checked below.
    EXPECT_EQ(image->get_row(1)[1], 5);
    EXPECT_EQ(image->get_pixel_color(0, 0), 0x00FF0000u);
    EXPECT_EQ(image->get_pixel_color(1, 1), 0x000000FFu);
    // x = 3 is one past the last column of a 3-wide image, so it reads as 0.
    EXPECT_EQ(image->get_pixel_color(3, 0), 0u) << "outside";
    EXPECT_EQ(image->get_source(), nullptr);

    // A stride of 2 cannot hold a 3-byte row. A zero width and a null rows or palette pointer are
    // refused in the same way.
    EXPECT_EQ(KT_Shared_Image::create_index8(3, 2, rows, 2, palette), nullptr) << "stride below the row";
    EXPECT_EQ(KT_Shared_Image::create_index8(0, 2, rows, 8, palette), nullptr);
    EXPECT_EQ(KT_Shared_Image::create_index8(3, 2, nullptr, 8, palette), nullptr);
    EXPECT_EQ(KT_Shared_Image::create_index8(3, 2, rows, 8, nullptr), nullptr);
    // Bitonal format code 2 is refused; codes 1 (set is light) and 3 (set is dark) are used below.
    EXPECT_EQ(KT_Shared_Image::create_bitonal(3, 2, rows, 8, KT_Bitonal_Format{2, 1}), nullptr) << "unknown format";

    // 0x80 sets only the leftmost bit: pixel 0 is set and pixel 1 is clear. Format 1 turns the set
    // pixel white, format 3 turns it black.
    const std::uint8_t bits[1] = {0x80};
    Image_Ptr light(KT_Shared_Image::create_bitonal(2, 1, bits, 1, KT_Bitonal_Format{1, 1}));
    Image_Ptr dark(KT_Shared_Image::create_bitonal(2, 1, bits, 1, KT_Bitonal_Format{3, 1}));
    EXPECT_EQ(light->get_pixel_color(0, 0), 0x00FFFFFFu) << "set is light";
    EXPECT_EQ(light->get_pixel_color(1, 0), 0x00000000u);
    EXPECT_EQ(dark->get_pixel_color(0, 0), 0x00000000u) << "set is dark";

    // Baseline of live host allocations. Every failure and deletion below must bring the count
    // back to it.
    const long live = KT_Host_Allocator::live_allocations();
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_EQ(KT_Shared_Image::create_index8(3, 2, rows, 8, palette), nullptr) << "the host heap answers null";
    KT_Host_Allocator::fail_allocation(2);
    EXPECT_EQ(KT_Shared_Image::make_banded(*image), nullptr) << "the copy is made, the banded image is not";
    KT_Host_Allocator::fail_allocation(0);
    // A banded image that is made and then deleted must also return every host allocation it took.
    delete KT_Shared_Image::make_banded(*image);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live) << "nothing left on the host heap";
}

// Rows written in place: each row once, top to bottom, into the image's own memory; bad
// sizes and a missing writer make nothing, and a writer that throws leaves nothing behind.
TEST(DrawHostSharedImage, RowsWrittenInPlace)
{
    std::vector<std::int32_t> calls;
    // The writer gets the row index and a pointer into the image's own rows. Each word is 0xFF in
    // the top byte, the row in bits 8 to 15 and the column in the low byte.
    Image_Ptr image(KT_Shared_Image::create_rgb32(3, 4, [&](std::int32_t r, std::uint8_t* row) {
        calls.push_back(r);
        for (std::uint32_t x = 0; x < 3; ++x) {
            // For example x = 2, r = 3 gives 0xFF000000 | 0x300 | 2 = 0xFF000302, the value
            // checked for pixel (2, 3).
            const std::uint32_t word = 0xFF000000u | (static_cast<std::uint32_t>(r) << 8) | x;
            std::memcpy(row + x * 4, &word, 4);
        }
    }));
    ASSERT_TRUE(image);
    EXPECT_EQ(calls, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(image->get_format(), KT_Shared_Image::format_rgb32);
    // The stride is 3 pixels * 4 bytes = 12.
    EXPECT_EQ(image->get_stride(), 12);
    EXPECT_EQ(image->get_pixel_color(2, 3), 0xFF000302u);
    EXPECT_EQ(image->get_pixel_color(0, 1), 0xFF000100u);

    // make_banded accepts an image filled by a writer just as one copied from rows.
    Image_Ptr banded(KT_Shared_Image::make_banded(*image));
    ASSERT_TRUE(banded) << "a written image is an image like any other";
    EXPECT_EQ(banded->get_height(), 4);

    calls.clear();
    const auto count = [&](std::int32_t r, std::uint8_t*) { calls.push_back(r); };
    // Zero width, negative height, an oversized image and an empty Row_Writer all answer null, and
    // the count writer must never run for any of them.
    EXPECT_EQ(KT_Shared_Image::create_rgb32(0, 4, count), nullptr);
    EXPECT_EQ(KT_Shared_Image::create_rgb32(3, -1, count), nullptr);
    // 1,048,576 x 1,024 pixels of 4 bytes is 4 GiB, over the limit named in the message.
    EXPECT_EQ(KT_Shared_Image::create_rgb32(1 << 20, 1 << 10, count), nullptr) << "more than 2 GB of pixels";
    EXPECT_EQ(KT_Shared_Image::create_rgb32(3, 4, KT_Shared_Image::Row_Writer{}), nullptr);
    EXPECT_TRUE(calls.empty()) << "nothing written for an image that is not made";

    const long live = KT_Host_Allocator::live_allocations();
    // The allocation fails before any row is written, so calls stays empty.
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_EQ(KT_Shared_Image::create_rgb32(3, 4, count), nullptr) << "the host heap answers null";
    KT_Host_Allocator::fail_allocation(0);
    EXPECT_TRUE(calls.empty());
    // This writer returns normally for rows 0 and 1 and throws on row 2, partway through the
    // image.
    const auto fail_at_row_2 = [](std::int32_t r, std::uint8_t*) {
        if (r == 2)
            throw std::runtime_error("row 2");
    };
    // The exception passes out of create_rgb32 to the caller. The live count on the next line
    // shows the image memory taken before row 0 was freed.
    EXPECT_THROW(KT_Shared_Image::create_rgb32(3, 4, fail_at_row_2), std::runtime_error);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live) << "nothing left on the host heap";
}

// A request for rows first..last in a layout, as a reader builds it.
ImageFetchRequest request_for(const ImageSourceRecord& s, int first, int last, int layout, int bits,
                              std::uint8_t* table)
{
    ImageFetchRequest r;
    // Zeroing the whole request leaves every field the reader does not set (band numbers,
    // transparent bytes, clip) at 0.
    std::memset(&r, 0, sizeof r);
    r.area_left = s.source_left;
    r.area_right = s.source_right;
    r.area_first_row = first;
    r.area_last_row = last;
    r.layout = layout;
    r.pixel_bits = static_cast<std::uint16_t>(bits);
    r.colour_table = table;
    return r;
}

// The band source answers each layout from the same pixels: black, white, red, dark grey,
// and a transparent pixel (index 9 of an index8 image).
TEST(DrawHostSharedImage, BandSourceAnswersEveryLayout)
{
    std::uint32_t palette[256] = {};
    palette[0] = 0x00000000;
    palette[1] = 0x00FFFFFF;
    palette[2] = 0x00FF0000;
    palette[3] = 0x00202020;
    palette[9] = 0x0000FF00;
    const std::uint8_t rows[5] = {0, 1, 2, 3, 9};
    Image_Ptr pixels(KT_Shared_Image::create_index8(5, 1, rows, 5, palette));
    // By the checks below, 100 becomes the source's only row number and index 9 its transparent
    // pixel.
    Image_Ptr banded(KT_Shared_Image::make_banded(*pixels, 100, 9));
    ASSERT_TRUE(banded);
    ImageSourceRecord& s = *banded->get_source();
    EXPECT_EQ(s.source_first_row, 100);
    EXPECT_EQ(s.source_last_row, 100);
    // source_right is the last column, width 5 - 1 = 4.
    EXPECT_EQ(s.source_right, 4);
    EXPECT_EQ(s.transparency, 1);

    struct Layout_Case {
        std::string name;
        int layout, bits;
        std::vector<std::uint8_t> table;
        std::uint16_t transparent;
        std::vector<std::uint8_t> expected;  // the first bytes of the band row
    };
    // The device palette has 256 entries of three bytes: 0 is white, 1 black, 2 is (250, 0, 0) and
    // 3 is (40, 40, 40). The rest are zero.
    std::vector<std::uint8_t> device_palette(256 * 3, 0);
    const std::uint8_t entries[] = {255, 255, 255, /*1*/ 0, 0, 0, /*2*/ 250, 0, 0, /*3*/ 40, 40, 40};
    std::memcpy(device_palette.data(), entries, sizeof entries);
    // rgb: four bytes a pixel, red, green, blue and then 255; the transparent pixel becomes the
    // request's three key bytes with a 0 fourth byte. index_nearest: the nearest device entries 1,
    // 0, 2, 3, with 254 for the transparent pixel. bitonal_bits: 0xB0 is bits 1, 0, 1, 1, 0 from
    // the top. bitonal_codes: one byte a pixel.
    const std::vector<Layout_Case> cases = {
        {"rgb", 3, 32, {}, 0, {0, 0,   0,    255,  255,  255, 255,  255,  255,  0,
                               0, 255, 0x20, 0x20, 0x20, 255, 0x2A, 0x4E, 0x57, 0}},
        {"index_nearest", 1, 8, device_palette, 254, {1, 0, 2, 3, 254}},
        {"bitonal_bits", 0, 1, {255, 255, 255, 0, 0, 0}, 0, {0xB0}},  // black, red and dark grey are dark
        {"bitonal_codes", 1, 2, {255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255}, 0, {1, 2, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        // Every table is grown to 768 bytes, 256 entries of three, whatever the case lists.
        std::vector<std::uint8_t> table = c.table;
        table.resize(256 * 3);
        ImageFetchRequest r = request_for(s, 100, 100, c.layout, c.bits, table.data());
        // Layout 3 marks transparency with a three-byte colour key. The other layouts use a code
        // written by set_code.
        if (c.layout == 3) {
            const std::uint8_t key[3] = {0x2A, 0x4E, 0x57};
            std::memcpy(r.transparent, key, 3);
        } else {
            ImageFetchRequest::set_code(r.transparent, c.transparent);
        }
        // The fetch stores its cookie through the pointer; the release below gets that cookie back
        // by value.
        ImageBandRecord* band = s.fetch_band(&r, s.source_user, &s.source_cookie);
        ASSERT_NE(band, nullptr) << c.name;
        // Whatever the layout and pixel size, the band's rows are a multiple of 4 bytes apart.
        EXPECT_EQ(band->band_stride % 4, 0) << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(band->band_rows, band->band_rows + c.expected.size()), c.expected)
            << c.name;
        EXPECT_EQ(s.release_band(band, s.source_user, s.source_cookie), 0) << c.name;
    }
    EXPECT_EQ(banded->get_source_counts().fetched, 4);
    EXPECT_EQ(banded->get_source_counts().released, 4);

    // Rows it does not have, an unknown layout, and a second fetch while a band is out.
    std::uint8_t table[768] = {};
    // Rows 100..101 reach past the source's single row 100, so the fetch is refused.
    ImageFetchRequest outside = request_for(s, 100, 101, 3, 32, table);
    EXPECT_EQ(s.fetch_band(&outside, s.source_user, &s.source_cookie), nullptr);
    ImageFetchRequest unknown = request_for(s, 100, 100, 2, 16, table);
    EXPECT_EQ(s.fetch_band(&unknown, s.source_user, &s.source_cookie), nullptr);
    ImageFetchRequest good = request_for(s, 100, 100, 3, 32, table);
    ImageBandRecord* band = s.fetch_band(&good, s.source_user, &s.source_cookie);
    ASSERT_NE(band, nullptr);
    // While a band is out, a second fetch is refused even with a valid request, and
    // get_source_counts reports band_out.
    EXPECT_EQ(s.fetch_band(&good, s.source_user, &s.source_cookie), nullptr) << "one band out at a time";
    EXPECT_TRUE(banded->get_source_counts().band_out);
    EXPECT_EQ(s.release_band(band, s.source_user, s.source_cookie), 0);
    // A second release of the same band answers -1.
    EXPECT_EQ(s.release_band(band, s.source_user, s.source_cookie), -1) << "released twice";
    // The refused count is 3: the outside rows, the unknown layout and the second fetch. The
    // double release does not add to it.
    EXPECT_EQ(banded->get_source_counts().refused, 3);
}

// A source of its own that records the order of the callbacks and the requests.
struct Recording_Source {
    // This record is handed to create_over_source. Its user pointer is this object, so the object
    // must not move while an image uses it.
    ImageSourceRecord record{};
    std::vector<std::string> log;
    std::vector<ImageFetchRequest> requests;
    std::vector<std::uint8_t> rows;
    ImageBandRecord band{};
    int answer_null_at = 0;  // fetch number that answers null
    int error_at = 0;        // fetch number that answers a band with an error

    // Columns run from 10 to 10 + width - 1 and rows from 0 to height - 1. The word, code and
    // doubles[8] values are checked later as copied into every request.
    Recording_Source(int width, int height)
    {
        record.source_left = 10;
        record.source_right = 10 + width - 1;
        record.source_first_row = 0;
        record.source_last_row = height - 1;
        record.fetch_band = &fetch;
        record.release_band = &release;
        record.source_user = this;
        record.source_word = 77;
        record.source_code = 5;
        record.source_doubles[8] = 2.5;
    }

    // fetch logs the band number and whether the host has already set band_out. It then answers a
    // black band covering exactly the requested area, or null on the chosen fetch.
    static ImageBandRecord* fetch(const ImageFetchRequest* request, void* user, void** cookie)
    {
        auto* self = static_cast<Recording_Source*>(user);
        self->requests.push_back(*request);
        self->log.push_back("fetch " + std::to_string(request->band_number) + (self->record.band_out ? " out" : " in"));
        *cookie = self;
        // Fetches are numbered from 1 in call order, matching answer_null_at and error_at; 0 never
        // matches.
        const int number = static_cast<int>(self->requests.size());
        if (number == self->answer_null_at)
            return nullptr;
        const int rows = request->area_last_row - request->area_first_row + 1;
        const int bytes = (request->area_right - request->area_left + 1) * 4;
        // The rows buffer is reused by each fetch, so a band is only valid until the next fetch.
        // Byte 3 of each 4-byte pixel is set to 255 below.
        self->rows.assign(static_cast<std::size_t>(rows) * bytes, 0);  // black, top byte 0
        for (std::size_t i = 3; i < self->rows.size(); i += 4)
            self->rows[i] = 255;
        // The stride is the requested width times 4. For a 1000-wide request it is 4000 bytes.
        self->band = ImageBandRecord{self->rows.data(), bytes, 0, 0, 0};
        if (number == self->error_at)
            self->band.band_error_b = 3;
        return &self->band;
    }
    // release always answers 0. Mistakes show only in the log.
    static std::int32_t release(ImageBandRecord* band, void* user, void* cookie)
    {
        auto* self = static_cast<Recording_Source*>(user);
        // "wrong" is added when the band is not the one last handed out or the cookie is not the
        // value stored by fetch.
        self->log.push_back(std::string("release") + (self->record.band_out ? " out" : " in")
                            + (band == &self->band && cookie == self ? "" : " wrong"));
        return 0;
    }
};

// band_rows lists the expected height of each fetch in call order, top band first.
struct Band_Case {
    std::string name;
    std::int32_t color_system;
    int width;
    int height;
    std::vector<int> band_rows;  // rows of each fetch, top band first
};

TEST(DrawHostSharedImage, BandWalkHeightsFollowTheRowSize)
{
    // The heights fit a band of about 524,000 bytes of rows. rgb gives 131 rows of 4,000 bytes;
    // index gives 524 rows of 1,000 bytes; rgb 1200 wide in a later test gives 109 rows of 4,800
    // bytes. A band is at least one row when a single row is larger; the bitonal case stops at
    // 4,096 rows. Each list sums to its height, e.g. 131 + 131 + 38 = 300.
    const std::vector<Band_Case> cases = {
        {"rgb_1000_wide", 1, 1000, 300, {131, 131, 38}}, {"index_1000_wide", 0, 1000, 1100, {524, 524, 52}},
        {"bits_1000_wide", 2, 1000, 5000, {4096, 904}},  {"small_image_one_band", 1, 1000, 100, {100}},
        {"row_over_a_band", 1, 200000, 2, {1, 1}},
    };
    for (const auto& c : cases) {
        Test_Device device(10, c.height, c.color_system, Test_Device::rows_of(c.color_system));
        Recording_Source source(c.width, c.height);
        Image_Ptr image(KT_Shared_Image::create_over_source(&source.record, c.height));
        // The top-left corner high enough that every band reaches the window.
        const KT_DCI_Point top_left{0, c.height - 1, 0};
        // The device is 10 pixels wide and the image far wider, so only its rows set the band
        // walk. With the top at y = height - 1, each row lies inside the window.
        KD_Standard_Draw_DCI_Image(&device, nullptr, &top_left, image.get());
        ASSERT_EQ(source.requests.size(), c.band_rows.size()) << c.name;
        int remaining = c.height;
        for (std::size_t i = 0; i < c.band_rows.size(); ++i) {
            const ImageFetchRequest& r = source.requests[i];
            // The first band ends at source row height - 1 and each later band ends just below the
            // one before. For rgb 300 the bands are 299..169, 168..38 and 37..0.
            EXPECT_EQ(r.area_last_row, remaining - 1) << c.name << " band " << i;
            EXPECT_EQ(r.area_last_row - r.area_first_row + 1, c.band_rows[i]) << c.name << " band " << i;
            // band_number counts from 1, and band_count is the total number of bands for the
            // image.
            EXPECT_EQ(r.area2_first_row, r.area_first_row);
            EXPECT_EQ(r.band_number, i + 1);
            EXPECT_EQ(r.band_count, c.band_rows.size());
            EXPECT_EQ(r.area_left, 10);
            EXPECT_EQ(r.request_word, 77);
            EXPECT_EQ(r.request_code, 5);
            EXPECT_EQ(r.request_doubles[8], 2.5);
            // With no rendition there is no scaling factor other than 1.0 and no clip points.
            EXPECT_EQ(r.factor, 1.0);
            EXPECT_NE(r.sequence, 0);
            // Every band of one draw shares one nonzero sequence number.
            EXPECT_EQ(r.sequence, source.requests[0].sequence) << "one request number per image";
            EXPECT_EQ(r.clip_points, nullptr);
            remaining -= c.band_rows[i];
        }
        // fetch, release, fetch, release ... with band_out 1 during a fetch and 0 during a release.
        ASSERT_EQ(source.log.size(), 2 * c.band_rows.size()) << c.name;
        // Each fetch sees band_out already set and each release sees it already cleared, so the
        // host sets the flag before fetching and clears it before releasing.
        for (std::size_t i = 0; i < source.log.size(); i += 2) {
            EXPECT_EQ(source.log[i], "fetch " + std::to_string(i / 2 + 1) + " out") << c.name;
            EXPECT_EQ(source.log[i + 1], "release in") << c.name;
        }
    }
}

TEST(DrawHostSharedImage, FetchThatAnswersNullOrAnErrorEndsTheImage)
{
    struct Stop_Case {
        std::string name;
        int null_at, error_at;
        std::vector<std::string> log;
        std::size_t rows_drawn;
    };
    // A null answer ends the image at once and nothing is released for it. A band with an error is
    // still released but not drawn. null_second keeps the 131 rows of band 1, each 1000 pixels
    // wide on a 1200-wide device.
    const std::vector<Stop_Case> cases = {
        {"null_first", 1, 0, {"fetch 1 out"}, 0},
        {"null_second", 2, 0, {"fetch 1 out", "release in", "fetch 2 out"}, 131},
        {"error_first", 0, 1, {"fetch 1 out", "release in"}, 0},
    };
    for (const auto& c : cases) {
        Test_Device device(1200, 400, 1, Test_Device::Rows::rgb32);
        Recording_Source source(1000, 300);
        source.answer_null_at = c.null_at;
        source.error_at = c.error_at;
        // The image sits on the recording source, whose record and callbacks must outlive it.
        Image_Ptr image(KT_Shared_Image::create_over_source(&source.record, 300));
        const KT_DCI_Point top_left{0, 299, 0};
        KD_Standard_Draw_DCI_Image(&device, nullptr, &top_left, image.get());
        EXPECT_EQ(source.log, c.log) << c.name;
        EXPECT_EQ(device.written().size(), c.rows_drawn * 1000) << c.name;
    }
    // A missing fetch callback: nothing fetched, nothing drawn.
    Test_Device device(100, 100, 1, Test_Device::Rows::rgb32);
    Recording_Source source(10, 10);
    // With no fetch callback, the draw returns before any band or device call.
    source.record.fetch_band = nullptr;
    Image_Ptr image(KT_Shared_Image::create_over_source(&source.record, 10));
    const KT_DCI_Point top_left{0, 9, 0};
    KD_Standard_Draw_DCI_Image(&device, nullptr, &top_left, image.get());
    EXPECT_TRUE(source.log.empty());
    EXPECT_TRUE(device.calls().empty());
}

// The bands of make_banded() land where the whole image lands, with its transparency kept.
TEST(DrawHostSharedImage, BandedImageDrawsLikeTheWholeImage)
{
    auto color = [](int x, int r) -> std::uint32_t {
        return static_cast<std::uint32_t>(0xFF000000u | ((x * 7) & 0xFF) << 16 | ((r * 3) & 0xFF) << 8
                                          | ((x + r) & 0xFF));
    };
    // Every pixel differs by row and column, and all top bytes are 0xFF.
    Image_Ptr pixels = rgb_image(1200, 500, color);
    Image_Ptr banded(KT_Shared_Image::make_banded(*pixels));
    Test_Device whole(1300, 600, 1, Test_Device::Rows::rgb32);
    Test_Device bands(1300, 600, 1, Test_Device::Rows::rgb32);
    // Image row r lands at device y = 550 - r and column x at 20 + x. The 500 rows cover y 550
    // down to 51, inside the 600-high device.
    const KT_DCI_Point top_left{20, 550, 0};
    KD_Standard_Draw_DCI_Image(&whole, nullptr, &top_left, pixels.get());
    KD_Standard_Draw_DCI_Image(&bands, nullptr, &top_left, banded.get());
    EXPECT_EQ(bands.written(), whole.written());
    EXPECT_EQ(bands.value(20, 550) & 0xFFFFFF, color(0, 0) & 0xFFFFFF);
    // The last pixel (1199, 499) lands at (20 + 1199, 550 - 499) = (1219, 51).
    EXPECT_EQ(bands.value(1219, 51) & 0xFFFFFF, color(1199, 499) & 0xFFFFFF);
    EXPECT_EQ(whole.value(1219, 51), color(1199, 499));
    const auto counts = banded->get_source_counts();
    // 500 rows at 109 a band need 5 fetches: 4 x 109 = 436, plus 64.
    EXPECT_EQ(counts.fetched, 5) << "1200 pixels of 4 bytes: 109 rows a band";
    EXPECT_EQ(counts.released, 5);
    EXPECT_FALSE(counts.band_out);

    // An image partly below the window: bands wholly below it are not fetched.
    Test_Device low(1300, 600, 1, Test_Device::Rows::rgb32);
    Image_Ptr again(KT_Shared_Image::make_banded(*pixels));
    // With the top at y = 150 only rows 150..0, 151 of them, are in the window. Band 1 covers 109
    // and band 2 the other 42; the three bands below y = 0 are skipped.
    const KT_DCI_Point near_bottom{0, 150, 0};
    KD_Standard_Draw_DCI_Image(&low, nullptr, &near_bottom, again.get());
    EXPECT_EQ(again->get_source_counts().fetched, 2);
    EXPECT_EQ(again->get_source_counts().released, 2);
    EXPECT_EQ(low.written().size(), 151u * 1200u);
    EXPECT_EQ(low.outside_writes(), 0);
}

TEST(DrawHostSharedImage, FetchFaultSwitchOfTheOwnSource)
{
    Image_Ptr pixels = rgb_image(1000, 300, [](int, int) { return 0xFF000000u; });
    for (bool with_error : {false, true}) {
        Image_Ptr banded(KT_Shared_Image::make_banded(*pixels));
        // The second fetch of the banded image fails. Without an error it answers null and is not
        // counted; with an error a band is counted, handed out and then released.
        banded->fail_fetch(2, with_error);
        Test_Device device(1000, 300, 1, Test_Device::Rows::rgb32);
        const KT_DCI_Point top_left{0, 299, 0};
        KD_Standard_Draw_DCI_Image(&device, nullptr, &top_left, banded.get());
        const auto counts = banded->get_source_counts();
        EXPECT_EQ(counts.fetched, with_error ? 2 : 1);
        EXPECT_EQ(counts.released, counts.fetched) << "every band that was handed out came back";
        // Either way, only the first band's 131 rows of 1000 pixels are drawn.
        EXPECT_EQ(device.written().size(), 131u * 1000u);
    }
}

TEST(DrawHostSharedImage, TransparentPixelsAreLeftAlone)
{
    std::uint32_t palette[256] = {};
    palette[1] = 0x00FF0000;
    palette[9] = 0x0000FF00;
    // Red and transparent alternate, so only x = 2 and x = 4 of the four columns placed at 2..5
    // may be written.
    const std::uint8_t rows[4] = {1, 9, 1, 9};
    Image_Ptr pixels(KT_Shared_Image::create_index8(4, 1, rows, 4, palette));
    // make_banded gets first row 0 and transparent index 9.
    Image_Ptr banded(KT_Shared_Image::make_banded(*pixels, 0, 9));
    for (std::int32_t cs : {0, 1}) {
        Test_Device device(10, 10, cs, Test_Device::rows_of(cs));
        device.set_palette({0x00FFFFFF, 0x00FF0000, 0x0000FF00});
        const KT_DCI_Point top_left{2, 5, 0};
        KD_Standard_Draw_DCI_Image(&device, nullptr, &top_left, banded.get());
        EXPECT_EQ(device.written(), (Pixel_Set{{2, 5}, {4, 5}})) << "colour system " << cs;
        // Red is device palette entry 1 on colour system 0. On colour system 1 it is the red word
        // with the band's top byte 255.
        EXPECT_EQ(device.value(2, 5), cs == 0 ? 1u : 0xFFFF0000u) << "colour system " << cs;
    }
}

}  // namespace
