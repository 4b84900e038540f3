// Helpers of the kavel plot and kavel view tests: scratch folders, running kavel as a program,
// reading printer data back with libcups and PNG files with libpng.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kvtest {

namespace fs = std::filesystem;

class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
    // The lines of standard error that kavel itself wrote ("kavel: ..." and what follows
    // them indented), without the Print Spool Status lines of the terminal display.
    std::vector<std::string> messages() const;
};

// Runs `program` with `args` (each quoted for the shell) in `folder`, with `environment`
// ("NAME=value" items) added and stdin closed.
RunResult run(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder,
              const std::vector<std::string>& environment = {});

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& text);

// One decoded page: header fields and 8-bit pixels, `channels` bytes a pixel.
struct Page {
    unsigned width = 0;
    unsigned height = 0;
    unsigned channels = 0;
    int color_space = 0;
    unsigned resolution = 0;
    std::string media_type;
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* at(unsigned x, unsigned y) const
    {
        return pixels.data() + (std::size_t(y) * width + x) * channels;
    }
};

// Decodes the first page of the PWG stream that starts `offset` bytes into the data.
// False when libcups cannot read it.
bool decode_page(const std::string& data, std::size_t offset, Page& page);

// Writes a PWG stream of one page with the given colour space (CUPS_CSPACE_*), 8 bits a colour.
std::string encode_page(unsigned width, unsigned height, int color_space, const std::vector<std::uint8_t>& pixels);

struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    unsigned channels = 0;
    std::vector<std::uint8_t> pixels;
};
// Reads a PNG file as it is stored (grey or RGB). False when it cannot.
bool read_png(const fs::path& path, Picture& picture);

}  // namespace kvtest
