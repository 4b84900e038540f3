// The module's row compression, with each set of vector kernels the processor has, against a
// plain pixel-by-pixel encoder of the PWG packets, and its repeated-row check against a plain
// comparison. Rows are read from unaligned addresses and have widths around the 64-pixel
// blocks the kernels work in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pwg_rows.h"

namespace pnk {
namespace {

// Packets of a row of `bytes_per_pixel`-byte pixels, one pixel compared at a time.
std::vector<std::uint8_t> plain_packets(const std::vector<std::uint8_t>& row, std::size_t bytes_per_pixel)
{
    // A run of 2 to 128 equal pixels gives the byte run - 1 and one pixel, and a literal of count
    // pixels gives 257 - count and the pixels. For A A A B C the output is 2, A, then 255, B, C.
    const std::size_t pixels = row.size() / bytes_per_pixel;
    auto same = [&](std::size_t a, std::size_t b) {
        return std::memcmp(&row[a * bytes_per_pixel], &row[b * bytes_per_pixel], bytes_per_pixel) == 0;
    };
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < pixels) {
        if (i + 1 < pixels && same(i, i + 1)) {
            std::size_t run = 2;
            // Runs stop at 128 pixels, the most one count byte can say; a longer run starts a new
            // packet.
            while (run < 128 && i + run < pixels && same(i, i + run))
                ++run;
            out.push_back(static_cast<std::uint8_t>(run - 1));
            out.insert(out.end(), &row[i * bytes_per_pixel], &row[(i + 1) * bytes_per_pixel]);
            i += run;
        } else {
            std::size_t count = 1;
            // A literal ends before any pixel that equals its next, so that pair becomes a run,
            // and it holds at most 128 pixels.
            while (count < 128 && i + count < pixels && !(i + count + 1 < pixels && same(i + count, i + count + 1)))
                ++count;
            // A lone pixel takes 0, like a run of one, since 257 - 1 = 256 does not fit in a byte.
            out.push_back(count == 1 ? 0 : static_cast<std::uint8_t>(257 - count));
            out.insert(out.end(), &row[i * bytes_per_pixel], &row[(i + count) * bytes_per_pixel]);
            i += count;
        }
    }
    return out;
}

// A row of 32-bit words built of runs and single colours, byte 3 random.
std::vector<std::uint8_t> make_words(std::size_t pixels, std::mt19937& random)
{
    // In a run every pixel shares one colour. In a literal, one pixel in three takes a listed
    // colour, so equal neighbours also occur inside literals; listed colours differ in one channel
    // by one.
    const std::uint32_t colours[] = {0xFFFFFF, 0x000000, 0x102030, 0x102031, 0x112030};
    const std::size_t runs[] = {1, 1, 2, 3, 63, 64, 65, 127, 128, 129, 200};
    std::vector<std::uint8_t> words;
    while (words.size() < pixels * 4) {
        const bool run = random() % 2 == 0;
        const std::uint32_t colour = colours[random() % std::size(colours)];
        for (std::size_t n = runs[random() % std::size(runs)]; n > 0 && words.size() < pixels * 4; --n) {
            const std::uint32_t rgb = run ? colour
                : random() % 3 == 0       ? colours[random() % std::size(colours)]
                                          : random();
            const std::uint32_t word = (rgb & 0xFFFFFF) | (random() & 0xFF) << 24;
            for (int b = 0; b < 4; ++b)
                words.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        }
    }
    return words;
}

// Drops byte 3 of each word, giving the 3-byte pixels the plain encoder compares.
std::vector<std::uint8_t> rgb_of(const std::vector<std::uint8_t>& words)
{
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < words.size(); i += 4)
        rgb.insert(rgb.end(), &words[i], &words[i + 3]);
    return rgb;
}

// The row at an odd address, in a buffer with the encoder's slack after it.
struct Unaligned {
    // std::vector storage is aligned for any standard type, so the row at offset 1 is misaligned
    // for every load wider than a byte.
    explicit Unaligned(const std::vector<std::uint8_t>& bytes) : storage(bytes.size() + 1)
    {
        std::memcpy(storage.data() + 1, bytes.data(), bytes.size());
    }
    const std::uint8_t* data() const { return storage.data() + 1; }
    std::vector<std::uint8_t> storage;
};

struct Packed {
    std::vector<std::uint64_t> bits;
    std::vector<std::uint8_t> packets;
};

// The equality bits are computed first and passed to the packer. The output has max_packed_row + 1
// bytes of 0xA5 written from offset 1, and only the used bytes are kept.
Packed pack_rgb(const std::vector<std::uint8_t>& words)
{
    const std::size_t pixels = words.size() / 4;
    const Unaligned row(words);
    Packed p;
    rgb_equal_bits(row.data(), pixels, p.bits);
    // Written to an odd address too.
    std::vector<std::uint8_t> out(max_packed_row(pixels, 3) + 1, 0xA5);
    const std::size_t used = pack_rgb_words(row.data(), pixels, p.bits, out.data() + 1);
    p.packets.assign(out.begin() + 1, out.begin() + 1 + static_cast<std::ptrdiff_t>(used));
    return p;
}

Packed pack_grey(const std::vector<std::uint8_t>& bytes)
{
    const Unaligned row(bytes);
    Packed p;
    byte_equal_bits(row.data(), bytes.size(), p.bits);
    // The grey packets are written from the start of the buffer and cut to the length pack_bytes
    // returns.
    p.packets.assign(max_packed_row(bytes.size(), 1), 0xA5);
    p.packets.resize(pack_bytes(row.data(), bytes.size(), p.bits, p.packets.data()));
    return p;
}

bool same_rgb(const Packed& held, const std::vector<std::uint8_t>& words)
{
    const std::size_t pixels = words.size() / 4;
    const Unaligned row(words);
    std::vector<std::uint64_t> bits;
    rgb_equal_bits(row.data(), pixels, bits);
    // The copy gets kPacketSlack extra zero bytes after the packets, while the packet length is
    // passed on its own.
    std::vector<std::uint8_t> packets = held.packets;
    packets.resize(held.packets.size() + kPacketSlack);
    return same_rgb_row(held.bits, packets.data(), held.packets.size(), bits, row.data(), pixels);
}

bool same_grey(const Packed& held, const std::vector<std::uint8_t>& bytes)
{
    const Unaligned row(bytes);
    std::vector<std::uint64_t> bits;
    byte_equal_bits(row.data(), bytes.size(), bits);
    std::vector<std::uint8_t> packets = held.packets;
    packets.resize(held.packets.size() + kPacketSlack);
    return same_byte_row(held.bits, packets.data(), held.packets.size(), bits, row.data(), bytes.size());
}

class PwgRows : public ::testing::TestWithParam<VectorKernels> {
protected:
    void SetUp() override
    {
        // Skips when use_vector_kernels refuses the set; TearDown asks for Avx2 first and falls
        // back to Portable.
        if (!use_vector_kernels(GetParam()))
            GTEST_SKIP() << "the processor lacks these vector instructions";
    }
    void TearDown() override
    {
        // Back to the best kernels the processor has.
        if (!use_vector_kernels(VectorKernels::Avx2))
            use_vector_kernels(VectorKernels::Portable);
    }
};

// Widths lie on and around multiples of 64, and 4099 is 64 * 64 + 3, so every block position and
// tail length is reached.
const std::size_t kWidths[] = {1, 2, 3, 5, 63, 64, 65, 66, 127, 128, 129, 130, 191, 192, 193, 257, 1000, 4099};

TEST_P(PwgRows, ColourRowsCompressAsPixelByPixel)
{
    std::mt19937 random(41);
    for (std::size_t width : kWidths) {
        for (int n = 0; n < 20; ++n) {
            SCOPED_TRACE("width " + std::to_string(width) + ", row " + std::to_string(n));
            const std::vector<std::uint8_t> words = make_words(width, random);
            ASSERT_EQ(pack_rgb(words).packets, plain_packets(rgb_of(words), 3));
        }
    }
}

TEST_P(PwgRows, GreyRowsCompressAsPixelByPixel)
{
    std::mt19937 random(42);
    for (std::size_t width : kWidths) {
        for (int n = 0; n < 20; ++n) {
            SCOPED_TRACE("width " + std::to_string(width) + ", row " + std::to_string(n));
            std::vector<std::uint8_t> bytes(width);
            std::size_t x = 0;
            while (x < width) {
                // Values are mostly 0 to 2, with one draw in four random, and runs of 1 to 140
                // cross the 128-pixel packet limit.
                const std::uint8_t value = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : random() % 3);
                for (std::size_t run = 1 + random() % 140; run > 0 && x < width; --run)
                    bytes[x++] = value;
            }
            ASSERT_EQ(pack_grey(bytes).packets, plain_packets(bytes, 1));
        }
    }
}

TEST_P(PwgRows, ARowRepeatsOnlyWhenEveryColourByteIsEqual)
{
    std::mt19937 random(43);
    for (std::size_t width : kWidths) {
        SCOPED_TRACE("width " + std::to_string(width));
        const std::vector<std::uint8_t> words = make_words(width, random);
        const Packed held = pack_rgb(words);
        std::vector<std::uint8_t> other = words;
        for (std::size_t i = 3; i < other.size(); i += 4)
            other[i] ^= 0x5A;  // byte 3 does not count
        EXPECT_TRUE(same_rgb(held, other));
        // One byte of one pixel changed, at the start, the end and inside: in a run or a literal.
        for (std::size_t pixel : {std::size_t{0}, width / 2, width - 1}) {
            for (std::size_t channel = 0; channel < 3; ++channel) {
                other = words;
                // Flipping one bit of one channel changes the colour while leaving byte 3 alone.
                other[4 * pixel + channel] ^= 1;
                EXPECT_FALSE(same_rgb(held, other)) << "pixel " << pixel << " channel " << channel;
            }
        }
        std::vector<std::uint8_t> grey(width);
        for (std::size_t x = 0; x < width; ++x)
            grey[x] = words[4 * x] % 3;
        const Packed grey_held = pack_grey(grey);
        EXPECT_TRUE(same_grey(grey_held, grey));
        for (std::size_t pixel : {std::size_t{0}, width / 2, width - 1}) {
            std::vector<std::uint8_t> changed = grey;
            changed[pixel] ^= 4;
            EXPECT_FALSE(same_grey(grey_held, changed)) << "pixel " << pixel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, PwgRows, ::testing::Values(VectorKernels::Portable, VectorKernels::Avx2),
                         [](const ::testing::TestParamInfo<VectorKernels>& info) {
                             // Tests are named by kernel set, Portable or Avx2, in the gtest
                             // output.
                             return std::string(info.param == VectorKernels::Portable ? "Portable" : "Avx2");
                         });

}  // namespace
}  // namespace pnk
