// The image source, band and fetch request records that host image sources share with
// plug-ins, at their 32-bit offsets. Compiled with -m32.
#include <cstddef>

#include "kavel/draw_point.h"
#include "kavel/image_source.h"

#if __SIZEOF_POINTER__ == 4
// These checks compile only when pointers are 4 bytes; in any other build this file contains
// nothing. Both point types must take 12 bytes.
static_assert(sizeof(KT_DCI_Point) == 12 && sizeof(KT_Point) == 12);

static_assert(offsetof(ImageSourceRecord, source_left) == 12);
static_assert(offsetof(ImageSourceRecord, source_first_row) == 16);
static_assert(offsetof(ImageSourceRecord, source_right) == 20);
static_assert(offsetof(ImageSourceRecord, source_last_row) == 24);
// fetch_band and release_band sit 4 bytes apart, between the source bounds at 12 to 24 and
// source_word at 36.
static_assert(offsetof(ImageSourceRecord, fetch_band) == 28);
static_assert(offsetof(ImageSourceRecord, release_band) == 32);
static_assert(offsetof(ImageSourceRecord, source_word) == 36);
static_assert(offsetof(ImageSourceRecord, source_code) == 40);
// source_code at 40 and source_doubles at 48 are 8 bytes apart, and the next checked field,
// foreground_red, is at 120. Offsets between them are not checked here.
static_assert(offsetof(ImageSourceRecord, source_doubles) == 48);
static_assert(offsetof(ImageSourceRecord, foreground_red) == 120);
static_assert(offsetof(ImageSourceRecord, foreground_green) == 124);
static_assert(offsetof(ImageSourceRecord, foreground_blue) == 128);
static_assert(offsetof(ImageSourceRecord, transparency) == 140);
static_assert(offsetof(ImageSourceRecord, source_user) == 148);
static_assert(offsetof(ImageSourceRecord, source_cookie) == 152);
static_assert(offsetof(ImageSourceRecord, band_out) == 160);
// band_out at 160 plus 4 bytes gives the total of 164, so nothing follows band_out.
static_assert(sizeof(ImageSourceRecord) == 164);

static_assert(offsetof(ImageBandRecord, band_rows) == 0);
static_assert(offsetof(ImageBandRecord, band_stride) == 4);
static_assert(offsetof(ImageBandRecord, band_error_a) == 12);
static_assert(offsetof(ImageBandRecord, band_error_b) == 14);
// band_error_a and band_error_b are 2 bytes apart, and the record ends 2 bytes after band_error_b,
// at 16.
static_assert(sizeof(ImageBandRecord) == 16);

static_assert(offsetof(ImageFetchRequest, area_left) == 0);
static_assert(offsetof(ImageFetchRequest, area_first_row) == 4);
static_assert(offsetof(ImageFetchRequest, area_right) == 8);
static_assert(offsetof(ImageFetchRequest, area_last_row) == 12);
static_assert(offsetof(ImageFetchRequest, area2_left) == 16);
// Only the first and last fields of the second area are fixed here: area2_left at 16 and
// area2_last_row at 28.
static_assert(offsetof(ImageFetchRequest, area2_last_row) == 28);
static_assert(offsetof(ImageFetchRequest, request_word) == 32);
static_assert(offsetof(ImageFetchRequest, layout) == 36);
static_assert(offsetof(ImageFetchRequest, reserved_40) == 40);
// request_code and pixel_bits are 2 bytes apart, and background follows 2 bytes after pixel_bits.
static_assert(offsetof(ImageFetchRequest, request_code) == 44);
static_assert(offsetof(ImageFetchRequest, pixel_bits) == 46);
static_assert(offsetof(ImageFetchRequest, background) == 48);
static_assert(offsetof(ImageFetchRequest, transparent) == 52);
static_assert(offsetof(ImageFetchRequest, foreground) == 56);
static_assert(offsetof(ImageFetchRequest, sequence) == 60);
static_assert(offsetof(ImageFetchRequest, colour_table) == 64);
static_assert(offsetof(ImageFetchRequest, reserved_68) == 68);
static_assert(offsetof(ImageFetchRequest, factor) == 72);
static_assert(offsetof(ImageFetchRequest, request_doubles) == 80);
static_assert(offsetof(ImageFetchRequest, reserved_152) == 152);
static_assert(offsetof(ImageFetchRequest, reserved_156) == 156);
static_assert(offsetof(ImageFetchRequest, reserved_164) == 164);
static_assert(offsetof(ImageFetchRequest, clip_points) == 168);
static_assert(offsetof(ImageFetchRequest, clip_word_a) == 172);
static_assert(offsetof(ImageFetchRequest, clip_word_b) == 176);
static_assert(offsetof(ImageFetchRequest, reserved_180) == 180);
static_assert(offsetof(ImageFetchRequest, reserved_188) == 188);
// band_count and band_number are 2 bytes apart and end the record, at 196 bytes.
static_assert(offsetof(ImageFetchRequest, band_count) == 192);
static_assert(offsetof(ImageFetchRequest, band_number) == 194);
static_assert(sizeof(ImageFetchRequest) == 196);
#endif
