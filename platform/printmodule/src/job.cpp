#include "job.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "pwg_rows.h"

namespace pnk {

namespace {

// A page row is kept for a while in the output buffer (held back, then waiting for delivery):
// the buffer first takes this many compressed rows of the widest kind before it is compacted.
constexpr std::size_t kRowsRoom = 16;

// Paper as a band word: white, which is also white grey and no black ink.
constexpr std::uint8_t kPaperWord[4] = {255, 255, 255, 0};

// Formats one 64-byte text field of the page header; the values are range-checked before, so
// nothing is cut in practice, and vsnprintf never writes past the field.
__attribute__((format(printf, 2, 3))) void set_field(char (&field)[64], const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(field, sizeof field, pattern, args);
    va_end(args);
}

unsigned points(std::int32_t dots, std::int32_t dpi)
{
    return static_cast<unsigned>(std::lround(static_cast<double>(dots) * 72.0 / dpi));
}

Refusal stream_failure(const char* what)
{
    return Refusal{kPrintModuleUnknownError, std::string("the raster stream refused the ") + what};
}

}  // namespace

Job::Job(std::int32_t handle, const JobSetupRecord& setup, const QualityRecord& quality,
         OutputWriteCallbackProc callback)
    : handle_(handle), setup_(setup), quality_(quality), callback_(callback), print_modes_(print_modes_of(setup))
{
    raster_ = cupsRasterOpenIO(&Job::collect, this, CUPS_RASTER_WRITE_PWG);
    if (raster_ == nullptr)
        throw std::bad_alloc();
}

Job::~Job()
{
    if (raster_ != nullptr)
        cupsRasterClose(raster_);
}

ssize_t Job::collect(void* context, unsigned char* data, size_t length)
{
    auto* job = static_cast<Job*>(context);
    try {
        job->append_output(data, length);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<ssize_t>(length);
}

void Job::reserve_output(std::size_t bytes)
{
    const std::size_t live = end_ - begin_;
    const std::size_t needed = live + bytes + kPacketSlack;
    if (end_ + bytes + kPacketSlack <= capacity_)
        return;
    if (needed <= capacity_) {
        // Delivered bytes at the front make the room: move what is left there.
        std::memmove(out_.get(), out_.get() + begin_, live);
    } else {
        const std::size_t row_room = kRowsRoom * (1 + max_packed_row(header_.cupsWidth, 3));
        const std::size_t capacity = std::max({needed, 2 * capacity_, row_room});
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (live > 0)
            std::memcpy(grown.get(), out_.get() + begin_, live);
        out_ = std::move(grown);
        capacity_ = capacity;
    }
    held_ -= begin_;
    end_ -= begin_;
    begin_ = 0;
}

void Job::append_output(const std::uint8_t* data, std::size_t length)
{
    reserve_output(length);
    std::uint8_t* at = out_.get() + held_;
    if (end_ > held_)
        std::memmove(at + length, at, end_ - held_);
    std::memcpy(at, data, length);
    held_ += length;
    end_ += length;
}

void Job::fill_header(const ColorRecord& color)
{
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
    set_field(h.MediaType, "media=0x%x paper=%d kind=%d", static_cast<unsigned>(setup_.media_code), setup_.paper_id,
              setup_.page_kind);
    set_field(h.OutputType, "c1=%d c2=%d c3=%d c4=%d c5=%d c6=%d c7=%d c8=0x%x c9=%d", setup_.mode_col1,
              setup_.mode_col2, setup_.mode_col3, setup_.mode_col4, setup_.mode_col5, setup_.mode_col6,
              setup_.mode_col7, static_cast<unsigned>(setup_.mode_flags), setup_.mode_col9);
    set_field(h.MediaColor, "dens=%d feed=%d dry=%u thick=%u suct=%u gap=%u tens=%u", quality_.density_factor,
              static_cast<std::int16_t>(quality_.feed_offset), quality_.pass_delay, quality_.paper_thickness,
              quality_.suction_percent, quality_.platen_gap, quality_.back_tension);
    set_field(h.cupsRenderingIntent, "color=%d gamma=%d mono-gamma=%d", color.color_value, color.gamma_value,
              color.mono_gamma != nullptr ? color.mono_gamma->mono_gamma_value : 0);
    set_field(h.cupsPageSizeName, "custom_zanto-paper-%d_%.2fx%.2fmm", setup_.paper_id,
              setup_.paper_width * 25.4 / x_dpi, setup_.paper_height * 25.4 / y_dpi);
}

CheckResult Job::start_page(const ColorRecord& color)
{
    fill_header(color);
    // A row still held from a page that never ended is not part of this one.
    end_ = held_;
    held_count_ = 0;
    words_.resize(std::size_t{header_.cupsWidth} * 4);
    grey_.resize(color_ == PageColor::Rgb ? 0 : header_.cupsWidth);
    rows_written_ = 0;
    rows_clipped_ = 0;
    rows_from_bands_ = 0;
    band_ = BandExpectation{0, -1};
    if (!cupsRasterWriteHeader2(raster_, &header_))
        return stream_failure("page header");
    state_ = JobState::PageOpen;
    page_begun_ = true;
    return std::nullopt;
}

void Job::hold_new_row(const std::uint8_t* pixels)
{
    const std::size_t width = header_.cupsWidth;
    const int bytes = color_ == PageColor::Rgb ? 3 : 1;
    reserve_output(1 + max_packed_row(width, bytes));
    std::uint8_t* row = out_.get() + end_;
    row[0] = 0;
    const std::size_t packed = color_ == PageColor::Rgb ? pack_rgb_words(pixels, width, equal_bits_, row + 1)
                                                        : pack_bytes(pixels, width, equal_bits_, row + 1);
    equal_bits_.swap(held_bits_);
    held_ = end_;
    end_ += 1 + packed;
    held_count_ = 1;
}

void Job::release_held_row()
{
    if (held_count_ == 0)
        return;
    out_[held_] = static_cast<std::uint8_t>(held_count_ - 1);
    held_ = end_;
    held_count_ = 0;
}

// Rows are compressed here rather than through the library's row writer, which compares
// pixels one call at a time; the page header and sync word still come from the library. A
// row that repeats the held one is found by its equality bits and the held row's packets.
CheckResult Job::write_row(const std::uint8_t* words)
{
    try {
        const std::size_t width = header_.cupsWidth;
        const std::uint8_t* pixels = words;
        if (color_ != PageColor::Rgb) {
            grey_row(words, width, color_ == PageColor::Black, grey_.data());
            pixels = grey_.data();
        }
        if (color_ == PageColor::Rgb) {
            rgb_equal_bits(pixels, width, equal_bits_);
        } else {
            byte_equal_bits(pixels, width, equal_bits_);
        }
        bool repeats = false;
        if (held_count_ > 0 && held_count_ < 256) {
            const std::uint8_t* packets = out_.get() + held_ + 1;
            const std::size_t packet_bytes = end_ - held_ - 1;
            repeats = color_ == PageColor::Rgb
                ? same_rgb_row(held_bits_, packets, packet_bytes, equal_bits_, pixels, width)
                : same_byte_row(held_bits_, packets, packet_bytes, equal_bits_, pixels, width);
        }
        if (repeats) {
            ++held_count_;
        } else {
            release_held_row();
            hold_new_row(pixels);
        }
        ++rows_written_;
        // The last row of the page is never held back.
        if (rows_written_ >= static_cast<std::int32_t>(header_.cupsHeight))
            release_held_row();
    } catch (const std::bad_alloc&) {
        return stream_failure("row");
    }
    return std::nullopt;
}

CheckResult Job::write_band(const BandRect* source, const BandBitmap* bitmap, std::int32_t zero,
                            const BandRect* destination, const BandReserved* reserved)
{
    if (auto refusal = check_band(source, bitmap, zero, destination, reserved, band_))
        return refusal;
    const std::int32_t width = source->right;
    const std::int32_t page_width = static_cast<std::int32_t>(header_.cupsWidth);
    const auto* bits = static_cast<const std::uint8_t*>(bitmap->bits);
    try {
        // Room for the band's rows at once, while only the held row has to move to make it.
        const std::size_t rows = static_cast<std::size_t>(source->bottom);
        reserve_output(rows * (1 + max_packed_row(header_.cupsWidth, color_ == PageColor::Rgb ? 3 : 1)));
    } catch (const std::bad_alloc&) {
        return stream_failure("row");
    }
    for (std::int32_t r = 0; r < source->bottom; ++r) {
        // Rows below the page's declared height do not fit the paper and are left out.
        if (rows_written_ >= static_cast<std::int32_t>(header_.cupsHeight)) {
            ++rows_clipped_;
            continue;
        }
        const std::uint8_t* words = bits + static_cast<std::ptrdiff_t>(r) * bitmap->stride;
        if (width < page_width) {
            // A band narrower than the page: the rest of the row is paper.
            std::uint8_t* row = words_.data();
            std::memcpy(row, words, static_cast<std::size_t>(width) * 4);
            for (std::int32_t x = width; x < page_width; ++x)
                std::memcpy(row + 4 * static_cast<std::size_t>(x), kPaperWord, 4);
            words = row;
        }
        if (auto refusal = write_row(words))
            return refusal;
        ++rows_from_bands_;
    }
    band_.width = width;
    band_.next_row = destination->bottom;
    return std::nullopt;
}

CheckResult Job::pad_page()
{
    const auto height = static_cast<std::int32_t>(header_.cupsHeight);
    if (rows_written_ >= height)
        return std::nullopt;
    for (std::size_t x = 0; x < header_.cupsWidth; ++x)
        std::memcpy(words_.data() + 4 * x, kPaperWord, 4);
    // The first blank row is compared and compressed; the rows after it repeat it.
    if (auto refusal = write_row(words_.data()))
        return refusal;
    while (rows_written_ < height) {
        if (held_count_ == 256) {
            if (auto refusal = write_row(words_.data()))
                return refusal;
            continue;
        }
        const std::int32_t repeats = std::min(256 - held_count_, height - rows_written_);
        held_count_ += repeats;
        rows_written_ += repeats;
        if (rows_written_ >= height)
            release_held_row();
    }
    return std::nullopt;
}

CheckResult Job::end_page()
{
    if (auto refusal = pad_page())
        return refusal;
    state_ = JobState::PageEnded;
    return std::nullopt;
}

CheckResult Job::reset_page()
{
    if (state_ == JobState::PageOpen) {
        if (auto refusal = pad_page())
            return refusal;
    }
    state_ = JobState::Ready;
    return std::nullopt;
}

void Job::reset_call_statistics()
{
    delivered_bytes_ = 0;
    delivered_pieces_ = 0;
}

CheckResult Job::deliver(std::int32_t piece)
{
    std::size_t offset = begin_;
    CheckResult result;
    while (offset < held_) {
        const std::size_t length = std::min(held_ - offset, static_cast<std::size_t>(piece));
        const std::int32_t answer = callback_(handle_, out_.get() + offset, static_cast<std::int32_t>(length));
        delivered_bytes_ += static_cast<std::int64_t>(length);
        ++delivered_pieces_;
        offset += length;
        if (answer != 1) {
            result = Refusal{kPrintModuleSpoolerError,
                             "the output callback answered " + std::to_string(answer) + " (1 expected)"};
            break;
        }
    }
    const std::size_t delivered = held_ - begin_;
    begin_ = held_;
    // A short held row goes back to the front at once, so that a page of short rows keeps
    // using the same few bytes; a long one waits until the buffer is full.
    const std::size_t held_bytes = end_ - held_;
    if (held_ > 0 && (held_bytes <= 4096 || 8 * held_bytes <= delivered)) {
        if (held_bytes > 0)
            std::memmove(out_.get(), out_.get() + held_, held_bytes);
        begin_ = held_ = 0;
        end_ = held_bytes;
    }
    return result;
}

}  // namespace pnk
