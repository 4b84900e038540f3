// kavel view PRINTERDATA -o PAGE.png [--scale S] [--copy K]
//
// Decodes printer data (PWG Raster, as the print-command module writes it) with libcups and
// writes the page as PNG with libpng: sRGB as colour, grey as grey, black ink inverted so that
// ink shows dark. --scale S shrinks the page S times, each output pixel the average of its
// S x S box. The page is read row by row and written row by row: only one page row and one row
// of box sums are held, whatever the page size.
//
// Printer data of several copies is the first copy's stream repeated; --copy K decodes the
// K-th of them (1 by default).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>
#include <filesystem>
#include <string>
#include <vector>

#include <cups/raster.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"

namespace kavel {

namespace {

namespace fs = std::filesystem;

// The view returns 1 when it fails and 2 for bad arguments.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// The bound also keeps width times three channels well within 32 bits where bytes per line are
// compared.
constexpr std::uint32_t kMaxPageSide = 1u << 20;  // far beyond 600 inches at 1440 dpi

class ViewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open file of printer data and the part of it that holds one copy.
class Printer_Data {
public:
    // The descriptor is closed by hand on the fstat failure, because a throwing constructor never
    // runs the destructor. Only regular files are accepted, so the fstat size is the length of the
    // data.
    explicit Printer_Data(const std::string& path) : path_(path)
    {
        fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            throw ViewError(path + ": cannot be opened: " + std::strerror(errno));
        }
        struct stat info;
        if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd_);
            throw ViewError(path + ": is not a file of printer data");
        }
        size_ = info.st_size;
        copy_size_ = size_;
    }
    ~Printer_Data() { close(fd_); }
    Printer_Data(const Printer_Data&) = delete;
    Printer_Data& operator=(const Printer_Data&) = delete;

    // Finds how many identical streams the data holds: the smallest length p that divides the
    // size, at which the data starts again with its own first four bytes (the sync word), and
    // for which every p bytes repeat the first p.
    int count_copies()
    {
        // Data under 8 bytes cannot hold two streams that each begin with the 4-byte sync word.
        if (size_ < 8) {
            return 1;
        }
        unsigned char sync[4];
        if (!read_at(0, sync, 4)) {
            return 1;
        }
        // The data is searched in windows of 64 KiB plus 3 bytes, and offsets are tried in rising
        // order, so the first p that passes is the smallest. A match needs p + 4 within the size,
        // so a single stream ends with 1. Example: 3000 bytes made of one 1000-byte stream three
        // times give p = 1000 and 3 copies.
        std::vector<unsigned char> block(1 << 16);
        for (off_t start = 1; start < size_;) {
            const std::size_t n = static_cast<std::size_t>(std::min<off_t>(size_ - start, off_t(block.size()) + 3));
            std::vector<unsigned char> window(n);
            if (!read_at(start, window.data(), n)) {
                break;
            }
            for (std::size_t i = 0; i + 4 <= n; ++i) {
                const off_t p = start + static_cast<off_t>(i);
                // The cheap tests come first, so repeats(), which rereads the whole file, runs
                // only for a plausible period.
                if (std::memcmp(window.data() + i, sync, 4) == 0 && size_ % p == 0 && repeats(p)) {
                    copy_size_ = p;
                    return static_cast<int>(size_ / p);
                }
            }
            // Advancing by n - 3 makes the windows overlap by 3 bytes, so a sync word straddling
            // two windows is still seen. A tail of 3 bytes or fewer cannot hold one, and the loop
            // ends.
            start += static_cast<off_t>(n > 3 ? n - 3 : n);
        }
        return 1;
    }

    // Reading copy `k` (1-based) from its start.
    void select_copy(int k)
    {
        // Before count_copies has run, copy_size_ is the whole size, so only copy 1 reads
        // correctly. The caller checks k against the copy count.
        base_ = static_cast<off_t>(k - 1) * copy_size_;
        position_ = 0;
    }

    // Read function for libcups. It serves bytes of the selected copy only and returns 0 at the
    // copy's end, so the decoder sees the end of the data there, not the next copy's stream. A
    // negative pread result is passed on as the error.
    static ssize_t read_callback(void* context, unsigned char* buffer, size_t length)
    {
        auto* self = static_cast<Printer_Data*>(context);
        const off_t left = self->copy_size_ - self->position_;
        if (left <= 0) {
            return 0;
        }
        const size_t want = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(length)));
        ssize_t got;
        do {
            got = pread(self->fd_, buffer, want, self->base_ + self->position_);
        } while (got < 0 && errno == EINTR);
        if (got > 0) {
            self->position_ += got;
        }
        return got;
    }

private:
    // Reads exactly length bytes at offset or returns false; end of file before that counts as
    // failure.
    bool read_at(off_t offset, unsigned char* buffer, std::size_t length) const
    {
        std::size_t done = 0;
        while (done < length) {
            const ssize_t got = pread(fd_, buffer + done, length - done, offset + static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

    // Compares each later block of p bytes with the first, 64 KiB at a time. The caller has
    // checked that p divides the size, so every block is whole.
    bool repeats(off_t p) const
    {
        std::vector<unsigned char> first(1 << 16);
        std::vector<unsigned char> other(1 << 16);
        for (off_t copy = p; copy < size_; copy += p) {
            for (off_t at = 0; at < p; at += static_cast<off_t>(first.size())) {
                const std::size_t n = static_cast<std::size_t>(std::min<off_t>(p - at, off_t(first.size())));
                if (!read_at(at, first.data(), n) || !read_at(copy + at, other.data(), n)
                    || std::memcmp(first.data(), other.data(), n) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    std::string path_;
    int fd_ = -1;
    off_t size_ = 0;
    off_t copy_size_ = 0;
    off_t base_ = 0;
    off_t position_ = 0;
};

// libpng's row-by-row writer. libpng reports errors by longjmp, so every call that may fail
// sits in a function of its own that sets the jump point and holds nothing that needs a
// destructor.
class Png_Row_Writer {
public:
    // Releases only what finish() did not; after a successful finish both pointers are already
    // null.
    ~Png_Row_Writer()
    {
        if (png_ != nullptr) {
            png_destroy_write_struct(&png_, &info_);
        }
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }

    bool open(const char* path, std::uint32_t width, std::uint32_t height, bool colour)
    {
        file_ = std::fopen(path, "wb");
        if (file_ == nullptr) {
            std::snprintf(message_, sizeof message_, "%s", std::strerror(errno));
            return false;
        }
        // `this` is passed as the error pointer, so on_error can fill this writer's message_.
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &Png_Row_Writer::on_error,
                                       &Png_Row_Writer::on_warning);
        if (png_ == nullptr) {
            std::snprintf(message_, sizeof message_, "out of memory");
            return false;
        }
        info_ = png_create_info_struct(png_);
        if (info_ == nullptr) {
            std::snprintf(message_, sizeof message_, "out of memory");
            return false;
        }
        // The jump point covers init, header and info writes. An error in them returns here with
        // nonzero, and open returns false with message_ set by on_error.
        if (setjmp(png_jmpbuf(png_))) {
            return false;
        }
        png_init_io(png_, file_);
        png_set_IHDR(png_, info_, width, height, 8, colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png_, info_);
        return true;
    }

    bool row(const unsigned char* pixels)
    {
        if (setjmp(png_jmpbuf(png_))) {
            return false;
        }
        png_write_row(png_, pixels);
        return true;
    }

    bool finish()
    {
        if (setjmp(png_jmpbuf(png_))) {
            return false;
        }
        png_write_end(png_, nullptr);
        // The structs are freed before the file is closed, and png_ is nulled, so the destructor
        // has nothing left but a file it no longer holds.
        png_destroy_write_struct(&png_, &info_);
        png_ = nullptr;
        // fsync makes the finished picture durable before run_view renames it into place.
        const bool flushed = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!flushed || !closed) {
            std::snprintf(message_, sizeof message_, "%s", std::strerror(errno));
            return false;
        }
        return true;
    }

    const char* message() const { return message_; }

private:
    // libpng calls this on a fatal error. It keeps the text and must not return, so it jumps to
    // the setjmp of the call in progress.
    static void on_error(png_structp png, png_const_charp text)
    {
        auto* self = static_cast<Png_Row_Writer*>(png_get_error_ptr(png));
        std::snprintf(self->message_, sizeof self->message_, "%s", text);
        png_longjmp(png, 1);
    }
    static void on_warning(png_structp, png_const_charp) {}

    std::FILE* file_ = nullptr;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    // This default text stays when a failure sets no text of its own.
    char message_[256] = "write error";
};

struct View_Request {
    std::string input;
    std::string output;
    std::uint32_t scale = 1;
    int copy = 1;
};

// Names the colour spaces the view accepts; nullptr marks any other, which write_view rejects.
const char* color_space_name(cups_cspace_t space)
{
    switch (space) {
    case CUPS_CSPACE_SRGB: return "sRGB";
    case CUPS_CSPACE_RGB: return "RGB";
    case CUPS_CSPACE_SW: return "sGray";
    case CUPS_CSPACE_W: return "grey";
    case CUPS_CSPACE_K: return "black ink";
    default: return nullptr;
    }
}

// Decodes the selected copy and writes the PNG to `temporary`.
void write_view(Printer_Data& data, const View_Request& request, const std::string& temporary, int copies)
{
    // The raster reader pulls its bytes through read_callback, so it sees only the selected copy.
    cups_raster_t* raster = cupsRasterOpenIO(&Printer_Data::read_callback, &data, CUPS_RASTER_READ);
    if (raster == nullptr) {
        throw ViewError(request.input + ": not PWG or CUPS raster data");
    }
    // Closes the raster on every exit from write_view, including each throw below.
    struct Raster_Closer {
        cups_raster_t* raster;
        ~Raster_Closer() { cupsRasterClose(raster); }
    } closer{raster};

    cups_page_header2_t header;
    if (!cupsRasterReadHeader2(raster, &header)) {
        throw ViewError(request.input + ": no page header (" + cupsRasterErrorString() + ")");
    }
    const char* space = color_space_name(header.cupsColorSpace);
    // RGB colour spaces carry three bytes per pixel; grey and black ink carry one.
    const std::uint32_t channels =
        header.cupsColorSpace == CUPS_CSPACE_SRGB || header.cupsColorSpace == CUPS_CSPACE_RGB ? 3 : 1;
    if (space == nullptr || header.cupsBitsPerColor != 8 || header.cupsColorOrder != CUPS_ORDER_CHUNKED) {
        throw ViewError(request.input + ": colour space " + std::to_string(header.cupsColorSpace) + " with "
                        + std::to_string(header.cupsBitsPerColor)
                        + " bits per colour is not one the view shows (sRGB, grey or black ink, 8 bits)");
    }
    const std::uint32_t width = header.cupsWidth;
    const std::uint32_t height = header.cupsHeight;
    // The bytes-per-line check means rows hold no padding, so pixel x, channel c sits at x *
    // channels + c.
    if (width == 0 || height == 0 || width > kMaxPageSide || height > kMaxPageSide
        || header.cupsBytesPerLine != width * channels) {
        throw ViewError(request.input + ": the page header describes no page the view can show ("
                        + std::to_string(width) + " x " + std::to_string(height) + ")");
    }
    const std::uint32_t scale = request.scale;
    // Rounded up so a partial box at the right or bottom edge still gives a pixel: width 1000 at
    // scale 3 gives 334.
    const std::uint32_t out_width = (width + scale - 1) / scale;
    const std::uint32_t out_height = (height + scale - 1) / scale;

    Png_Row_Writer png;
    if (!png.open(temporary.c_str(), out_width, out_height, channels == 3)) {
        throw ViewError(request.output + ": cannot be written: " + png.message());
    }
    std::vector<unsigned char> row(header.cupsBytesPerLine);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(out_width) * channels);
    std::vector<unsigned char> out(static_cast<std::size_t>(out_width) * channels);
    // Black ink is stored as an amount of ink, so it is inverted: 255, full ink, shows as 0,
    // black.
    const bool ink = header.cupsColorSpace == CUPS_CSPACE_K;

    std::uint32_t rows_in_box = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        if (cupsRasterReadPixels(raster, row.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine) {
            throw ViewError(request.input + ": the printer data ends at row " + std::to_string(y) + " of "
                            + std::to_string(height));
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            // Each input pixel adds to the sum of the output column it falls in; x = 5 at scale 3
            // adds to box 1.
            const std::size_t box = static_cast<std::size_t>(x / scale) * channels;
            for (std::uint32_t c = 0; c < channels; ++c) {
                const unsigned char v = row[static_cast<std::size_t>(x) * channels + c];
                sums[box + c] += ink ? 255u - v : v;
            }
        }
        ++rows_in_box;
        // An output row is emitted after scale input rows, or at the last row with however many
        // rows the box has.
        if (rows_in_box < scale && y + 1 < height) {
            continue;
        }
        for (std::uint32_t bx = 0; bx < out_width; ++bx) {
            // The last box column may be narrower: with width 1000 and scale 3, box 333 covers one
            // column.
            const std::uint64_t columns = std::min(scale, width - bx * scale);
            const std::uint64_t count = columns * rows_in_box;
            for (std::uint32_t c = 0; c < channels; ++c) {
                const std::size_t at = static_cast<std::size_t>(bx) * channels + c;
                // Rounded average: sums of 10 and 11 over a count of 2 give (21 + 1) / 2 = 11. The
                // sums are then cleared for the next box row.
                out[at] = static_cast<unsigned char>((sums[at] + count / 2) / count);
                sums[at] = 0;
            }
        }
        rows_in_box = 0;
        if (!png.row(out.data())) {
            throw ViewError(request.output + ": cannot be written: " + png.message());
        }
    }
    if (!png.finish()) {
        throw ViewError(request.output + ": cannot be written: " + png.message());
    }

    // The summary is printed only once the PNG is complete; each header string below appears only
    // when it is not empty.
    std::printf("%s: page %u x %u dots at %u x %u dpi, %s, copy %d of %d\n", request.input.c_str(), width, height,
                header.HWResolution[0], header.HWResolution[1], space, request.copy, copies);
    if (header.MediaType[0] != '\0') {
        std::printf("  media:    %s\n", header.MediaType);
    }
    if (header.OutputType[0] != '\0') {
        std::printf("  mode:     %s\n", header.OutputType);
    }
    if (header.MediaColor[0] != '\0') {
        std::printf("  settings: %s\n", header.MediaColor);
    }
    if (header.cupsRenderingIntent[0] != '\0') {
        std::printf("  colour:   %s\n", header.cupsRenderingIntent);
    }
    if (header.cupsPageSizeName[0] != '\0') {
        std::printf("  paper:    %s\n", header.cupsPageSizeName);
    }
    std::printf("%s: %u x %u pixels (scale 1/%u)\n", request.output.c_str(), out_width, out_height, scale);
}

int usage_error(const std::string& text)
{
    std::fprintf(stderr, "kavel view: %s\n", text.c_str());
    print_command_usage("view", stderr);
    return kExitUsage;
}

// Accepts only a whole decimal text with nothing after the digits, no range error from strtol, and
// a value within low..high. An empty text is refused.
bool whole_number(const std::string& text, long low, long high, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0 && value >= low && value <= high;
}

}  // namespace

int run_view(const HostOptions& /*options*/, const std::vector<std::string>& args)
{
    View_Request request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help is shown as soon as it is met, whatever the remaining arguments hold.
        if (is_help_option(arg)) {
            return show_command_help("view");
        }
        if (arg == "-o" || arg == "--output" || arg == "--scale" || arg == "--copy") {
            if (i + 1 >= args.size()) {
                return usage_error(arg + " needs a value");
            }
            // The value is consumed here, so an option's value is never taken for the input file.
            const std::string& value = args[++i];
            long number = 0;
            if (arg == "--scale") {
                if (!whole_number(value, 1, 4096, number)) {
                    return usage_error("--scale takes a whole number 1..4096, not \"" + value + "\"");
                }
                request.scale = static_cast<std::uint32_t>(number);
            } else if (arg == "--copy") {
                if (!whole_number(value, 1, 9999, number)) {
                    return usage_error("--copy takes a whole number 1..9999, not \"" + value + "\"");
                }
                request.copy = static_cast<int>(number);
            } else {
                // -o may be given only once, and its value must not be empty.
                if (!request.output.empty() || value.empty()) {
                    return usage_error("-o names one PNG file");
                }
                request.output = value;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return usage_error("unknown option " + arg);
        } else if (request.input.empty()) {
            request.input = arg;
        } else {
            return usage_error("one file of printer data at a time");
        }
    }
    if (request.input.empty() || request.output.empty()) {
        return usage_error("give the printer data and -o PAGE.png");
    }

    // The PNG is written beside its name and moved into place when complete, so that a failed
    // view never leaves a damaged picture in place of an earlier one.
    const fs::path final_path(request.output);
    // For out/page.png and process 42 the name is out/.page.png.kavel-42.png. It is in the same
    // folder, so the rename stays within one file system.
    const std::string temporary =
        (final_path.parent_path()
         / ('.' + final_path.filename().string() + ".kavel-" + std::to_string(static_cast<long>(getpid())) + ".png"))
            .string();
    try {
        Printer_Data data(request.input);
        // Copies are counted before the request is checked, so a --copy beyond the count is
        // reported together with the count found.
        const int copies = data.count_copies();
        if (request.copy > copies) {
            throw ViewError(request.input + ": --copy " + std::to_string(request.copy) + ": the printer data holds "
                            + std::to_string(copies) + (copies == 1 ? " copy" : " copies"));
        }
        data.select_copy(request.copy);
        write_view(data, request, temporary, copies);
        // The PNG is moved over the final name only after write_view has finished and flushed it.
        std::error_code ec;
        fs::rename(temporary, final_path, ec);
        if (ec) {
            throw ViewError(request.output + ": cannot be put in place: " + ec.message());
        }
        return 0;
    } catch (const ViewError& error) {
        std::fprintf(stderr, "kavel: %s\n", error.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kavel: out of memory\n");
    }
    // After any caught failure the temporary is removed; if it was never made, that is no error.
    std::error_code ec;
    fs::remove(temporary, ec);
    return kExitFailure;
}

}  // namespace kavel
