// Fuzz target over kavel's drawing file: any bytes as a drawing text are read (every element
// and field checked, the PNG pictures it names loaded); bytes that begin with the PNG
// signature are read as a picture instead, in both of its forms. Reading either succeeds or
// throws the reader's own error with a message; what it accepts stays inside its documented
// limits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "drawing_file.h"

namespace {

// The temporary folder made once in LLVMFuzzerInitialize. It holds a.png and the copy of each PNG
// input, and parse_drawing gets it as its folder argument.
std::string g_folder;

// A trap, not an exception, so a broken expectation cannot be swallowed by the DrawingError
// handlers and the fuzzer reports it as a crash.
void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// For an indexed picture, each pixel is one byte indexing a colormap of 4-byte entries, at most
// 256 of them. For example, a colormap of 12 bytes is 3 entries, so every index must be 0, 1 or 2.
// Otherwise the picture is 4 bytes per pixel, so 2 x 2 needs 16 bytes.
void check_picture(const kavel::DrawingPicture& picture, bool indexed)
{
    check(picture.width > 0 && picture.height > 0);
    // The product is taken in 64 bits, so a large width times height cannot overflow int before it
    // is compared with the limit.
    const std::int64_t pixels = static_cast<std::int64_t>(picture.width) * picture.height;
    check(pixels <= kavel::kDrawingMaxPicturePixels);
    if (indexed) {
        check(picture.indices.size() == static_cast<std::size_t>(pixels));
        check(!picture.colormap.empty() && picture.colormap.size() <= 256 * 4 && picture.colormap.size() % 4 == 0);
        for (std::uint8_t index : picture.indices) {
            check(index < picture.colormap.size() / 4);
        }
    } else {
        check(picture.rgba.size() == static_cast<std::size_t>(pixels) * 4);
    }
}

// NaN and both infinities fail, whatever the limit.
bool finite_within(double value, double limit)
{
    return std::isfinite(value) && std::fabs(value) <= limit;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char name[] = "/tmp/drawing_fuzz.XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("drawing_fuzz: mkdtemp");
        std::abort();
    }
    g_folder = name;
    // The folder is removed last, after its files, because remove only deletes an empty folder. A
    // file that was never written simply fails to be removed.
    std::atexit([] {
        std::remove((g_folder + "/a.png").c_str());
        std::remove((g_folder + "/input.png").c_str());
        std::remove(g_folder.c_str());
    });
    // A small picture that drawings of the seed corpus name: a 2 x 2 RGBA PNG.
    static const unsigned char kPicture[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d,
        0x24, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
        0x1f, 0x0c, 0x81, 0x34, 0x08, 0x30, 0x00, 0x00, 0x48, 0xc9, 0x08, 0xf8, 0x71, 0xc5, 0x31, 0xe0,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    std::FILE* file = std::fopen((g_folder + "/a.png").c_str(), "wb");
    if (!file || std::fwrite(kPicture, 1, sizeof kPicture, file) != sizeof kPicture) {
        std::abort();
    }
    std::fclose(file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const unsigned char kSignature[8] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};
    // An input shorter than the signature, or one that does not start with it, is read as drawing
    // text below.
    if (size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0) {
        // The same file is overwritten for every input, since "wb" truncates it.
        const std::string path = g_folder + "/input.png";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(data, 1, size, file) != size) {
            std::abort();
        }
        std::fclose(file);
        // Each form has its own try, so a throw while reading one form still lets the other form
        // be read.
        for (const bool indexed : {false, true}) {
            try {
                check_picture(kavel::read_png_picture(path, indexed), indexed);
            } catch (const kavel::DrawingError& error) {
                // A DrawingError must carry a message; an exception of any other type escapes and
                // the fuzzer reports it.
                check(error.what()[0] != '\0');
            }
        }
        return 0;
    }

    // Built with its size, so embedded NUL bytes reach the parser as they are.
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const kavel::Drawing drawing = kavel::parse_drawing(text, "fuzz.json", g_folder);
        for (const kavel::DrawingElement& element : drawing.elements) {
            for (const kavel::DrawingPoint& point : element.points) {
                check(finite_within(point.x, kavel::kDrawingLimitMm) && finite_within(point.y, kavel::kDrawingLimitMm));
            }
            // A width must also be non-negative, while a radius is only bounded in magnitude.
            check(finite_within(element.width, kavel::kDrawingMaxWidthMm) && element.width >= 0);
            check(finite_within(element.radius, kavel::kDrawingLimitMm));
            if (element.kind == kavel::DrawingElement::Kind::image) {
                check(element.picture != nullptr);
                // The element's form selects the check: index8 is checked as indexed, any other
                // form as RGBA.
                check_picture(*element.picture, element.form == kavel::ImageForm::index8);
            }
        }
    } catch (const kavel::DrawingError& error) {
        check(error.what()[0] != '\0');
    }
    return 0;
}
