// The drawing file of `kavel plot`: a JSON display list in millimetres, y upwards from the
// bottom-left corner of the printable area (examples/README.md describes the format).
//
//   {
//     "name": "Plan-A.dwg",                        document name handed to the device (optional)
//     "elements": [
//       {"type": "clear"},
//       {"type": "line", "from": [10, 10], "to": [200, 10], "width": 0.5, "color": "#FF0000"},
//       {"type": "polyline", "points": [[0, 0], [5, 5], [10, 0]], "width": 0.25, "closed": false},
//       {"type": "polygon", "points": [[0, 0], [5, 5], [10, 0]], "color": {"index": 3}},
//       {"type": "circle", "center": [50, 50], "radius": 20, "width": 0.35, "fill": false},
//       {"type": "arc", "center": [50, 50], "radius": 20, "start": 0, "end": 90, "width": 0.35},
//       {"type": "dot", "at": [5, 5], "color": [0, 0, 255]},
//       {"type": "image", "file": "photo.png", "at": [20, 20], "width": 80, "form": "banded"}
//     ]
//   }
//
// Reading checks the whole file, and loads every image it names, before anything is drawn; an
// error names the file, the element (its position and type) and the field.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavel {

class DrawingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A colour as the file gives it: red, green, blue, or a position in the device palette.
struct DrawingColor {
    bool indexed = false;
    std::uint8_t index = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct DrawingPoint {
    double x = 0;
    double y = 0;
};

// The pixels of a PNG file as read: 8-bit RGBA rows, top row first, no padding; or, for the
// index8 form, 8-bit indices into a colour map of at most 256 RGBA entries.
struct DrawingPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;      // width * height * 4 (not for the index8 form)
    std::vector<std::uint8_t> indices;   // width * height (index8 form)
    std::vector<std::uint8_t> colormap;  // entries * 4, RGBA (index8 form)
    bool has_transparency = false;       // some pixel or colour-map entry is less than half opaque
};

enum class ImageForm { rgb32, index8, bitonal, banded };

struct DrawingElement {
    enum class Kind { clear, line, polyline, polygon, circle, arc, dot, image };

    Kind kind = Kind::clear;
    std::size_t position = 0;  // index in "elements"
    DrawingColor color;
    double width = 0.25;               // pen width in mm (lines, polylines, circles, arcs)
    std::vector<DrawingPoint> points;  // line: from, to; polyline and polygon; dot: at; image: at
    bool closed = false;               // polyline
    bool fill = false;                 // circle
    DrawingPoint center;               // circle, arc
    double radius = 0;                 // circle, arc
    double start_degrees = 0;          // arc, counter-clockwise from start to end
    double end_degrees = 0;
    // image: the bottom-left corner is points[0]; the size in mm (one of them may be 0: taken
    // from the picture's aspect ratio)
    double image_width = 0;
    double image_height = 0;
    ImageForm form = ImageForm::rgb32;
    std::string file;  // as the file names it
    std::shared_ptr<const DrawingPicture> picture;
};

struct Drawing {
    std::string path;  // the file it was read from (messages, document name)
    std::string name;  // "name" of the file, or empty
    std::vector<DrawingElement> elements;
};

// Largest coordinate, radius or image size in millimetres (100 m): far beyond the widest
// paper, small enough that every pixel coordinate fits 32 bits at any resolution.
inline constexpr double kDrawingLimitMm = 100000.0;
// Largest pen width in millimetres.
inline constexpr double kDrawingMaxWidthMm = 1000.0;
// Largest picture a PNG file may hold, in pixels.
inline constexpr std::int64_t kDrawingMaxPicturePixels = 64LL * 1024 * 1024;

// Parses a drawing text. `path` names the file in messages; image files are looked up
// relative to `base_folder`. Throws DrawingError.
Drawing parse_drawing(const std::string& text, const std::string& path, const std::string& base_folder);

// Reads and parses a drawing file. Throws DrawingError (also when the file cannot be read).
Drawing read_drawing_file(const std::string& path);

// Reads a PNG file: RGBA pixels, or indices and a colour map for the index8 form. Throws
// DrawingError with the reason (without the file name).
DrawingPicture read_png_picture(const std::string& path, bool indexed);

}  // namespace kavel
