#include "job.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace pnk {

namespace {

// Grey value of a pixel with the weights the driver itself uses for grey output, so that a
// pixel whose three bytes are equal keeps its value.
std::uint8_t luma(const std::uint8_t* rgb) {
  return static_cast<std::uint8_t>((30 * rgb[0] + 59 * rgb[1] + 11 * rgb[2]) / 100);
}

// Formats one 64-byte text field of the page header; the values are range-checked before, so
// nothing is cut in practice, and vsnprintf never writes past the field.
__attribute__((format(printf, 2, 3))) void set_field(char (&field)[64], const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(field, sizeof field, pattern, args);
  va_end(args);
}

unsigned points(std::int32_t dots, std::int32_t dpi) {
  return static_cast<unsigned>(std::lround(static_cast<double>(dots) * 72.0 / dpi));
}

Refusal stream_failure(const char* what) {
  return Refusal{kPrintModuleUnknownError, std::string("the raster stream refused the ") + what};
}

}  // namespace

Job::Job(std::int32_t handle, const JobSetupRecord& setup, const QualityRecord& quality,
         OutputWriteCallbackProc callback)
    : handle_(handle), setup_(setup), quality_(quality), callback_(callback) {
  raster_ = cupsRasterOpenIO(&Job::collect, this, CUPS_RASTER_WRITE_PWG);
  if (raster_ == nullptr) throw std::bad_alloc();
}

Job::~Job() {
  if (raster_ != nullptr) cupsRasterClose(raster_);
}

ssize_t Job::collect(void* context, unsigned char* data, size_t length) {
  auto* job = static_cast<Job*>(context);
  try {
    job->pending_.insert(job->pending_.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<ssize_t>(length);
}

void Job::fill_header(const ColorRecord& color) {
  cups_page_header2_t& h = header_;
  h = {};
  const std::int32_t x_dpi = setup_.mode_col4;
  const std::int32_t y_dpi = setup_.mode_col5;
  h.HWResolution[0] = static_cast<unsigned>(x_dpi);
  h.HWResolution[1] = static_cast<unsigned>(y_dpi);
  h.PageSize[0] = points(setup_.paper_width, x_dpi);
  h.PageSize[1] = points(setup_.paper_height, y_dpi);
  h.NumCopies = 1;
  h.cupsWidth = static_cast<unsigned>(setup_.image_width);
  h.cupsHeight = static_cast<unsigned>(setup_.image_height);
  h.cupsBitsPerColor = 8;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  color_ = *page_color_for(color.color_value);
  switch (color_) {
    case PageColor::Rgb:
      h.cupsColorSpace = CUPS_CSPACE_SRGB;
      h.cupsNumColors = 3;
      break;
    case PageColor::Gray:
      h.cupsColorSpace = CUPS_CSPACE_SW;
      h.cupsNumColors = 1;
      break;
    case PageColor::Black:
      h.cupsColorSpace = CUPS_CSPACE_K;
      h.cupsNumColors = 1;
      break;
  }
  h.cupsBitsPerPixel = 8 * h.cupsNumColors;
  h.cupsBytesPerLine = h.cupsWidth * h.cupsNumColors;
  h.cupsInteger[0] = 0;  // total page count: not known in advance
  h.cupsInteger[1] = 1;  // cross-feed transform: none
  h.cupsInteger[2] = 1;  // feed transform: none

  // The job's print settings, as "key=value" words in the text fields that PWG Raster keeps.
  set_field(h.MediaType, "media=0x%x paper=%d kind=%d",
                static_cast<unsigned>(setup_.media_code), setup_.paper_id, setup_.page_kind);
  set_field(h.OutputType, "c1=%d c2=%d c3=%d c4=%d c5=%d c6=%d c7=%d c8=0x%x c9=%d",
                setup_.mode_col1, setup_.mode_col2, setup_.mode_col3, setup_.mode_col4, setup_.mode_col5,
                setup_.mode_col6, setup_.mode_col7, static_cast<unsigned>(setup_.mode_flags), setup_.mode_col9);
  set_field(h.MediaColor, "dens=%d feed=%d dry=%u thick=%u suct=%u gap=%u tens=%u",
                quality_.density_factor, static_cast<std::int16_t>(quality_.feed_offset), quality_.pass_delay,
                quality_.paper_thickness, quality_.suction_percent, quality_.platen_gap, quality_.back_tension);
  set_field(h.cupsRenderingIntent, "color=%d gamma=%d mono-gamma=%d",
                color.color_value, color.gamma_value,
                color.mono_gamma != nullptr ? color.mono_gamma->mono_gamma_value : 0);
  set_field(h.cupsPageSizeName, "custom_zanto-paper-%d_%.2fx%.2fmm",
                setup_.paper_id, setup_.paper_width * 25.4 / x_dpi, setup_.paper_height * 25.4 / y_dpi);
}

CheckResult Job::start_page(const ColorRecord& color) {
  fill_header(color);
  row_.assign(header_.cupsBytesPerLine, 0);
  held_.clear();
  held_count_ = 0;
  rows_written_ = 0;
  rows_clipped_ = 0;
  rows_from_bands_ = 0;
  band_ = BandExpectation{0, -1};
  if (!cupsRasterWriteHeader2(raster_, &header_)) return stream_failure("page header");
  state_ = JobState::PageOpen;
  return std::nullopt;
}

void Job::convert_row(const std::uint8_t* pixels, std::int32_t width) {
  const std::int32_t page_width = static_cast<std::int32_t>(header_.cupsWidth);
  const std::int32_t used = std::min(width, page_width);
  std::uint8_t* out = row_.data();
  switch (color_) {
    case PageColor::Rgb:
      for (std::int32_t x = 0; x < used; ++x) std::memcpy(out + 3 * x, pixels + 4 * x, 3);
      std::fill(out + 3 * used, out + 3 * page_width, std::uint8_t{255});
      break;
    case PageColor::Gray:
      for (std::int32_t x = 0; x < used; ++x) out[x] = luma(pixels + 4 * x);
      std::fill(out + used, out + page_width, std::uint8_t{255});
      break;
    case PageColor::Black:
      for (std::int32_t x = 0; x < used; ++x) out[x] = static_cast<std::uint8_t>(255 - luma(pixels + 4 * x));
      std::fill(out + used, out + page_width, std::uint8_t{0});
      break;
  }
}

// PWG Raster row compression: a packet is a control byte and pixels; 0..127 repeat the next
// pixel that many times plus one, 129..255 are followed by 257 minus that many pixels as they
// are. Runs and literals are at most 128 pixels. Pixels compare as whole values of kBytes
// bytes, so a line costs a pass over its bytes rather than a library call per pixel.
template <std::size_t kBytes>
void encode_pixels(const std::uint8_t* row, std::size_t pixels, std::vector<std::uint8_t>& out) {
  auto same = [row](std::size_t a, std::size_t b) { return std::memcmp(row + a * kBytes, row + b * kBytes, kBytes) == 0; };
  std::size_t i = 0;
  while (i < pixels) {
    if (i + 1 < pixels && same(i, i + 1)) {
      // A whole run of the longest length is one comparison of the bytes with themselves one
      // pixel on (blank paper is mostly such runs); otherwise pixel by pixel.
      const std::size_t most = std::min<std::size_t>(128, pixels - i);
      std::size_t run = 2;
      if (std::memcmp(row + (i + 1) * kBytes, row + i * kBytes, (most - 1) * kBytes) == 0) {
        run = most;
      }
      while (run < most && same(i, i + run)) ++run;
      out.push_back(static_cast<std::uint8_t>(run - 1));
      out.insert(out.end(), row + i * kBytes, row + (i + 1) * kBytes);
      i += run;
      continue;
    }
    // Literal pixels up to the next pair of equal pixels.
    std::size_t count = 1;
    while (count < 128 && i + count < pixels && !(i + count + 1 < pixels && same(i + count, i + count + 1))) ++count;
    out.push_back(count == 1 ? std::uint8_t{0} : static_cast<std::uint8_t>(257 - count));
    out.insert(out.end(), row + i * kBytes, row + (i + count) * kBytes);
    i += count;
  }
}

void Job::encode_held_row() {
  pending_.push_back(static_cast<std::uint8_t>(held_count_ - 1));
  if (header_.cupsNumColors == 3) {
    encode_pixels<3>(held_.data(), header_.cupsWidth, pending_);
  } else {
    encode_pixels<1>(held_.data(), header_.cupsWidth, pending_);
  }
  held_count_ = 0;
}

// Rows are compressed here rather than through the library's row writer, which compares
// pixels one call at a time; the page header and sync word still come from the library.
CheckResult Job::write_row() {
  try {
    if (held_count_ > 0 && held_count_ < 256 && held_ == row_) {
      ++held_count_;
    } else {
      if (held_count_ > 0) encode_held_row();
      held_ = row_;
      held_count_ = 1;
    }
    ++rows_written_;
    // The last row of the page is never held back.
    if (rows_written_ >= static_cast<std::int32_t>(header_.cupsHeight)) encode_held_row();
  } catch (const std::bad_alloc&) {
    return stream_failure("row");
  }
  return std::nullopt;
}

CheckResult Job::write_band(const BandRect* source, const BandBitmap* bitmap, std::int32_t zero,
                            const BandRect* destination, const BandReserved* reserved) {
  if (auto refusal = check_band(source, bitmap, zero, destination, reserved, band_)) return refusal;
  const std::int32_t width = source->right;
  const auto* bits = static_cast<const std::uint8_t*>(bitmap->bits);
  for (std::int32_t r = 0; r < source->bottom; ++r) {
    // Rows below the page's declared height do not fit the paper and are left out.
    if (rows_written_ >= static_cast<std::int32_t>(header_.cupsHeight)) {
      ++rows_clipped_;
      continue;
    }
    convert_row(bits + static_cast<std::ptrdiff_t>(r) * bitmap->stride, width);
    if (auto refusal = write_row()) return refusal;
    ++rows_from_bands_;
  }
  band_.width = width;
  band_.next_row = destination->bottom;
  return std::nullopt;
}

CheckResult Job::pad_page() {
  std::fill(row_.begin(), row_.end(), color_ == PageColor::Black ? std::uint8_t{0} : std::uint8_t{255});
  while (rows_written_ < static_cast<std::int32_t>(header_.cupsHeight)) {
    if (auto refusal = write_row()) return refusal;
  }
  return std::nullopt;
}

CheckResult Job::end_page() {
  if (auto refusal = pad_page()) return refusal;
  state_ = JobState::PageEnded;
  return std::nullopt;
}

CheckResult Job::reset_page() {
  if (state_ == JobState::PageOpen) {
    if (auto refusal = pad_page()) return refusal;
  }
  state_ = JobState::Ready;
  return std::nullopt;
}

void Job::reset_call_statistics() {
  delivered_bytes_ = 0;
  delivered_pieces_ = 0;
}

CheckResult Job::deliver(std::int32_t piece) {
  std::size_t offset = 0;
  CheckResult result;
  while (offset < pending_.size()) {
    const std::size_t length = std::min(pending_.size() - offset, static_cast<std::size_t>(piece));
    const std::int32_t answer = callback_(handle_, pending_.data() + offset, static_cast<std::int32_t>(length));
    delivered_bytes_ += static_cast<std::int64_t>(length);
    ++delivered_pieces_;
    offset += length;
    if (answer != 1) {
      result = Refusal{kPrintModuleSpoolerError,
                       "the output callback answered " + std::to_string(answer) + " (1 expected)"};
      break;
    }
  }
  pending_.clear();
  return result;
}

}  // namespace pnk
