// The shared-image actions and the banded image: requests, band heights, the band walk,
// transparency, clip points, failures and images partly off the page.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "kavel/contour_set.h"
#include "kavel/object.h"
#include "kavel/shared_image.h"
#include "plotcfg/exception.h"
#include "raster_fixture.h"

namespace {

// Largest x and y of every test page, so a page is 40 x 30 pixels.
constexpr int kMaxX = 39;
constexpr int kMaxY = 29;

// An image source of the host: rows kept top row first, `stride` bytes apart (0: every row is
// the same bytes); records what the device asks and gives back.
struct TestSource {
    // The record given to the device. It holds the row range, the callbacks and this object as
    // their user pointer.
    ImageSourceRecord record{};
    std::vector<std::uint8_t> pixels;
    std::int32_t stride = 0;
    // The single band record every fetch refills and returns; release checks that it gets this
    // same address back.
    ImageBandRecord band{};

    std::vector<ImageFetchRequest> requests;
    std::vector<std::vector<std::int32_t>> clip_points_seen;
    std::vector<int> band_out_at_fetch;
    std::vector<int> band_out_at_release;
    int releases = 0;
    // Fetch numbers count from 1, so the default 0 never matches.
    int answer_null_at = 0;   // fetch number that answers null
    int answer_error_at = 0;  // fetch number that answers a band with an error
    // An arbitrary non-null value. Fetch is expected to get the address of the record's cookie
    // field, and release the value itself.
    void* cookie_value = reinterpret_cast<void*>(0x1234);

    // Rows are inclusive: (0, 100, 1000, 1000) covers columns 0 to 999 and rows 100 to 1099.
    TestSource(std::int32_t left, std::int32_t first_row, std::int32_t width, std::int32_t height)
    {
        record.source_left = left;
        record.source_first_row = first_row;
        record.source_right = left + width - 1;
        record.source_last_row = first_row + height - 1;
        record.fetch_band = &TestSource::fetch;
        record.release_band = &TestSource::release;
        record.source_user = this;
        record.source_cookie = cookie_value;
    }

    // Records the request, the device's band_out count and a copy of the clip points (2 x
    // clip_word_a values). It then points the band at the asked-for rows, counted down from the
    // source's top row. With stride 0, every band starts at the first byte of the pixels.
    static ImageBandRecord* fetch(const ImageFetchRequest* request, void* user, void** cookie)
    {
        auto* self = static_cast<TestSource*>(user);
        EXPECT_EQ(cookie, &self->record.source_cookie);
        self->requests.push_back(*request);
        self->band_out_at_fetch.push_back(self->record.band_out);
        std::vector<std::int32_t> clip;
        if (request->clip_points)
            clip.assign(request->clip_points, request->clip_points + 2 * request->clip_word_a);
        self->clip_points_seen.push_back(clip);
        const int number = static_cast<int>(self->requests.size());
        if (number == self->answer_null_at)
            return nullptr;
        self->band = ImageBandRecord{};
        self->band.band_stride = self->stride;
        const std::int64_t top_offset = std::int64_t{self->record.source_last_row} - request->area_last_row;
        self->band.band_rows = self->pixels.data() + top_offset * self->stride;
        if (number == self->answer_error_at)
            self->band.band_error_b = 1;
        return &self->band;
    }

    // Checks that the band and cookie come back as handed out, and notes band_out at this moment.
    static std::int32_t release(ImageBandRecord* band, void* user, void* cookie)
    {
        auto* self = static_cast<TestSource*>(user);
        EXPECT_EQ(band, &self->band);
        EXPECT_EQ(cookie, self->cookie_value);
        self->band_out_at_release.push_back(self->record.band_out);
        ++self->releases;
        return 0;
    }

    // The band heights asked for, in order.
    std::vector<int> band_heights() const
    {
        std::vector<int> heights;
        for (const ImageFetchRequest& r : requests)
            heights.push_back(r.area_last_row - r.area_first_row + 1);
        return heights;
    }
};

class BandedImages : public RasterDevice {
protected:
    // Draws the source with its top-left corner at (x, y), as the shared-image action would.
    void draw(TestSource& source, std::int32_t x, std::int32_t y)
    {
        // Turns the top-left corner into the point the banded routine takes. Rows go down the page
        // as y falls, so a 2-row image at y 5 is passed y 4.
        const std::int32_t height = source.record.source_last_row - source.record.source_first_row + 1;
        const KT_DCI_Point corner{x, y - height + 1, 0};
        raster_plotter_draw_dci_ism_image(device, &rendition, &corner, &source.record);
    }

    void clip_to(float x0, float y0, float x1, float y1)
    {
        rendition.set_clip_contour_set(make_rectangle_clip(x0, y0, x1, y1));
    }
};

// One band-height case. row_bytes sizes the test buffer, which holds a single row because the
// stride is 0.
struct HeightCase {
    const char* name;
    std::int32_t color_system;
    std::uint32_t back;
    bool clip;
    std::int32_t width;
    std::int32_t height;
    std::int32_t row_bytes;
    std::vector<int> heights;
};

class BandHeights : public BandedImages, public ::testing::WithParamInterface<HeightCase> {};

// Bands must be contiguous and run from the top row down. Each band's last row is the row below
// the previous band's first row, and the walk ends at 99, one below the source's first row. Each
// band is numbered from 1 and released.
TEST_P(BandHeights, FollowTheRowSizeAndComeHighestRowsFirst)
{
    const HeightCase& c = GetParam();
    make_page(c.color_system, kMaxX, kMaxY);
    device->m_back_color = c.back;
    if (c.clip)
        clip_to(0, 0, 5, 5);
    TestSource source(0, 100, c.width, c.height);
    source.pixels.assign(static_cast<std::size_t>(c.row_bytes), 0);
    source.stride = 0;
    draw(source, 0, kMaxY);
    EXPECT_EQ(source.band_heights(), c.heights);
    std::int32_t next_top = 100 + c.height - 1;
    for (std::size_t k = 0; k < source.requests.size(); ++k) {
        const ImageFetchRequest& r = source.requests[k];
        EXPECT_EQ(r.area_last_row, next_top) << "band " << k;
        EXPECT_EQ(r.area2_first_row, r.area_first_row);
        EXPECT_EQ(r.area2_last_row, r.area_last_row);
        EXPECT_EQ(r.area_left, 0);
        EXPECT_EQ(r.area_right, c.width - 1);
        EXPECT_EQ(r.band_number, k + 1);
        EXPECT_EQ(r.band_count, c.heights.size());
        next_top = r.area_first_row - 1;
    }
    EXPECT_EQ(next_top, 99) << "every row asked for once";
    EXPECT_EQ(source.releases, static_cast<int>(c.heights.size()));
}

// count bands of the given height followed by one band of height last; bands(131, 7, 83) covers
// 917 + 83 = 1000 rows.
std::vector<int> bands(int height, int count, int last)
{
    std::vector<int> v(static_cast<std::size_t>(count), height);
    v.push_back(last);
    return v;
}

// The heights fit a limit of 524,288 bytes per band. A 4000-byte RGB row gives 131 rows, a
// 1000-byte index or code row gives 524, and a 128-byte bit row gives 4096. The remainder becomes
// the last band.
INSTANTIATE_TEST_SUITE_P(
    Cases, BandHeights,
    ::testing::Values(
        HeightCase{"Rgb1000Wide", kColorSystemRgb32, 0xFFFFFFFFu, false, 1000, 1000, 4000, bands(131, 7, 83)},
        HeightCase{"Index1000Wide", kColorSystemIndex8, 0xFFFFFFFFu, false, 1000, 1000, 1000, bands(524, 1, 476)},
        HeightCase{"BitonalBits1000Wide", kColorSystemBitonal, 0xFFFFFFFFu, true, 1000, 5000, 128, bands(4096, 1, 904)},
        HeightCase{"BitonalCodes1000Wide", kColorSystemBitonal, 0xFF000000u, true, 1000, 1000, 1000,
                   bands(524, 1, 476)},
        HeightCase{"SmallImageInOneBand", kColorSystemRgb32, 0xFFFFFFFFu, false, 1000, 50, 4000, {50}},
        // A row longer than a band: one row at a time, never zero rows.
        HeightCase{"RowLongerThanABand", kColorSystemRgb32, 0xFFFFFFFFu, false, 200000, 3, 800000, {1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// For an RGB page, the request carries layout 3 and 32 bits, the source's word, code, doubles and
// columns, and the back colour's bytes from the low byte up. It also carries a fixed transparent
// colour and the foreground. The sequence number advances by one, and no clip points are sent when
// nothing is clipped.
TEST_F(BandedImages, RgbRequestCarriesTheSourcesValuesAndRgbColours)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    device->m_back_color = 0xFF332211u;
    device->m_sequence_number = 41;
    TestSource source(3, 7, 4, 2);
    source.pixels.assign(32, 0);
    source.stride = 16;
    source.record.source_word = 0x5566;
    source.record.source_code = 0xBEEF;
    for (int i = 0; i < 9; ++i)
        source.record.source_doubles[i] = 0.5 * i;
    source.record.foreground_red = 0xA1;
    source.record.foreground_green = 0xA2;
    source.record.foreground_blue = 0xA3;
    draw(source, 0, 5);
    ASSERT_EQ(source.requests.size(), 1u);
    const ImageFetchRequest& r = source.requests[0];
    EXPECT_EQ(r.layout, 3);
    EXPECT_EQ(r.pixel_bits, 32);
    EXPECT_EQ(r.request_word, 0x5566);
    EXPECT_EQ(r.request_code, 0xBEEF);
    EXPECT_EQ(r.factor, 1.0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r.request_doubles[i], 0.5 * i);
    EXPECT_EQ(r.area_left, 3);
    EXPECT_EQ(r.area_right, 6);
    const std::uint8_t background[3] = {0x11, 0x22, 0x33};
    const std::uint8_t transparent[3] = {0x2A, 0x4E, 0x57};
    const std::uint8_t foreground[3] = {0xA1, 0xA2, 0xA3};
    EXPECT_EQ(std::memcmp(r.background, background, 3), 0);
    EXPECT_EQ(std::memcmp(r.transparent, transparent, 3), 0);
    EXPECT_EQ(std::memcmp(r.foreground, foreground, 3), 0);
    EXPECT_EQ(r.sequence, 42) << "advanced once";
    EXPECT_EQ(device->m_sequence_number, 42);
    EXPECT_NE(r.colour_table, nullptr);
    EXPECT_EQ(r.clip_points, nullptr);
    EXPECT_EQ(r.clip_word_a, 0);
    // OR-ing the reserved and unset fields checks that all of them are zero in one comparison.
    EXPECT_EQ(r.reserved_40 | r.reserved_156 | r.reserved_160 | r.reserved_164 | r.reserved_180 | r.reserved_184
                  | r.reserved_188,
              0);
    EXPECT_EQ(r.reserved_68 | r.reserved_152 | r.unset_51 | r.unset_55 | r.unset_59, 0);
    // band_out is 1 while the band is out and already 0 when release is called.
    EXPECT_EQ(source.band_out_at_fetch, std::vector<int>{1});
    EXPECT_EQ(source.band_out_at_release, std::vector<int>{0});
}

// For an index page, each colour slot starts with a code: 0 for the background, 254 for
// transparent, and the rendition's colour index for the foreground. Byte 2 keeps its colour byte.
// The sequence advances twice, and a 256 x 3 colour table is built from the palette with red
// first.
TEST_F(BandedImages, IndexRequestCarriesCodesThePaletteAndTwoSequenceSteps)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    device->m_back_color = 0xFF332211u;
    device->m_sequence_number = 10;
    device->m_palette.set_entry(0, 0xFF112233u);
    device->m_palette.set_entry(255, 0xFFA0B0C0u);
    rendition.set_color_index(77);
    TestSource source(0, 0, 4, 1);
    source.pixels.assign(4, 0);
    source.record.foreground_blue = 0xA3;
    // The colour table lives only for the call: check it while the band is out.
    static std::vector<std::uint8_t> table_seen;
    source.record.fetch_band = [](const ImageFetchRequest* request, void* user, void** cookie) {
        table_seen.assign(request->colour_table, request->colour_table + 256 * 3);
        return TestSource::fetch(request, user, cookie);
    };
    draw(source, 0, 5);
    ASSERT_EQ(source.requests.size(), 1u);
    const ImageFetchRequest& r = source.requests[0];
    EXPECT_EQ(r.layout, 1);
    EXPECT_EQ(r.pixel_bits, 8);
    const std::uint8_t background[3] = {0, 0, 0x33};  // the code 0 over the back colour's bytes
    const std::uint8_t transparent[3] = {254, 0, 0x57};
    const std::uint8_t foreground[3] = {77, 0, 0xA3};
    EXPECT_EQ(std::memcmp(r.background, background, 3), 0);
    EXPECT_EQ(std::memcmp(r.transparent, transparent, 3), 0);
    EXPECT_EQ(std::memcmp(r.foreground, foreground, 3), 0);
    EXPECT_EQ(r.sequence, 12) << "advanced twice";
    ASSERT_EQ(table_seen.size(), 768u);
    EXPECT_EQ(table_seen[0], 0x11);
    EXPECT_EQ(table_seen[1], 0x22);
    EXPECT_EQ(table_seen[2], 0x33);
    EXPECT_EQ(table_seen[765], 0xA0);
    EXPECT_EQ(table_seen[767], 0xC0);
}

// One bitonal request case: the back colour, transparency and clip that choose the layout, and the
// codes, colour table and sequence steps expected.
struct BitonalRequestCase {
    const char* name;
    std::uint32_t back;
    std::uint8_t transparency;
    bool clip;
    std::int32_t layout;
    std::uint16_t pixel_bits;
    std::uint16_t background;
    std::uint16_t foreground;
    std::vector<std::uint8_t> table;
    std::int32_t sequence_steps;
};

class BitonalRequests : public BandedImages, public ::testing::WithParamInterface<BitonalRequestCase> {};

// Bit layout 0 with 1 bit per pixel comes only with a white back, a clip and opacity. Every other
// case gets code layout 1 with 2 bits. Swapping the back to black swaps the background and
// foreground codes. Bits advance the sequence once and codes twice.
TEST_P(BitonalRequests, ChooseBitsOrCodes)
{
    const BitonalRequestCase& c = GetParam();
    make_page(kColorSystemBitonal, kMaxX, kMaxY);
    device->m_back_color = c.back;
    device->m_sequence_number = 5;
    if (c.clip)
        clip_to(0, 0, 100, 100);
    TestSource source(0, 0, 40, 2);
    source.pixels.assign(64, 0);
    source.stride = 0;
    source.record.transparency = c.transparency;
    source.record.foreground_blue = 0xA3;
    static std::vector<std::uint8_t> table_seen;
    const std::size_t table_bytes = c.table.size();
    // Static for the same reason as the table: the captureless callback can only read the size
    // through static storage.
    static std::size_t bytes_to_copy;
    bytes_to_copy = table_bytes;
    source.record.fetch_band = [](const ImageFetchRequest* request, void* user, void** cookie) {
        table_seen.assign(request->colour_table, request->colour_table + bytes_to_copy);
        return TestSource::fetch(request, user, cookie);
    };
    draw(source, 0, 5);
    ASSERT_EQ(source.requests.size(), 1u);
    const ImageFetchRequest& r = source.requests[0];
    EXPECT_EQ(r.layout, c.layout);
    EXPECT_EQ(r.pixel_bits, c.pixel_bits);
    EXPECT_EQ(ImageFetchRequest::get_code(r.background), c.background);
    EXPECT_EQ(ImageFetchRequest::get_code(r.foreground), c.foreground);
    EXPECT_EQ(ImageFetchRequest::get_code(r.transparent), 0);
    EXPECT_EQ(r.background[2], static_cast<std::uint8_t>(c.back >> 16)) << "byte 50 keeps the back colour's blue";
    EXPECT_EQ(r.transparent[2], 0x57);
    EXPECT_EQ(r.foreground[2], 0xA3);
    EXPECT_EQ(table_seen, c.table);
    EXPECT_EQ(r.sequence, 5 + c.sequence_steps);
}

// Bits get two colours, white then black. Codes get four: white, black, then white twice.
const std::vector<std::uint8_t> kBitsTable = {255, 255, 255, 0, 0, 0};
const std::vector<std::uint8_t> kCodesTable = {255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255};

INSTANTIATE_TEST_SUITE_P(
    Cases, BitonalRequests,
    ::testing::Values(BitonalRequestCase{"WhiteBackClippedOpaqueBits", 0xFFFFFFFFu, 0, true, 0, 1, 0, 1, kBitsTable, 1},
                      BitonalRequestCase{"WhiteBackUnclippedCodes", 0xFFEEDDCCu, 0, false, 1, 2, 2, 1, kCodesTable, 2},
                      BitonalRequestCase{"WhiteBackTransparentCodes", 0xFFFFFFFFu, 1, true, 1, 2, 2, 1, kCodesTable, 2},
                      BitonalRequestCase{"BlackBackCodes", 0xFF000000u, 0, true, 1, 2, 1, 2, kCodesTable, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The index request advances the sequence twice. From -2 that gives -1, then 0, which is skipped,
// so the result is 1.
TEST_F(BandedImages, SequenceNumberSkipsZero)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    device->m_sequence_number = -2;
    TestSource source(0, 0, 4, 1);
    source.pixels.assign(4, 0);
    draw(source, 0, 5);
    EXPECT_EQ(device->m_sequence_number, 1);
    ASSERT_EQ(source.requests.size(), 1u);
    EXPECT_EQ(source.requests[0].sequence, 1);
}

// Bands follow each other down the page from the top-left corner; one band out at a time.
TEST_F(BandedImages, BandsArriveTopDownAtThePointsFlippedRow)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    // 70,000 pixels per row: one row per band. Row r from the top holds the colour 0x0101 * (r + 1).
    constexpr int width = 70000;
    constexpr int height = 5;
    TestSource source(0, 0, width, height);
    source.stride = width * 4;
    source.pixels.assign(static_cast<std::size_t>(source.stride) * height, 0);
    // In each row, the first eight pixels get byte 0 set to r + 1 and byte 3 set to 0xFF; the rest
    // stay zero.
    for (int r = 0; r < height; ++r)
        for (int k = 0; k < 8; ++k)
            source.pixels[static_cast<std::size_t>(r * source.stride + k * 4)] = static_cast<std::uint8_t>(r + 1),
                                                                           source.pixels[static_cast<std::size_t>(
                                                                               r * source.stride + k * 4 + 3)] = 0xFF;
    // The top-left corner at (2, 20) puts image rows 0 to 4 on page rows 20 down to 16.
    draw(source, 2, 20);
    EXPECT_EQ(source.band_heights(), std::vector<int>(5, 1));
    for (int r = 0; r < height; ++r) {
        EXPECT_EQ(at(2, 20 - r), 0xFF000000u | static_cast<std::uint32_t>(r + 1)) << "image row " << r;
        EXPECT_EQ(at(9, 20 - r), 0xFF000000u | static_cast<std::uint32_t>(r + 1));
        // Zero bytes are black; written as white with top byte 0, they read 0x00FFFFFF.
        EXPECT_EQ(at(10, 20 - r), 0x00FFFFFFu) << "all-zero bytes are black, stored exchanged";
    }
    EXPECT_EQ(at(2, 21), 0u);
    EXPECT_EQ(at(2, 15), 0u);
    EXPECT_EQ(source.band_out_at_fetch, std::vector<int>(5, 1));
    EXPECT_EQ(source.band_out_at_release, std::vector<int>(5, 0));
}

// Bytes are stored in memory order: 10 20 30 FF reads as 0xFF302010. Black 0,0,0 becomes white and
// white becomes black, with the top byte kept.
TEST_F(BandedImages, RgbBandsAreWrittenInTheirByteOrderWithBlackAndWhiteExchanged)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    TestSource source(0, 0, 4, 1);
    source.pixels = {0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0xFF, 255, 255, 255, 0x80, 0x2A, 0x4E, 0x57, 0xFF};
    draw(source, 0, 0);
    EXPECT_EQ(at(0, 0), 0xFF302010u) << "no red/blue exchange";
    EXPECT_EQ(at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(2, 0), 0x80000000u);
    EXPECT_EQ(at(3, 0), 0xFF574E2Au) << "opaque writing writes the transparent colour too";
}

// Both a clip and the transparency flag make writing transparent. The pre-filled 0x77777777 marks
// which pixels were left alone.
TEST_F(BandedImages, TransparentRgbWritingLeavesTheTransparentColourAndTopByteZeroAlone)
{
    for (bool by_clip : {false, true}) {
        make_page(kColorSystemRgb32, kMaxX, kMaxY);
        for (int x = 0; x < 4; ++x)
            device->m_raster.m_context->put32(x, kMaxY, 0x77777777u);
        TestSource source(0, 0, 4, 1);
        source.pixels = {0x10, 0x20, 0x30, 0xFF, 0x2A, 0x4E, 0x57, 0xFF, 0x11, 0x22, 0x33, 0x00, 0, 0, 0, 0x01};
        if (by_clip)
            clip_to(-100, -100, 100, 100);
        else
            source.record.transparency = 1;
        draw(source, 0, 0);
        EXPECT_EQ(at(0, 0), 0xFF302010u);
        EXPECT_EQ(at(1, 0), 0x77777777u) << "colour 0x574E2A left alone";
        EXPECT_EQ(at(2, 0), 0x77777777u) << "top byte 0 left alone";
        EXPECT_EQ(at(3, 0), 0x01FFFFFFu);
        // The clip is cleared so that the next pass, and any later use of the rendition, starts
        // unclipped.
        rendition.set_clip_contour_set(nullptr);
    }
}

// Value 254 is the transparent code the index request carries. Opaque writing stores it, while the
// transparency flag or a clip leaves the pre-filled 7 in place.
TEST_F(BandedImages, IndexTransparencyLeavesIndex254Alone)
{
    struct Case {
        const char* what;
        std::uint8_t transparency;
        bool clip;
        std::uint32_t at_254;
    };
    const Case cases[] = {{"opaque", 0, false, 254}, {"transparent", 1, false, 7}, {"clipped", 0, true, 7}};
    for (const Case& c : cases) {
        make_page(kColorSystemIndex8, kMaxX, kMaxY);
        for (int x = 0; x < 4; ++x)
            device->m_raster.m_context->put8(x, kMaxY, 7);
        rendition.set_clip_contour_set(c.clip ? make_rectangle_clip(-100, -100, 100, 100) : nullptr);
        TestSource source(0, 0, 4, 1);
        source.pixels = {254, 3, 254, 255};
        source.record.transparency = c.transparency;
        draw(source, 0, 0);
        EXPECT_EQ(at(0, 0), c.at_254) << c.what;
        EXPECT_EQ(at(1, 0), 3u) << c.what;
        EXPECT_EQ(at(2, 0), c.at_254) << c.what;
        EXPECT_EQ(at(3, 0), 255u) << c.what;
    }
}

// A white back with no clip gives the code layout. Each byte is a code applied to the pixel
// already there.
TEST_F(BandedImages, BitonalCodesSetClearOrLeaveBits)
{
    make_page(kColorSystemBitonal, kMaxX, kMaxY);
    device->m_back_color = 0xFFFFFFFFu;
    for (int x = 0; x < 5; ++x)
        device->m_raster.m_context->put1(x, kMaxY, x == 4 ? 1 : 0);
    device->m_raster.m_context->put1(2, kMaxY, 1);
    TestSource source(0, 0, 5, 1);
    source.pixels = {1, 2, 3, 0, 9, 0, 0, 0};
    draw(source, 0, 0);
    EXPECT_EQ(at(0, 0), 1u);
    EXPECT_EQ(at(1, 0), 0u);
    EXPECT_EQ(at(2, 0), 0u) << "3 clears";
    EXPECT_EQ(at(3, 0), 0u);
    EXPECT_EQ(at(4, 0), 1u) << "other values leave the pixel";
}

// With a white back and a clip, the rows are bits with the high bit first. 0x81 sets x 3 and 10,
// and 0x90 sets x 11 and 14, counting from corner x 3.
TEST_F(BandedImages, BitonalBitsAreCopied)
{
    make_page(kColorSystemBitonal, kMaxX, kMaxY);
    device->m_back_color = 0xFFFFFFFFu;
    clip_to(-100, -100, 100, 100);
    TestSource source(0, 0, 12, 1);
    source.pixels = {0x81, 0x90, 0, 0};
    draw(source, 3, 0);
    RasterCells expected{{3, kMaxY}, {10, kMaxY}, {11, kMaxY}, {14, kMaxY}};
    EXPECT_EQ(written(), expected);
}

// A null band ends the image: nothing is drawn and nothing is released, since there is no band to
// give back.
TEST_F(BandedImages, AFetchAnsweringNullDrawsNothingAndReleasesNothing)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    TestSource source(0, 0, 4, 2);
    source.pixels.assign(32, 0x55);
    source.stride = 16;
    source.answer_null_at = 1;
    draw(source, 0, 5);
    EXPECT_EQ(source.requests.size(), 1u);
    EXPECT_EQ(source.releases, 0);
    EXPECT_TRUE(written().empty());
}

// The second of three one-row bands reports an error. It is still released, no third band is asked
// for, and the first band's row stays on the page.
TEST_F(BandedImages, ABandWithAnErrorIsReleasedAndEndsTheImage)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    TestSource source(0, 0, 70000, 3);  // one row per band
    source.stride = 0;
    source.pixels.assign(280000, 0x55);
    source.answer_error_at = 2;
    draw(source, 0, 5);
    EXPECT_EQ(source.requests.size(), 2u);
    EXPECT_EQ(source.releases, 2);
    EXPECT_NE(at(0, 5), 0u) << "the first band stays";
    EXPECT_EQ(at(0, 4), 0u);
}

TEST_F(BandedImages, NoFetchCallbackEndsQuietly)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    TestSource source(0, 0, 4, 2);
    source.record.fetch_band = nullptr;
    EXPECT_NO_THROW(draw(source, 0, 5));
    EXPECT_TRUE(written().empty());
}

// Four one-row bands with cancellation after two status queries: only the first band is fetched
// and released.
TEST_F(BandedImages, CancellationStopsBeforeTheNextFetch)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    TestSource source(0, 0, 70000, 4);
    source.stride = 0;
    source.pixels.assign(280000, 0x55);
    status.cancel_after_queries(2);
    draw(source, 0, 5);
    EXPECT_EQ(source.requests.size(), 1u);
    EXPECT_EQ(source.releases, 1);
}

TEST_F(BandedImages, ABandImageThatCannotBeMadeEndsTheImage)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    // 131 + 19 rows: the band image is made again for the shorter last band, and fails then.
    TestSource source(0, 0, 1000, 150);
    source.stride = 0;
    source.pixels.assign(4000, 0x55);
    Ivra::Testing::armFault(Ivra::Testing::Fault::InvalidImage, 1);
    draw(source, 0, kMaxY);
    EXPECT_EQ(source.requests.size(), 1u);
    EXPECT_EQ(source.releases, 1);

    TestSource again(0, 0, 1000, 150);
    again.stride = 0;
    again.pixels.assign(4000, 0x55);
    // If no band image can be made at all, the source is never asked for a band.
    Ivra::Testing::armFault(Ivra::Testing::Fault::NoImage);
    draw(again, 0, kMaxY);
    EXPECT_TRUE(again.requests.empty());
}

// Only the pixels on the page are written. written() reports raster rows, so page rows 29 and 28
// show as rows 0 and 1, and page rows 1 and 0 show as kMaxY - 1 and kMaxY.
TEST_F(BandedImages, ImagePartlyOffThePageIsClipped)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    TestSource source(0, 0, 6, 4);
    source.stride = 8;
    source.pixels.assign(32, 5);
    // Top-left corner two columns left of the page and two rows above it.
    draw(source, -2, kMaxY + 2);
    RasterCells expected;
    for (int x = 0; x <= 3; ++x)
        for (int row = 0; row <= 1; ++row)
            expected.insert({x, row});
    EXPECT_EQ(written(), expected);

    // And past the right and bottom edges.
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    // The corner at (38, 1) covers x 38 to 43 and page rows 1 to -2; only a 2 x 2 corner lands on
    // the page.
    draw(source, kMaxX - 1, 1);
    EXPECT_EQ(written(), (RasterCells{{kMaxX - 1, kMaxY - 1}, {kMaxX, kMaxY - 1}, {kMaxX - 1, kMaxY}, {kMaxX, kMaxY}}));

    // Entirely off the page: fetched and released, nothing written.
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    TestSource far(0, 0, 6, 4);
    far.stride = 8;
    far.pixels.assign(32, 5);
    draw(far, INT_MIN / 2, INT_MAX / 2);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(far.releases, 1);
}

// The clip point array: rounded half up, valid while the bands are out, freed once afterwards
// by the device (the host heap's live count comes back).
TEST_F(BandedImages, ClipPointsArePassedRoundedAndFreedAfterTheLastBand)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    clip_to(1.5f, 2.49f, 10.5f, -7.5f);
    TestSource source(0, 0, 70000, 2);
    source.stride = 0;
    source.pixels.assign(280000, 0x55);
    // The host heap's live count must be the same after the draw, so the array is freed once both
    // bands are done.
    const long live_before = KT_Host_Allocator::live_allocations();
    draw(source, 0, 5);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live_before);
    ASSERT_EQ(source.requests.size(), 2u);
    const KT_Contour_Set_Data* clip = rendition.get_clip_contour_set();
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(source.requests[k].clip_word_a, clip->get_word_a());
        EXPECT_EQ(source.requests[k].clip_word_b, clip->get_word_b());
        EXPECT_EQ(source.requests[k].clip_points, source.requests[0].clip_points) << "one array for every band";
        const std::vector<std::int32_t>& seen = source.clip_points_seen[k];
        // The source copied 2 x clip_word_a values, so this size check also holds clip_word_a to
        // the point count.
        ASSERT_EQ(seen.size(), 2 * clip->get_point_count());
        for (std::size_t i = 0; i < clip->get_point_count(); ++i) {
            const KT_Point& p = clip->get_points()[i];
            EXPECT_EQ(seen[2 * i], static_cast<std::int32_t>(std::floor(p.x + 0.5))) << "point " << i;
            EXPECT_EQ(seen[2 * i + 1], static_cast<std::int32_t>(std::floor(p.y + 0.5))) << "point " << i;
        }
    }
    std::vector<std::int32_t> xs;
    for (std::size_t i = 0; i < source.clip_points_seen[0].size(); i += 2)
        xs.push_back(source.clip_points_seen[0][i]);
    EXPECT_NE(std::find(xs.begin(), xs.end(), 2), xs.end()) << "1.5 rounds up to 2";
    EXPECT_NE(std::find(xs.begin(), xs.end(), 11), xs.end()) << "10.5 rounds up to 11";
}

// When the first host allocation fails, the clip point array is never made. The call raises
// message 100 before any fetch and leaves no allocation live.
TEST_F(BandedImages, ClipPointArrayThatCannotBeHadIsTheMemoryError)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    clip_to(0, 0, 10, 10);
    TestSource source(0, 0, 4, 2);
    source.pixels.assign(16, 0);
    const long live_before = KT_Host_Allocator::live_allocations();
    KT_Host_Allocator::fail_allocation(1);
    try {
        draw(source, 0, 5);
        FAIL() << "no exception";
    } catch (const KT_Error& e) {
        EXPECT_EQ(e.get_message_id(), 100);
        EXPECT_EQ(std::u16string(e.get_location()), u"raster_plotter_draw_dci_ism_image");
    }
    // Resets the static allocator fault so later tests can allocate.
    KT_Host_Allocator::fail_allocation(0);
    EXPECT_TRUE(source.requests.empty());
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live_before);
}

// Each point takes 8 bytes, and sizes above INT32_MAX are refused. INT32_MAX / 8 = 268,435,455
// points gives 2,147,483,640 bytes, and one more point would go past the limit. Bytes is checked
// only when the call succeeds.
TEST(ClipPointArrayBytesTable, RefusesSizesThatOverflow)
{
    struct Case {
        std::size_t points;
        bool ok;
        std::size_t bytes;
    };
    const std::size_t largest = static_cast<std::size_t>(INT32_MAX) / 8;
    const Case cases[] = {{0, true, 0},
                          {4, true, 32},
                          {largest, true, largest * 8},
                          {largest + 1, false, 0},
                          {SIZE_MAX / 8 + 1, false, 0},
                          {SIZE_MAX, false, 0}};
    for (const Case& c : cases) {
        std::size_t bytes = 12345;
        EXPECT_EQ(ClipPointArrayBytes(c.points, bytes), c.ok) << c.points;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

// A colour system outside the known ones raises the severe error before the source is asked for
// anything.
TEST_F(BandedImages, BadColorSystemIsTheSevereError)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    device->m_color_system = 7;
    TestSource source(0, 0, 4, 2);
    try {
        draw(source, 0, 5);
        FAIL() << "no exception";
    } catch (const KT_Severe_Error& e) {
        EXPECT_EQ(e.get_message_id(), 102);
        EXPECT_EQ(std::u16string(e.get_location()), u"raster_plotter_draw_dci_ism_image");
    }
    EXPECT_TRUE(source.requests.empty());
}

// A failed tile allocation raises KT_Error after the band is out, and the band is still released.
TEST_F(BandedImages, TileAllocationFailureReleasesTheBandAndIsTheMemoryError)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    TestSource source(0, 0, 4, 2);
    source.stride = 16;
    source.pixels.assign(32, 0x55);
    Ivra::Testing::armFault(Ivra::Testing::Fault::TileAllocation);
    EXPECT_THROW(draw(source, 0, 5), KT_Error);
    EXPECT_EQ(source.requests.size(), 1u);
    EXPECT_EQ(source.releases, 1);
}

// The shared-image actions: banded images to the banded routine with the top-left corner,
// other formats to the host's standard routine.
TEST_F(BandedImages, SharedImageActionsDispatchByFormat)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    TestSource source(0, 0, 3, 2);
    source.stride = 4;
    source.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    KT_Shared_Image* banded = KT_Shared_Image::create_over_source(&source.record, 2);
    ASSERT_NE(banded, nullptr);
    const KT_DCI_Point corner{4, 10, 0};
    g_current_driver = nullptr;
    raster_plotter_draw_dci_image(device, &rendition, &corner, banded);
    EXPECT_EQ(g_current_driver, device);
    EXPECT_EQ(at(4, 10), 1u);
    EXPECT_EQ(at(6, 10), 3u);
    EXPECT_EQ(at(4, 9), 4u);

    // The float corner (20.9, 10.7) truncates to (20, 10), so the second row's third pixel, 6,
    // lands at (22, 9).
    const KT_Point float_corner{20.9f, 10.7f, 0.2f};
    raster_plotter_draw_dc_image(device, &rendition, &float_corner, banded);
    EXPECT_EQ(at(20, 10), 1u) << "truncated toward zero";
    EXPECT_EQ(at(22, 9), 6u);
    delete banded;

    g_current_driver = nullptr;
}

// A plain RGB32 image goes through the host's routine to the device's RGB32 action. The same bytes
// 10 20 30 that a banded RGB band stores as 0x302010 come out here as 0x102030 in the low three
// bytes.
TEST_F(BandedImages, OtherFormatsGoToTheHostsStandardRoutine)
{
    // An RGB32 image with pixels of its own: the host's routine draws it through the device's
    // RGB32 action, which stores red in the low byte.
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    device->set_action(KT_ACTION_DRAW_RGB32_IMAGE, raster_plotter_draw_rgb32_image, nullptr);
    const std::uint8_t pixels[16] = {0x10, 0x20, 0x30, 0xFF, 0x11, 0x21, 0x31, 0xFF,
                                     0x12, 0x22, 0x32, 0xFF, 0x13, 0x23, 0x33, 0xFF};
    KT_Shared_Image* plain = KT_Shared_Image::create_rgb32(2, 2, pixels, 8);
    ASSERT_NE(plain, nullptr);
    const KT_DCI_Point corner{30, 20, 0};
    raster_plotter_draw_dci_image(device, &rendition, &corner, plain);
    // The mask drops the top byte, so only the colour bytes are compared.
    EXPECT_EQ(at(30, 20) & 0x00FFFFFFu, 0x00102030u);
    EXPECT_EQ(at(31, 19) & 0x00FFFFFFu, 0x00132333u);
    delete plain;
    // The global current driver is cleared so later tests do not find this device in it.
    g_current_driver = nullptr;
}

}  // namespace
