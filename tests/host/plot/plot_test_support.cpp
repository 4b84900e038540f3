/*
 * Gives the kavel tests a throwaway folder, a way to run a program through the shell with its
 * output captured, and codecs for PWG raster pages and PNG pictures. Scratch makes a unique folder
 * under the system temp directory and deletes it, with everything in it, when it goes out of
 * scope. run sends the child's stdout and stderr to hidden files in the given folder, reads them
 * back and deletes them. encode_page and decode_page drive libcups through in-memory write and
 * read callbacks, so a test can build printer data with one and check it with the other or with
 * read_png.
 */
#include "plot_test_support.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <cups/raster.h>
#include <png.h>

namespace kvtest {

Scratch::Scratch()
{
    // mkdtemp replaces the trailing six X's in place, so the string is passed as writable data and
    // afterwards holds the name of the folder it created.
    std::string pattern = (fs::temp_directory_path() / "kv-plot-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

Scratch::~Scratch()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete once write_file returns.
    std::ofstream(path, std::ios::binary) << text;
}

namespace {

std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text) {
        // Each single quote closes the quoted text, adds an escaped quote and reopens it, so it's
        // becomes 'it'\''s'. The shell interprets nothing else inside single quotes.
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

}  // namespace

std::vector<std::string> RunResult::messages() const
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a prefix test, so status lines are dropped wherever they appear,
        // along with empty lines.
        if (line.rfind("Print Spool Status", 0) == 0 || line.empty()) {
            continue;
        }
        lines.push_back(line);
    }
    return lines;
}

RunResult run(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder,
              const std::vector<std::string>& environment)
{
    const fs::path out = folder / ".stdout.txt";
    const fs::path err = folder / ".stderr.txt";
    // env -u strips these two variables from the inherited environment, so the caller's settings
    // cannot change a test's outcome. The NAME=value items added next are set only for the child.
    std::string command = "cd " + quoted(folder.string()) + " && env -u KAVEL_LANGUAGE -u ZANTO_PNK204_FAIL";
    for (const std::string& item : environment) {
        command += ' ' + quoted(item);
    }
    command += ' ' + quoted(program.string());
    for (const std::string& arg : args) {
        command += ' ' + quoted(arg);
    }
    // Stdin comes from /dev/null, so a program that reads input sees end of file instead of
    // blocking the test.
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    RunResult r;
    // system returns a wait status; a child that ends by a signal gives -1 instead of an exit
    // code.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    // The capture files are deleted so they never appear among the folder's entries when a test
    // counts them.
    fs::remove(out);
    fs::remove(err);
    return r;
}

namespace {

struct Memory_Reader {
    const std::string* data;
    std::size_t position;
};

ssize_t read_memory(void* context, unsigned char* buffer, size_t length)
{
    auto* reader = static_cast<Memory_Reader*>(context);
    // min clamps each read to the bytes left. At the end this returns 0, which libcups takes as
    // end of data. decode_page's offset check keeps the subtraction from wrapping.
    const std::size_t n = std::min(length, reader->data->size() - reader->position);
    std::memcpy(buffer, reader->data->data() + reader->position, n);
    reader->position += n;
    return static_cast<ssize_t>(n);
}

ssize_t write_memory(void* context, unsigned char* buffer, size_t length)
{
    // Every byte is appended to the string, and the whole length is reported as written.
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), length);
    return static_cast<ssize_t>(length);
}

}  // namespace

bool decode_page(const std::string& data, std::size_t offset, Page& page)
{
    if (offset > data.size()) {
        return false;
    }
    Memory_Reader reader{&data, offset};
    cups_raster_t* raster = cupsRasterOpenIO(read_memory, &reader, CUPS_RASTER_READ);
    if (raster == nullptr) {
        return false;
    }
    cups_page_header2_t header;
    // Only 8 bits a colour is accepted; any other depth makes the function return false without
    // reading pixels.
    bool good = cupsRasterReadHeader2(raster, &header) != 0 && header.cupsBitsPerColor == 8;
    if (good) {
        page.width = header.cupsWidth;
        page.height = header.cupsHeight;
        // Channels come from the line length: a 5-dot sRGB line of 15 bytes gives 3.
        page.channels = header.cupsBytesPerLine / header.cupsWidth;
        page.color_space = header.cupsColorSpace;
        page.resolution = header.HWResolution[0];
        page.media_type = header.MediaType;
        page.pixels.assign(std::size_t(header.cupsBytesPerLine) * header.cupsHeight, 0);
        // The loop stops at the first short row, and the function then returns false.
        for (unsigned y = 0; good && y < header.cupsHeight; ++y) {
            good = cupsRasterReadPixels(raster, page.pixels.data() + std::size_t(y) * header.cupsBytesPerLine,
                                        header.cupsBytesPerLine)
                == header.cupsBytesPerLine;
        }
    }
    cupsRasterClose(raster);
    return good;
}

std::string encode_page(unsigned width, unsigned height, int color_space, const std::vector<std::uint8_t>& pixels)
{
    std::string data;
    cups_raster_t* raster = cupsRasterOpenIO(write_memory, &data, CUPS_RASTER_WRITE_PWG);
    cups_page_header2_t header;
    std::memset(&header, 0, sizeof header);
    // sRGB gets 3 bytes a pixel; every other colour space is written as a single channel.
    const unsigned channels = color_space == CUPS_CSPACE_SRGB ? 3 : 1;
    header.cupsWidth = width;
    header.cupsHeight = height;
    header.cupsBitsPerColor = 8;
    header.cupsBitsPerPixel = 8 * channels;
    header.cupsBytesPerLine = width * channels;
    header.cupsColorOrder = CUPS_ORDER_CHUNKED;
    header.cupsColorSpace = static_cast<cups_cspace_t>(color_space);
    header.cupsNumColors = channels;
    header.HWResolution[0] = header.HWResolution[1] = 360;
    // PageSize is in points at 360 dpi, using integer division: 5 dots give 5 * 72 / 360 = 1
    // point.
    header.PageSize[0] = width * 72 / 360;
    header.PageSize[1] = height * 72 / 360;
    header.NumCopies = 1;
    std::strcpy(header.MediaType, "test");
    cupsRasterWriteHeader2(raster, &header);
    for (unsigned y = 0; y < height; ++y) {
        // Rows are read from the caller's buffer at width * channels bytes each, so pixels must
        // hold height such rows.
        cupsRasterWritePixels(raster, const_cast<unsigned char*>(pixels.data()) + std::size_t(y) * width * channels,
                              width * channels);
    }
    cupsRasterClose(raster);
    return data;
}

bool read_png(const fs::path& path, Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    // Asking for plain RGB or grey makes libpng convert to the format stored, and PNG_IMAGE_SIZE
    // below sizes the buffer for 3 or 1 bytes a pixel.
    image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    picture.width = image.width;
    picture.height = image.height;
    picture.channels = colour ? 3 : 1;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for packed rows, matching picture.width * channels bytes a row.
    const bool read = png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

}  // namespace kvtest
