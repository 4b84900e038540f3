// The page raster: making its image, writing index rows, and turning its rows into the 32-bit
// words of the page output.
#include "device/raster_buffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The output words are composed as integers whose low byte is the first byte in memory.
static_assert(std::endian::native == std::endian::little, "raster words are laid out for a little-endian machine");

namespace {

constexpr std::uint32_t k_white_word = 0x00FFFFFFu;
constexpr std::uint32_t k_black_word = 0x00000000u;

// Eight output words for each value of a byte of 1-bit pixels, leftmost pixel in the most
// significant bit; set = black.
constexpr auto k_bit_words = [] {
    std::array<std::array<std::uint32_t, 8>, 256> table{};
    for (unsigned value = 0; value < 256; ++value)
        for (unsigned bit = 0; bit < 8; ++bit)
            table[value][bit] = (value & (0x80u >> bit)) ? k_black_word : k_white_word;
    return table;
}();

// How many pixels of the row just read may be taken from the buffer: no more than the
// reader's row and the bytes the buffer really holds.
std::int32_t pixels_in_buffer(const Ivra::RowReader& reader, const Ivra::DataBuffer& buffer, int source_bits)
{
    const std::int64_t by_bytes = std::int64_t{buffer.size()} * 8 / source_bits;
    return static_cast<std::int32_t>(std::min<std::int64_t>(reader.rowLength(), by_bytes));
}

// The black/white exchange of the low 24 bits without a branch, so that whole rows vectorise:
// 0 and 0xFFFFFF are the only values whose exchange flips all 24 bits.
inline std::uint32_t exchanged_rgb(std::uint32_t pixel) noexcept
{
    const std::uint32_t rgb = pixel & 0x00FFFFFFu;
    const std::uint32_t flip = (rgb == 0 || rgb == 0x00FFFFFFu) ? 0x00FFFFFFu : 0u;
    return rgb ^ flip;
}

void convert_rgb_row(const std::uint8_t* source, std::int32_t count, bool grey, std::uint32_t* out)
{
    if (!grey) {
        std::int32_t i = 0;
#if defined(__SSE2__)
        // Four pixels at a time: the low 24 bits, flipped where they are all clear or all set.
        const __m128i rgb_mask = _mm_set1_epi32(0x00FFFFFF);
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= count; i += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + std::size_t(i) * 4));
            const __m128i rgb = _mm_and_si128(pixels, rgb_mask);
            const __m128i extreme = _mm_or_si128(_mm_cmpeq_epi32(rgb, zero), _mm_cmpeq_epi32(rgb, rgb_mask));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(rgb, _mm_and_si128(extreme, rgb_mask)));
        }
#endif
        for (; i < count; ++i) {
            std::uint32_t pixel;
            std::memcpy(&pixel, source + std::size_t(i) * 4, 4);
            out[i] = exchanged_rgb(pixel);
        }
        return;
    }
    // The grey value of a pixel whose three bytes are equal is that byte again, so the
    // formula applies to every pixel alike.
    std::int32_t i = 0;
#if defined(__SSE2__)
    {
        const __m128i rgb_mask = _mm_set1_epi32(0x00FFFFFF);
        const __m128i zero = _mm_setzero_si128();
        const __m128i weights = _mm_setr_epi16(30, 59, 11, 0, 30, 59, 11, 0);
        const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(41944));
        for (; i + 4 <= count; i += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + std::size_t(i) * 4));
            const __m128i masked = _mm_and_si128(pixels, rgb_mask);
            const __m128i extreme = _mm_or_si128(_mm_cmpeq_epi32(masked, zero), _mm_cmpeq_epi32(masked, rgb_mask));
            const __m128i rgb = _mm_xor_si128(masked, _mm_and_si128(extreme, rgb_mask));
            // 30 R + 59 G and 11 B of each pixel as two 32-bit sums, added into the first.
            __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(rgb, zero), weights);
            __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(rgb, zero), weights);
            low = _mm_add_epi32(low, _mm_srli_epi64(low, 32));
            high = _mm_add_epi32(high, _mm_srli_epi64(high, 32));
            const __m128i weighted = _mm_castps_si128(
                _mm_shuffle_ps(_mm_castsi128_ps(low), _mm_castsi128_ps(high), _MM_SHUFFLE(2, 0, 2, 0)));
            // weighted / 100 as below, in 16-bit lanes.
            const __m128i grey16 = _mm_srli_epi16(_mm_mulhi_epu16(_mm_packs_epi32(weighted, weighted), reciprocal), 6);
            const __m128i g = _mm_unpacklo_epi16(grey16, zero);
            const __m128i words = _mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_slli_epi32(g, 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), words);
        }
    }
#endif
    for (; i < count; ++i) {
        std::uint32_t pixel;
        std::memcpy(&pixel, source + std::size_t(i) * 4, 4);
        const std::uint32_t rgb = exchanged_rgb(pixel);
        // weighted <= 25500 fits 16 bits; weighted / 100 as a 16-bit high multiplication and a
        // shift, exact over that range, which vectorises well.
        const auto weighted =
            static_cast<std::uint16_t>(30 * (rgb & 0xFF) + 59 * ((rgb >> 8) & 0xFF) + 11 * (rgb >> 16));
        const auto high = static_cast<std::uint16_t>((std::uint32_t{weighted} * 41944u) >> 16);
        const std::uint32_t g = high >> 6u;
        out[i] = g * 0x010101u;
    }
}

void convert_index_row(const std::uint8_t* source, std::int32_t count, std::uint32_t* out)
{
    std::array<std::uint32_t, 256> words;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::int32_t* e = g_page_color_table[i];
        words[i] =
            (std::uint32_t(e[0]) & 0xFF) | (std::uint32_t(e[1]) & 0xFF) << 8 | (std::uint32_t(e[2]) & 0xFF) << 16;
    }
    for (std::int32_t i = 0; i < count; ++i)
        out[i] = words[source[i]];
}

void convert_bit_row(const std::uint8_t* source, std::int32_t count, std::uint32_t* out)
{
    const std::int32_t whole_bytes = count / 8;
    for (std::int32_t b = 0; b < whole_bytes; ++b)
        std::memcpy(out + std::size_t(b) * 8, k_bit_words[source[b]].data(), 8 * sizeof(std::uint32_t));
    const std::int32_t rest = count % 8;
    if (rest > 0)
        std::memcpy(out + std::size_t(whole_bytes) * 8, k_bit_words[source[whole_bytes]].data(),
                    std::size_t(rest) * sizeof(std::uint32_t));
}

}  // namespace

Raster_Buffer::~Raster_Buffer()
{
    release();
}

void Raster_Buffer::release() noexcept
{
    delete m_context;
    m_context = nullptr;
    delete m_image;
    m_image = nullptr;
    delete m_data_model;
    m_data_model = nullptr;
}

void Raster_Buffer::create_indexed_image(std::int32_t width, std::int32_t height,
                                         const Ivra::RgbColor* palette) noexcept
{
    release();
    m_data_model = new (std::nothrow) Ivra::RgbPaletteModel(256, palette);
    make_image_from_model(width, height);
}

void Raster_Buffer::create_image(std::int32_t width, std::int32_t height, std::int32_t pixel_kind,
                                 std::int32_t data_type) noexcept
{
    release();
    using namespace Ivra::DataModelAttributes;
    const auto type = static_cast<DataType>(data_type);
    switch (pixel_kind) {
    case pixel_kind_1bit: m_data_model = new (std::nothrow) Ivra::DataModel(type, Bits1, 1); break;
    case pixel_kind_8bit: m_data_model = new (std::nothrow) Ivra::DataModel(type, Bits8, 8); break;
    case pixel_kind_32bit: m_data_model = new (std::nothrow) Ivra::DataModel(type, Bits32, 32); break;
    default:
        // No such pixel kind: the buffer stays empty and the caller finds no image.
        break;
    }
    make_image_from_model(width, height);
}

void Raster_Buffer::make_image_from_model(std::int32_t width, std::int32_t height) noexcept
{
    m_width = width;
    m_height = height;
    if (!m_data_model)
        return;
    try {
        Ivra::ImagePixel zero(m_data_model->pixelType());
        zero.setToZero();
        m_image = new (std::nothrow) Ivra::Image(Ivra::Size{m_width, m_height}, m_data_model, zero, tile_size);
        if (m_image) {
            m_image->setClearValue(zero);
            m_image->clear();
        }
    } catch (const std::bad_alloc&) {
        // The image keeps a copy of the model; when even that cannot be had there is no image.
        delete m_image;
        m_image = nullptr;
    }
    delete m_data_model;
    m_data_model = nullptr;
    if (m_image)
        m_context = m_image->createContext(Ivra::Image::Access(1), 4);
}

void Raster_Buffer::put_row8(std::int32_t x, std::int32_t y, std::int32_t count, const std::uint8_t* values)
{
    // One packed 8-bit run is the same as count single writes; the imaging library drops the
    // part that lies outside the image.
    if (!m_context || !values || count <= 0)
        return;
    m_context->putRow(y, x, count, values);
}

bool ConvertRowToRgb32(Ivra::RowReader& reader, Ivra::DataBuffer& buffer, std::int32_t bits_per_pixel, bool grey,
                       std::int32_t count, std::uint32_t* out)
{
    int source_bits = 0;
    switch (bits_per_pixel) {
    case 24: source_bits = 32; break;
    case 8: source_bits = 8; break;
    case 1: source_bits = 1; break;
    default: return false;
    }
    if (reader.rowsLeft() <= 0 || !reader.readRow(buffer))
        return false;
    if (count <= 0 || !out)
        return true;

    const std::int32_t converted = std::min(count, pixels_in_buffer(reader, buffer, source_bits));
    const std::uint8_t* source = buffer.data();
    switch (bits_per_pixel) {
    case 24: convert_rgb_row(source, converted, grey, out); break;
    case 8: convert_index_row(source, converted, out); break;
    default: convert_bit_row(source, converted, out); break;
    }
    // Asked for more than the raster row holds: the rest of the band is blank paper.
    std::fill(out + std::max(converted, 0), out + count, k_white_word);
    return true;
}
