// PWG Raster row compression from 32-bit band words. The packets of a row follow from one bit
// per pixel, "this pixel equals the next one": a run starts at a set bit and lasts while the
// bits stay set, a literal starts at a clear bit and lasts until the next set bit (at most 128
// pixels either way). The bits are made for 64 pixels at a time with vector comparisons, and
// packet lengths are found by counting bits, so no pixel is compared more than once.
#include "pwg_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define PNK_X86_KERNELS 1
#else
#define PNK_X86_KERNELS 0
#endif

static_assert(std::endian::native == std::endian::little, "band words are read as little-endian integers");

namespace pnk {

namespace {

constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;
constexpr std::size_t kMostPerPacket = 128;

inline std::uint32_t load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store32(std::uint8_t* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

inline bool rgb_equal(const std::uint8_t* a, const std::uint8_t* b)
{
    return ((load32(a) ^ load32(b)) & kRgbMask) == 0;
}

// Bits of "pixel j equals pixel j + 1" for j in [base, base + 64), the last pixel of the row
// never set. Every pixel j + 1 < pixels is compared.
template <class Equal>
std::uint64_t scalar_bits(std::size_t base, std::size_t pixels, Equal equal)
{
    std::uint64_t bits = 0;
    const std::size_t end = std::min(base + 64, pixels == 0 ? 0 : pixels - 1);
    for (std::size_t j = base; j < end; ++j)
        bits |= std::uint64_t{equal(j)} << (j - base);
    return bits;
}

void rgb_equal_bits_portable(const std::uint8_t* words, std::size_t pixels, std::vector<std::uint64_t>& bits)
{
    const std::size_t blocks = (pixels + 63) / 64;
    bits.resize(blocks + 2);
    auto equal = [words](std::size_t j) { return rgb_equal(words + 4 * j, words + 4 * j + 4); };
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t base = 64 * b;
#if PNK_X86_KERNELS
        if (base + 64 < pixels) {
            const __m128i mask = _mm_set1_epi32(static_cast<int>(kRgbMask));
            const __m128i zero = _mm_setzero_si128();
            std::uint64_t m = 0;
            const std::uint8_t* p = words + 4 * base;
            for (unsigned q = 0; q < 16; ++q, p += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
                const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(a, n), mask), zero);
                m |= std::uint64_t(unsigned(_mm_movemask_ps(_mm_castsi128_ps(same)))) << (4 * q);
            }
            bits[b] = m;
            continue;
        }
#endif
        bits[b] = scalar_bits(base, pixels, equal);
    }
    bits[blocks] = bits[blocks + 1] = 0;
}

void byte_equal_bits_sse(const std::uint8_t* bytes, std::size_t pixels, std::vector<std::uint64_t>& bits)
{
    const std::size_t blocks = (pixels + 63) / 64;
    bits.resize(blocks + 2);
    auto equal = [bytes](std::size_t j) { return bytes[j] == bytes[j + 1]; };
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t base = 64 * b;
#if PNK_X86_KERNELS
        if (base + 64 < pixels) {
            std::uint64_t m = 0;
            const std::uint8_t* p = bytes + base;
            for (unsigned q = 0; q < 4; ++q, p += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
                m |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, n)))) << (16 * q);
            }
            bits[b] = m;
            continue;
        }
#endif
        bits[b] = scalar_bits(base, pixels, equal);
    }
    bits[blocks] = bits[blocks + 1] = 0;
}

// The 64 bits from bit i on (past the row's bits: zero).
inline std::uint64_t bits_from(const std::uint64_t* bits, std::size_t i)
{
    const std::size_t word = i / 64;
    const unsigned shift = i % 64;
    const std::uint64_t low = bits[word] >> shift;
    return shift == 0 ? low : low | bits[word + 1] << (64 - shift);
}

// Consecutive set bits from bit i on, at most `most` (at most 127).
__attribute__((always_inline)) inline std::size_t ones_from(const std::uint64_t* bits, std::size_t i, std::size_t most)
{
    const std::uint64_t first = ~bits_from(bits, i);
    std::size_t count = first != 0 ? static_cast<std::size_t>(std::countr_zero(first)) : 64;
    if (count == 64 && most > 64) {
        const std::uint64_t second = ~bits_from(bits, i + 64);
        count += second != 0 ? static_cast<std::size_t>(std::countr_zero(second)) : 64;
    }
    return std::min(count, most);
}

// Consecutive clear bits from bit i on, at most `most` (at most 127).
__attribute__((always_inline)) inline std::size_t zeros_from(const std::uint64_t* bits, std::size_t i, std::size_t most)
{
    const std::uint64_t first = bits_from(bits, i);
    std::size_t count = first != 0 ? static_cast<std::size_t>(std::countr_zero(first)) : 64;
    if (count == 64 && most > 64) {
        const std::uint64_t second = bits_from(bits, i + 64);
        count += second != 0 ? static_cast<std::size_t>(std::countr_zero(second)) : 64;
    }
    return std::min(count, most);
}

// Walks the equality bits of a row and writes its packets; `put_run(out, i)` writes pixel i,
// `put_literal(out, i, count)` pixels i .. i + count - 1, each answering the new end.
template <class PutRun, class PutLiteral>
std::size_t pack(const std::uint64_t* bits, std::size_t pixels, std::uint8_t* out, PutRun put_run,
                 PutLiteral put_literal)
{
    std::uint8_t* o = out;
    std::size_t i = 0;
    while (i < pixels) {
        if ((bits[i / 64] >> (i % 64)) & 1) {
            const std::size_t run = 1 + ones_from(bits, i, kMostPerPacket - 1);
            *o++ = static_cast<std::uint8_t>(run - 1);
            o = put_run(o, i);
            i += run;
        } else {
            const std::size_t count = 1 + zeros_from(bits, i + 1, std::min(kMostPerPacket - 1, pixels - i - 1));
            *o++ = count == 1 ? std::uint8_t{0} : static_cast<std::uint8_t>(257 - count);
            o = put_literal(o, i, count);
            i += count;
        }
    }
    return static_cast<std::size_t>(o - out);
}

#if PNK_X86_KERNELS
// The same with 256-bit vectors, for processors that have them.
// All ones for each of the eight pixels at p equal to the next: the difference shifted up a byte
// (which drops the unused byte) is zero.
__attribute__((target("avx2"), always_inline)) inline __m256i same8_avx2(const std::uint8_t* p)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4));
    return _mm256_cmpeq_epi32(_mm256_slli_epi32(_mm256_xor_si256(a, n), 8), _mm256_setzero_si256());
}

__attribute__((target("avx2"))) void rgb_equal_bits_avx2(const std::uint8_t* words, std::size_t pixels,
                                                         std::vector<std::uint64_t>& bits)
{
    const std::size_t blocks = (pixels + 63) / 64;
    bits.resize(blocks + 2);
    auto equal = [words](std::size_t j) { return rgb_equal(words + 4 * j, words + 4 * j + 4); };
    // The packing steps below leave the dwords of 32 pixels in the order 0, 2, 4, 6, 1, 3, 5, 7
    // (four pixels each); this puts them back.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t base = 64 * b;
        if (base + 64 < pixels) {
            std::uint64_t m = 0;
            const std::uint8_t* p = words + 4 * base;
            for (unsigned half = 0; half < 2; ++half, p += 128) {
                const __m256i low = _mm256_packs_epi32(same8_avx2(p), same8_avx2(p + 32));
                const __m256i high = _mm256_packs_epi32(same8_avx2(p + 64), same8_avx2(p + 96));
                const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(low, high), order);
                m |= std::uint64_t(unsigned(_mm256_movemask_epi8(bytes))) << (32 * half);
            }
            bits[b] = m;
            continue;
        }
        bits[b] = scalar_bits(base, pixels, equal);
    }
    bits[blocks] = bits[blocks + 1] = 0;
}

// Eight words to 24 bytes: each 128-bit half packs its four pixels into its low 12 bytes, and
// the halves are stored 12 bytes apart (each store writes 4 bytes more, which the next store or
// the slack takes).
__attribute__((target("avx2"))) std::uint8_t* put_words_avx2(std::uint8_t* o, const std::uint8_t* w, std::size_t count)
{
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8, o += 24) {
        const __m256i packed =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 4 * k)), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm256_extracti128_si256(packed, 1));
    }
    for (; k < count; ++k, o += 3)
        store32(o, load32(w + 4 * k));
    return o;
}
#endif

// Each pixel is stored as its whole word three bytes on from the last: the fourth byte is
// overwritten by the next pixel (or lies in the slack).
std::uint8_t* put_words_portable(std::uint8_t* o, const std::uint8_t* w, std::size_t count)
{
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        store32(o, load32(w + 4 * k));
        store32(o + 3, load32(w + 4 * k + 4));
        store32(o + 6, load32(w + 4 * k + 8));
        store32(o + 9, load32(w + 4 * k + 12));
        o += 12;
    }
    for (; k < count; ++k, o += 3)
        store32(o, load32(w + 4 * k));
    return o;
}

// The colour kernels in use: the widest vectors the processor has, chosen once.
struct RgbKernels {
    void (*equal_bits)(const std::uint8_t*, std::size_t, std::vector<std::uint64_t>&);
    std::uint8_t* (*put_words)(std::uint8_t*, const std::uint8_t*, std::size_t);
};

constexpr RgbKernels kPortableKernels{rgb_equal_bits_portable, put_words_portable};
#if PNK_X86_KERNELS
constexpr RgbKernels kAvx2Kernels{rgb_equal_bits_avx2, put_words_avx2};
#endif

bool avx2_available()
{
#if PNK_X86_KERNELS
    // May run while the module is being loaded, before the processor features are read.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

RgbKernels g_kernels = [] {
#if PNK_X86_KERNELS
    if (avx2_available())
        return kAvx2Kernels;
#endif
    return kPortableKernels;
}();

// Walks packets against a row: `run_matches(x, count, packet)` and `literal_matches(x, count,
// packet)` check pixels x .. x + count - 1; a packet that overruns the row or the packet bytes
// does not match.
template <std::size_t kBytes, class RunMatches, class LiteralMatches>
bool packets_match(const std::uint8_t* packets, std::size_t packet_bytes, std::size_t pixels, RunMatches run_matches,
                   LiteralMatches literal_matches)
{
    const std::uint8_t* p = packets;
    const std::uint8_t* const end = packets + packet_bytes;
    std::size_t x = 0;
    while (p < end) {
        const unsigned control = *p++;
        if (control == 128)
            return false;
        const bool run = control < 128;
        const std::size_t count = run ? control + 1 : 257 - control;
        const std::size_t data = run ? kBytes : kBytes * count;
        if (count > pixels - x || data > static_cast<std::size_t>(end - p))
            return false;
        if (!(run ? run_matches(x, count, p) : literal_matches(x, count, p)))
            return false;
        p += data;
        x += count;
    }
    return x == pixels;
}

}  // namespace

std::size_t max_packed_row(std::size_t pixels, int bytes_per_pixel)
{
    // A lone pixel takes a control byte of its own; nothing takes more.
    return pixels * (1 + static_cast<std::size_t>(bytes_per_pixel)) + kPacketSlack;
}

void rgb_equal_bits(const std::uint8_t* words, std::size_t pixels, std::vector<std::uint64_t>& bits)
{
    g_kernels.equal_bits(words, pixels, bits);
}

void byte_equal_bits(const std::uint8_t* bytes, std::size_t pixels, std::vector<std::uint64_t>& bits)
{
    byte_equal_bits_sse(bytes, pixels, bits);
}

std::size_t pack_rgb_words(const std::uint8_t* words, std::size_t pixels, const std::vector<std::uint64_t>& bits,
                           std::uint8_t* out)
{
    auto put_run = [words](std::uint8_t* o, std::size_t i) {
        store32(o, load32(words + 4 * i));
        return o + 3;
    };
    auto put_words = g_kernels.put_words;
    auto put_literal = [words, put_words](std::uint8_t* o, std::size_t i, std::size_t count) {
        return put_words(o, words + 4 * i, count);
    };
    return pack(bits.data(), pixels, out, put_run, put_literal);
}

std::size_t pack_bytes(const std::uint8_t* bytes, std::size_t pixels, const std::vector<std::uint64_t>& bits,
                       std::uint8_t* out)
{
    auto put_run = [bytes](std::uint8_t* o, std::size_t i) {
        *o = bytes[i];
        return o + 1;
    };
    auto put_literal = [bytes](std::uint8_t* o, std::size_t i, std::size_t count) {
        std::memcpy(o, bytes + i, count);
        return o + count;
    };
    return pack(bits.data(), pixels, out, put_run, put_literal);
}

bool same_rgb_row(const std::vector<std::uint64_t>& held_bits, const std::uint8_t* packets, std::size_t packet_bytes,
                  const std::vector<std::uint64_t>& bits, const std::uint8_t* words, std::size_t pixels)
{
    if (held_bits != bits)
        return false;
    // With the same bits, a run's pixels equal its first one in both rows.
    auto run_matches = [words](std::size_t x, std::size_t, const std::uint8_t* p) {
        return ((load32(words + 4 * x) ^ load32(p)) & kRgbMask) == 0;
    };
    // The packet's pixels are read four bytes at a time: the last read takes one byte past the
    // packet, which the slack covers, and the mask drops it.
    auto literal_matches = [words](std::size_t x, std::size_t count, const std::uint8_t* p) {
        std::uint32_t differ = 0;
        for (std::size_t k = 0; k < count; ++k)
            differ |= load32(words + 4 * (x + k)) ^ load32(p + 3 * k);
        return (differ & kRgbMask) == 0;
    };
    return packets_match<3>(packets, packet_bytes, pixels, run_matches, literal_matches);
}

bool same_byte_row(const std::vector<std::uint64_t>& held_bits, const std::uint8_t* packets, std::size_t packet_bytes,
                   const std::vector<std::uint64_t>& bits, const std::uint8_t* bytes, std::size_t pixels)
{
    if (held_bits != bits)
        return false;
    auto run_matches = [bytes](std::size_t x, std::size_t, const std::uint8_t* p) { return bytes[x] == *p; };
    auto literal_matches = [bytes](std::size_t x, std::size_t count, const std::uint8_t* p) {
        return std::memcmp(bytes + x, p, count) == 0;
    };
    return packets_match<1>(packets, packet_bytes, pixels, run_matches, literal_matches);
}

bool use_vector_kernels(VectorKernels kernels)
{
    switch (kernels) {
    case VectorKernels::Portable: g_kernels = kPortableKernels; return true;
    case VectorKernels::Avx2:
#if PNK_X86_KERNELS
        if (!avx2_available())
            return false;
        g_kernels = kAvx2Kernels;
        return true;
#else
        return false;
#endif
    }
    return false;
}

void grey_row(const std::uint8_t* words, std::size_t pixels, bool ink, std::uint8_t* out)
{
    const std::uint8_t flip = ink ? 255 : 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = words + 4 * i;
        const unsigned grey = (30u * p[0] + 59u * p[1] + 11u * p[2]) / 100u;
        out[i] = static_cast<std::uint8_t>(grey ^ flip);
    }
}

}  // namespace pnk
