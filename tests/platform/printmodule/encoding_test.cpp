// The module's printer data against libcups' own PWG Raster writer: for every page below, the
// bytes delivered after each entry point call equal what libcups writes for the same rows at
// the same point (sync word, page header, rows compressed and held back while they repeat,
// padding), byte for byte.
#include <gtest/gtest.h>

#include <cups/raster.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "module_harness.h"

namespace pm_test {
namespace {

class PrintModuleEncoding : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(module().handle, nullptr);
        reset_module();
    }
};

enum class Ink { Rgb, Grey, Black };

std::uint8_t luma(const std::uint8_t* p)
{
    return static_cast<std::uint8_t>((30 * p[0] + 59 * p[1] + 11 * p[2]) / 100);
}

// The page row the module must print for band row `y` of `sent` on a page `width` wide: the
// band's pixels (byte 3 ignored) cut to the page, paper after them.
std::vector<std::uint8_t> expected_row(const Page& sent, std::int32_t y, std::int32_t width, Ink ink)
{
    const int bytes = ink == Ink::Rgb ? 3 : 1;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bytes, ink == Ink::Black ? 0 : 255);
    for (std::int32_t x = 0; x < std::min(width, sent.width); ++x) {
        const std::uint8_t* p = sent.row(y) + 4 * x;
        switch (ink) {
        case Ink::Rgb: std::memcpy(&row[3 * static_cast<std::size_t>(x)], p, 3); break;
        case Ink::Grey: row[x] = luma(p); break;
        case Ink::Black: row[x] = static_cast<std::uint8_t>(255 - luma(p)); break;
        }
    }
    return row;
}

// libcups writing a PWG Raster stream into a byte vector. libcups writes a row repeated 256
// times (the most one line-repeat byte says) as soon as the 256th comes, while the module holds
// it until the next row, like any other repeated row: `held_back()` is what libcups wrote for
// the last row that the module still holds.
class ReferenceStream {
public:
    ReferenceStream() { raster_ = cupsRasterOpenIO(&ReferenceStream::write, this, CUPS_RASTER_WRITE_PWG); }
    ~ReferenceStream()
    {
        if (raster_ != nullptr)
            cupsRasterClose(raster_);
    }
    ReferenceStream(const ReferenceStream&) = delete;
    ReferenceStream& operator=(const ReferenceStream&) = delete;

    bool header(cups_page_header2_t h)
    {
        rows_left_ = h.cupsHeight;
        return raster_ != nullptr && cupsRasterWriteHeader2(raster_, &h) != 0;
    }
    bool row(const std::vector<std::uint8_t>& pixels)
    {
        const std::size_t before = bytes_.size();
        if (cupsRasterWritePixels(raster_, const_cast<unsigned char*>(pixels.data()),
                                  static_cast<unsigned>(pixels.size()))
            != pixels.size()) {
            return false;
        }
        --rows_left_;
        held_back_ = 0;
        if (repeats_ > 0 && repeats_ < 256 && pixels == previous_) {
            ++repeats_;
        } else {
            previous_ = pixels;
            repeats_ = 1;
        }
        if (repeats_ == 256) {
            if (rows_left_ > 0)
                held_back_ = bytes_.size() - before;
            repeats_ = 0;
        }
        return true;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t held_back() const { return held_back_; }

private:
    static ssize_t write(void* context, unsigned char* data, size_t length)
    {
        auto* self = static_cast<ReferenceStream*>(context);
        self->bytes_.insert(self->bytes_.end(), data, data + length);
        return static_cast<ssize_t>(length);
    }
    cups_raster_t* raster_ = nullptr;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> previous_;
    unsigned rows_left_ = 0;
    int repeats_ = 0;
    std::size_t held_back_ = 0;
};

// The page header the module wrote, read back from its first bytes.
bool read_header(const std::vector<std::uint8_t>& data, cups_page_header2_t& header)
{
    struct Reader {
        const std::vector<std::uint8_t>* data;
        std::size_t offset = 0;
    } reader{&data};
    auto read = [](void* context, unsigned char* buffer, size_t length) -> ssize_t {
        auto* r = static_cast<Reader*>(context);
        length = std::min(length, r->data->size() - r->offset);
        std::memcpy(buffer, r->data->data() + r->offset, length);
        r->offset += length;
        return static_cast<ssize_t>(length);
    };
    cups_raster_t* raster = cupsRasterOpenIO(read, &reader, CUPS_RASTER_READ);
    if (raster == nullptr)
        return false;
    const bool ok = cupsRasterReadHeader2(raster, &header) != 0;
    cupsRasterClose(raster);
    return ok;
}

// One page as sent: the image size of the job, the band rows (`sent.width` pixels each, maybe
// more or fewer rows than the image) and extra bytes between the band's rows.
struct PageCase {
    std::string name;
    std::int32_t width;
    std::int32_t height;
    Page sent;
    std::int32_t stride_pad = 0;
};

// Runs the job through the module and the same rows through libcups; compares the bytes after
// every call.
void expect_same_as_libcups(const PageCase& c, Ink ink)
{
    sink().clear();
    JobRecords records(ink == Ink::Rgb        ? kMatteColor360
                           : ink == Ink::Grey ? kPhotoMono360
                                              : kMatteMono360,
                       c.width, c.height);
    if (ink == Ink::Grey)
        records.make_grey();
    if (ink == Ink::Black)
        records.make_black();
    ReferenceStream reference;

    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0) << module().last_refusal();
    ASSERT_EQ(sink().bytes, reference.bytes()) << "InitJob";
    ASSERT_EQ(module().init_page(job, &records.color), 0) << module().last_refusal();
    cups_page_header2_t header{};
    ASSERT_TRUE(read_header(sink().bytes, header));
    ASSERT_TRUE(reference.header(header));
    ASSERT_EQ(sink().bytes, reference.bytes()) << "InitPage";

    const Page& sent = c.sent;
    const std::int32_t stride = sent.width * 4 + c.stride_pad;
    std::vector<std::uint8_t> band(static_cast<std::size_t>(stride) * 2, 0xEE);
    std::int32_t rows_written = 0;
    for (std::int32_t y = 0; y < sent.rows; y += 2) {
        const std::int32_t rows = std::min(2, sent.rows - y);
        for (std::int32_t r = 0; r < rows; ++r)
            std::memcpy(band.data() + r * stride, sent.row(y + r), sent.width * 4);
        BandRect source{0, 0, sent.width, rows};
        BandRect destination{0, y, sent.width, y + rows};
        BandBitmap bitmap{stride, band.data()};
        BandReserved reserved{};
        ASSERT_EQ(module().band_out(job, &source, &bitmap, 0, &destination, &reserved), 0) << module().last_refusal();
        for (std::int32_t r = 0; r < rows && rows_written < c.height; ++r, ++rows_written) {
            ASSERT_TRUE(reference.row(expected_row(sent, y + r, c.width, ink)));
        }
        ASSERT_EQ(sink().bytes.size(), reference.bytes().size() - reference.held_back())
            << "BandOut of rows " << y << " to " << y + rows - 1;
    }
    ASSERT_EQ(module().terminate_page(job), 0) << module().last_refusal();
    const std::vector<std::uint8_t> paper(static_cast<std::size_t>(c.width) * (ink == Ink::Rgb ? 3 : 1),
                                          ink == Ink::Black ? 0 : 255);
    for (; rows_written < c.height; ++rows_written)
        ASSERT_TRUE(reference.row(paper));
    ASSERT_EQ(module().destroy_job(job), 0) << module().last_refusal();
    ASSERT_EQ(sink().bytes.size(), reference.bytes().size()) << "TerminatePage";
    // Where the two differ, the first differing byte.
    std::size_t first = 0;
    while (first < sink().bytes.size() && sink().bytes[first] == reference.bytes()[first])
        ++first;
    EXPECT_EQ(first, sink().bytes.size()) << "first difference at byte " << first;
}

// Rows built from segments at and around the packet limits (runs and literals of 1 to 257
// pixels), each row repeated around the limit of a line repeat (1 to 513 times). Colours
// differ in one channel only, so that a comparison must see all three bytes; byte 3 is set to
// garbage, which must change nothing.
Page segment_page(std::int32_t width, std::int32_t distinct_rows, std::uint32_t seed)
{
    std::mt19937 random(seed);
    const std::uint32_t colours[] = {0x000000, 0xFFFFFF, 0x102030, 0x112030, 0x102130, 0x102031, 0xC0C0C0};
    const std::int32_t run_lengths[] = {1, 2, 3, 4, 126, 127, 128, 129, 130, 255, 256, 257};
    const std::int32_t literal_lengths[] = {1, 2, 3, 127, 128, 129, 130};
    const std::int32_t repeats[] = {1, 1, 2, 3, 255, 256, 257, 513};
    auto pick = [&random](const auto& list) { return list[random() % std::size(list)]; };

    Page page;
    page.width = width;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    for (std::int32_t d = 0; d < distinct_rows; ++d) {
        std::int32_t x = 0;
        while (x < width) {
            if (random() % 2 == 0) {
                const std::uint32_t colour = pick(colours);
                for (std::int32_t n = pick(run_lengths); n > 0 && x < width; --n)
                    row[x++] = colour;
            } else {
                for (std::int32_t n = pick(literal_lengths); n > 0 && x < width; --n)
                    row[x++] = random() & 0xFFFFFF;
            }
        }
        for (std::int32_t r = pick(repeats); r > 0; --r) {
            for (std::int32_t i = 0; i < width; ++i) {
                const std::uint32_t word = row[i] | (random() & 0xFF) << 24;
                for (int b = 0; b < 4; ++b)
                    page.pixels.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
            }
            ++page.rows;
        }
    }
    return page;
}

std::vector<PageCase> page_cases()
{
    std::vector<PageCase> cases;
    cases.push_back({"noise, odd width", 37, 9, random_page(37, 9, 21)});
    for (std::int32_t width : {1, 2, 3, 5}) {
        const Page page = segment_page(width, 6, 22 + width);
        cases.push_back({"segments, " + std::to_string(width) + " pixels wide", width, page.rows, page});
    }
    {
        const Page page = segment_page(1500, 24, 31);
        cases.push_back({"segments at the packet and repeat limits", 1500, page.rows, page});
    }
    {
        const Page page = segment_page(700, 6, 32);
        cases.push_back({"narrower bands: paper fills the rows, then 600 rows of padding", 900, page.rows + 600, page});
    }
    {
        const Page page = segment_page(700, 8, 33);
        cases.push_back({"wider bands with padded stride, rows below the page left out", 650, page.rows - 5, page, 12});
    }
    {
        // Runs of paper white next to the black that the padding is for black ink.
        Page page;
        page.width = 300;
        page.rows = 3;
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 300; ++x) {
                const std::uint8_t v = (x / 50 + y) % 2 == 0 ? 255 : 0;
                page.pixels.insert(page.pixels.end(), {v, v, v, 0});
            }
        cases.push_back({"black and white runs, then padding", 310, 700, page});
    }
    return cases;
}

TEST_F(PrintModuleEncoding, SameBytesAsTheLibraryWriterAfterEveryCall)
{
    const std::vector<PageCase> cases = page_cases();
    for (Ink ink : {Ink::Rgb, Ink::Grey, Ink::Black}) {
        for (const PageCase& c : cases) {
            SCOPED_TRACE(c.name + (ink == Ink::Rgb ? " (colour)" : ink == Ink::Grey ? " (grey)" : " (black)"));
            expect_same_as_libcups(c, ink);
            if (HasFatalFailure())
                return;
        }
    }
}

}  // namespace
}  // namespace pm_test
