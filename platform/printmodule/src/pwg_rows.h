// PWG Raster row compression straight from the driver's 32-bit band words, and the check of
// a new row against the compressed row held back before it.
//
// A compressed row is a sequence of packets: a control byte 0..127 followed by one pixel that
// repeats (control + 1) times, or a control byte 129..255 followed by (257 - control) pixels as
// they are (a lone pixel has control 0). Runs and literals hold at most 128 pixels. The packets
// are exactly those libcups' writer makes for the same row.
//
// Pixels come as 32-bit words in memory order red, green, blue, unused (any alignment); colour
// rows keep the three bytes, grey rows are first turned into one byte a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pnk {

// Bytes a compressed row of `pixels` pixels of `bytes_per_pixel` bytes may take at most,
// without the line-repeat byte, with room for the encoder's wide stores.
std::size_t max_packed_row(std::size_t pixels, int bytes_per_pixel);
// Bytes the encoders and the comparison may read or write past the end of the packets.
inline constexpr std::size_t kPacketSlack = 16;

// Equality bits of a row: bit j of word j / 64 is set when pixel j equals pixel j + 1 (never
// for the last pixel); (pixels + 63) / 64 words and a zero word after them. Colour rows of
// 32-bit words (byte 3 ignored), grey rows of one byte a pixel.
void rgb_equal_bits(const std::uint8_t* words, std::size_t pixels, std::vector<std::uint64_t>& bits);
void byte_equal_bits(const std::uint8_t* bytes, std::size_t pixels, std::vector<std::uint64_t>& bits);

// Compresses a row with its equality bits into `out`, which has room for
// max_packed_row(pixels, 3 or 1); answers the bytes written.
std::size_t pack_rgb_words(const std::uint8_t* words, std::size_t pixels, const std::vector<std::uint64_t>& bits,
                           std::uint8_t* out);
std::size_t pack_bytes(const std::uint8_t* bytes, std::size_t pixels, const std::vector<std::uint64_t>& bits,
                       std::uint8_t* out);

// Whether a new row (its pixels and equality bits) equals a compressed row (its packets,
// readable kPacketSlack bytes past their end, and the equality bits it was compressed with).
// Rows with the same bits have the same packets' lengths, so only a run's first pixel and the
// literal pixels are compared. Packets that do not cover exactly `pixels` pixels never match.
bool same_rgb_row(const std::vector<std::uint64_t>& held_bits, const std::uint8_t* packets, std::size_t packet_bytes,
                  const std::vector<std::uint64_t>& bits, const std::uint8_t* words, std::size_t pixels);
bool same_byte_row(const std::vector<std::uint64_t>& held_bits, const std::uint8_t* packets, std::size_t packet_bytes,
                   const std::vector<std::uint64_t>& bits, const std::uint8_t* bytes, std::size_t pixels);

// The colour kernels: the widest vectors the processor has are chosen when the module is
// loaded; tests choose each in turn. Answers false (changing nothing) for kernels the
// processor lacks. Portable: 128-bit vectors where the compiler has them, else plain code.
enum class VectorKernels { Portable, Avx2 };
bool use_vector_kernels(VectorKernels kernels);

// Grey value (30 R + 59 G + 11 B) / 100 of each word, or the ink amount 255 minus it.
void grey_row(const std::uint8_t* words, std::size_t pixels, bool ink, std::uint8_t* out);

}  // namespace pnk
