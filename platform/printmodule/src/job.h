// One print job of the module: its records, its PWG Raster stream and the printer data that
// waits for delivery through the driver's callback.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/print_records.h"
#include "record_check.h"

namespace pnk {

enum class JobState {
    Ready,      // after InitJob (or ResetJob): a page may start
    PageOpen,   // after InitPage: bands are taken
    PageEnded,  // after TerminatePage: only DestroyJob (or ResetJob) is left
};

class Job {
public:
    // Opens the job's raster stream; the stream's sync word is the first data to deliver.
    // Throws std::bad_alloc when libcups cannot open the stream.
    Job(std::int32_t handle, const JobSetupRecord& setup, const QualityRecord& quality,
        OutputWriteCallbackProc callback);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    std::int32_t handle() const { return handle_; }
    JobState state() const { return state_; }
    // Whether a page was ever started (InitPage) in this job.
    bool page_begun() const { return page_begun_; }
    // The print mode rows the job's setup record matches.
    const std::vector<PrintModeMatch>& print_modes() const { return print_modes_; }

    // Writes the page header for the colour record; answers a refusal when libcups will not.
    CheckResult start_page(const ColorRecord& color);
    // Checks one band and writes its rows (those that fall inside the page).
    CheckResult write_band(const BandRect* source, const BandBitmap* bitmap, std::int32_t zero,
                           const BandRect* destination, const BandReserved* reserved);
    // Pads the page to its height with blank rows and ends it.
    CheckResult end_page();
    // Ends a page early (ResetJob): padded like end_page, then the job is ready for a new page.
    CheckResult reset_page();

    // Hands the printer data produced so far to the driver's callback in pieces of at most
    // `piece` bytes; a callback answer other than 1 is a spooler error.
    CheckResult deliver(std::int32_t piece);
    // Drops the data waiting for delivery (a held row stays held).
    void discard_pending() { begin_ = held_; }

    // Statistics of the current call, for the dump.
    std::int64_t delivered_bytes() const { return delivered_bytes_; }
    std::int32_t delivered_pieces() const { return delivered_pieces_; }
    void reset_call_statistics();

    // Rows of the page: taken from bands, left out below the page, added as blank padding.
    std::int32_t rows_from_bands() const { return rows_from_bands_; }
    std::int32_t rows_clipped() const { return rows_clipped_; }
    std::int32_t rows_padded() const { return rows_written_ - rows_from_bands_; }
    // Whether the bands gave exactly the page's declared height.
    bool rows_match_height() const
    {
        return rows_clipped_ == 0 && rows_from_bands_ == static_cast<std::int32_t>(header_.cupsHeight);
    }
    const cups_page_header2_t& header() const { return header_; }

private:
    static ssize_t collect(void* context, unsigned char* data, size_t length);
    void fill_header(const ColorRecord& color);
    // One page row from 32-bit words, exactly the page's width.
    CheckResult write_row(const std::uint8_t* words);
    CheckResult pad_page();
    // Compresses the row, whose equality bits are in equal_bits_, into a new held row (after the
    // one held so far is released).
    void hold_new_row(const std::uint8_t* pixels);
    // The held row joins the data to deliver, with its final repeat count.
    void release_held_row();
    // Room for `bytes` more bytes after the end of the output buffer (plus slack).
    void reserve_output(std::size_t bytes);
    // Appends bytes to the data to deliver, in front of a held row.
    void append_output(const std::uint8_t* data, std::size_t length);

    std::int32_t handle_;
    JobSetupRecord setup_;
    QualityRecord quality_;
    OutputWriteCallbackProc callback_;
    JobState state_ = JobState::Ready;
    bool page_begun_ = false;
    std::vector<PrintModeMatch> print_modes_;
    cups_raster_t* raster_ = nullptr;

    // The printer data: [begin_, held_) waits for delivery, [held_, end_) is the compressed row
    // held back while the following rows repeat it (its first byte the line-repeat count), at
    // most 256 times, the most one line-repeat byte says. The row stays where it was compressed
    // until it is released, and the buffer is compacted only now and then.
    std::unique_ptr<std::uint8_t[]> out_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t held_ = 0;
    std::size_t end_ = 0;
    std::int32_t held_count_ = 0;

    // The open page.
    cups_page_header2_t header_{};
    PageColor color_ = PageColor::Rgb;
    std::vector<std::uint8_t> words_;        // a band row widened to the page with paper
    std::vector<std::uint8_t> grey_;         // a row of one byte a pixel
    std::vector<std::uint64_t> equal_bits_;  // equality bits of the row being written
    std::vector<std::uint64_t> held_bits_;   // and of the held row
    std::int32_t rows_written_ = 0;
    std::int32_t rows_clipped_ = 0;
    std::int32_t rows_from_bands_ = 0;
    BandExpectation band_{0, -1};

    std::int64_t delivered_bytes_ = 0;
    std::int32_t delivered_pieces_ = 0;
};

}  // namespace pnk
