// The drawing file reader of kavel plot: what it accepts, and an error for every kind of
// mistake that names the file, the element and the field.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>

#include "host/drawing_file.h"

namespace {

namespace fs = std::filesystem;
using kavel::DrawingElement;
using kavel::DrawingError;

// Gives each test a folder of its own under the system temporary folder. mkdtemp fills in the
// XXXXXX of the pattern in place, so after it succeeds `pattern` names the created folder; a
// failure throws instead of leaving an empty path.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "kv-drawing-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path_ = pattern;
    }
    // Removes the folder and everything in it, passing an error_code so that a failed removal
    // never throws from a destructor.
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    // Set once in the constructor and never changed, so every file a test writes through path() is
    // removed with the folder.
    fs::path path_;
};

// A 3 x 2 RGBA picture: red, green, blue / white, black, transparent.
void write_test_png(const fs::path& path)
{
    const unsigned char pixels[] = {255, 0,   0,   255, 0, 255, 0, 255, 0,  0,  255, 255,
                                    255, 255, 255, 255, 0, 0,   0, 255, 10, 20, 30,  0};
    // The simplified libpng writer needs the whole png_image zeroed and its version set before the
    // size and format are filled in.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng the rows lie packed one after another: 3 pixels of 4 bytes,
    // so 12 bytes a row. ASSERT_TRUE in a void helper ends only this function, so a failed write
    // shows up in the calling test as a missing or unreadable pixels.png.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr)) << image.message;
}

// Returns the reader's message, or "(accepted)" when the text parses, so a case that should fail
// but does not shows up as a plain string mismatch. Only DrawingError is caught; any other
// exception leaves the test. `base` is the folder in which image files named by the drawing are
// looked for.
std::string parse_error(const std::string& text, const fs::path& base)
{
    try {
        kavel::parse_drawing(text, "plan.json", base.string());
    } catch (const DrawingError& error) {
        return error.what();
    }
    return "(accepted)";
}

// Puts the element under test after a clear, so it is element 1 and every expected message reads
// "elements[1]".
std::string with_element(const std::string& element)
{
    return "{\"elements\": [{\"type\": \"clear\"}, " + element + "]}";
}

struct ErrorCase {
    const char* name;
    std::string text;
    // Each case compares the whole message, so any change of wording, field order or quoting in
    // the reader shows up here.
    const char* expected;  // the whole message after "plan.json: "
};

TEST(DrawingFile, EveryErrorNamesTheFileTheElementAndTheField)
{
    Scratch scratch;
    write_test_png(scratch.path() / "pixels.png");
    {
        // The ofstream temporaries flush and close at the end of their statements. The block also
        // closes `good`, so all three files are complete before parsing starts.
        std::ofstream(scratch.path() / "text.png") << "this is not a picture";
        std::ifstream good(scratch.path() / "pixels.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
        // Dropping the last 20 bytes of a valid PNG keeps its signature and header, so the reader
        // gets past "not a PNG" and fails later, on damaged data.
        std::ofstream(scratch.path() / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() - 20);
    }

    // The "field of a clear" case is written out in full, because the clear there is element 0 and
    // with_element would add a second one.
    const std::vector<ErrorCase> cases = {
        {"top level not an object", "[1, 2]", "a drawing is a JSON object with \"elements\""},
        {"unknown top field", "{\"elements\": [], \"layers\": 1}", "layers: unknown field (known: name, elements)"},
        {"no elements", "{\"name\": \"x\"}", "elements: is missing"},
        {"elements not a list", "{\"elements\": {}}", "elements: must be a list of drawing elements"},
        {"name not text", "{\"name\": 3, \"elements\": []}", "name: must be a text"},
        {"element not an object", with_element("7"), "elements[1]: must be an object with a \"type\""},
        {"type missing", with_element("{\"from\": [0, 0]}"), "elements[1] type: is missing"},
        {"unknown type", with_element("{\"type\": \"spline\"}"),
         "elements[1] type: \"spline\" is not an element type (clear, line, polyline, polygon, circle, arc, dot, "
         "image)"},
        {"field missing", with_element("{\"type\": \"line\", \"from\": [0, 0]}"), "elements[1] (line) to: is missing"},
        {"unknown field", with_element("{\"type\": \"line\", \"from\": [0, 0], \"to\": [1, 1], \"colour\": 1}"),
         "elements[1] (line) colour: is not a field of a line (fields: from, to, width, color)"},
        {"field of a clear", "{\"elements\": [{\"type\": \"clear\", \"color\": \"#000000\"}]}",
         "elements[0] (clear) color: is not a field of a clear (it has none)"},
        {"point not a pair", with_element("{\"type\": \"line\", \"from\": [1], \"to\": [1, 1]}"),
         "elements[1] (line) from: must be a point [x, y] in millimetres"},
        {"coordinate not a number", with_element("{\"type\": \"dot\", \"at\": [\"a\", 2]}"),
         "elements[1] (dot) at[0]: must be a number"},
        {"coordinate too far", with_element("{\"type\": \"dot\", \"at\": [1, 1e9]}"),
         "elements[1] (dot) at[1]: must lie within -100000..100000"},
        {"negative width", with_element("{\"type\": \"line\", \"from\": [0, 0], \"to\": [1, 1], \"width\": -1}"),
         "elements[1] (line) width: must lie within 0..1000"},
        {"too few points", with_element("{\"type\": \"polyline\", \"points\": [[0, 0]]}"),
         "elements[1] (polyline) points: needs at least 2 points, has 1"},
        {"bad point in a list", with_element("{\"type\": \"polygon\", \"points\": [[0, 0], [1, 0], [1]]}"),
         "elements[1] (polygon) points[2]: must be a point [x, y] in millimetres"},
        {"closed not boolean", with_element("{\"type\": \"polyline\", \"points\": [[0, 0], [1, 1]], \"closed\": 1}"),
         "elements[1] (polyline) closed: must be true or false"},
        {"colour text", with_element("{\"type\": \"dot\", \"at\": [0, 0], \"color\": \"#12345\"}"),
         "elements[1] (dot) color: \"#12345\" is not a colour \"#RRGGBB\""},
        {"colour channel", with_element("{\"type\": \"dot\", \"at\": [0, 0], \"color\": [1, 2, 300]}"),
         "elements[1] (dot) color[2]: must be a whole number 0..255"},
        {"colour channel count", with_element("{\"type\": \"dot\", \"at\": [0, 0], \"color\": [1, 2]}"),
         "elements[1] (dot) color: must be [red, green, blue], \"#RRGGBB\" or {\"index\": n}"},
        {"palette index", with_element("{\"type\": \"dot\", \"at\": [0, 0], \"color\": {\"index\": 256}}"),
         "elements[1] (dot) color.index: must be a whole number 0..255"},
        {"palette object", with_element("{\"type\": \"dot\", \"at\": [0, 0], \"color\": {\"idx\": 1}}"),
         "elements[1] (dot) color: a palette colour is {\"index\": n}"},
        {"radius zero", with_element("{\"type\": \"circle\", \"center\": [0, 0], \"radius\": 0}"),
         "elements[1] (circle) radius: must be greater than 0"},
        {"arc end missing", with_element("{\"type\": \"arc\", \"center\": [0, 0], \"radius\": 1, \"start\": 0}"),
         "elements[1] (arc) end: is missing"},
        {"image without file", with_element("{\"type\": \"image\", \"at\": [0, 0], \"width\": 10}"),
         "elements[1] (image) file: is missing"},
        {"image without size", with_element("{\"type\": \"image\", \"file\": \"pixels.png\", \"at\": [0, 0]}"),
         "elements[1] (image) width: an image needs a width or a height in millimetres"},
        {"image form",
         with_element(
             "{\"type\": \"image\", \"file\": \"pixels.png\", \"at\": [0, 0], \"width\": 5, \"form\": \"jpeg\"}"),
         "elements[1] (image) form: must be \"rgb32\", \"index8\", \"bitonal\" or \"banded\""},
        {"image file missing",
         with_element("{\"type\": \"image\", \"file\": \"nothere.png\", \"at\": [0, 0], \"width\": 5}"),
         "elements[1] (image) file: \"nothere.png\": no such file"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(parse_error(c.text, scratch.path()), std::string("plan.json: ") + c.expected) << c.name;
    }

    // libpng's own reasons follow the file and element.
    const struct {
        const char* file;
        const char* start;
    } pictures[] = {
        {"text.png", "plan.json: elements[1] (image) file: \"text.png\": not a readable PNG file ("},
        {"cut.png", "plan.json: elements[1] (image) file: \"cut.png\": the PNG data is damaged ("},
    };
    for (const auto& p : pictures) {
        const std::string message = parse_error(with_element("{\"type\": \"image\", \"file\": \"" + std::string(p.file)
                                                             + "\", \"at\": [0, 0], \"width\": 5}"),
                                                scratch.path());
        // rfind with position 0 can only match at the very start, so comparing the result with 0
        // tests that `message` begins with p.start.
        EXPECT_EQ(message.rfind(p.start, 0), 0u) << message;
    }
    // A document cut off inside the element list fails as JSON before any field is checked; only
    // the prefix is fixed because the parser's reason follows it.
    EXPECT_EQ(parse_error("{\"elements\": [", scratch.path()).rfind("plan.json: not a JSON document: ", 0), 0u);
}

TEST(DrawingFile, ReadsEveryElementWithItsDefaults)
{
    Scratch scratch;
    write_test_png(scratch.path() / "pixels.png");
    const std::string text = R"({"name": "Plan-A.dwg", "elements": [
        {"type": "clear"},
        {"type": "line", "from": [1, 2], "to": [3.5, -4], "color": "#10a0Ff"},
        {"type": "polyline", "points": [[0, 0], [1, 1], [2, 0]], "closed": true, "width": 0.7},
        {"type": "polygon", "points": [[0, 0], [1, 1], [2, 0]], "color": {"index": 7}},
        {"type": "circle", "center": [5, 6], "radius": 2, "fill": true, "color": [1, 2, 3]},
        {"type": "arc", "center": [5, 6], "radius": 2, "start": 270, "end": 90},
        {"type": "dot", "at": [9, 8]},
        {"type": "image", "file": "pixels.png", "at": [10, 20], "height": 4, "form": "index8"},
        {"type": "image", "file": "pixels.png", "at": [10, 20], "width": 6}
    ]})";
    // The base folder is the scratch folder, where pixels.png was written, so both image elements
    // load their picture.
    const kavel::Drawing drawing = kavel::parse_drawing(text, "plan.json", scratch.path().string());
    EXPECT_EQ(drawing.name, "Plan-A.dwg");
    ASSERT_EQ(drawing.elements.size(), 9u);
    const auto& e = drawing.elements;
    EXPECT_EQ(e[0].kind, DrawingElement::Kind::clear);

    EXPECT_EQ(e[1].kind, DrawingElement::Kind::line);
    EXPECT_DOUBLE_EQ(e[1].points[1].x, 3.5);
    EXPECT_DOUBLE_EQ(e[1].points[1].y, -4);
    // The line gives no width, so it takes the default.
    EXPECT_DOUBLE_EQ(e[1].width, 0.25);  // the default pen
    EXPECT_FALSE(e[1].color.indexed);
    // The hex colour "#10a0Ff" mixes upper and lower case and still reads as 0x10, 0xA0, 0xFF.
    EXPECT_EQ(e[1].color.red, 0x10);
    EXPECT_EQ(e[1].color.green, 0xA0);
    EXPECT_EQ(e[1].color.blue, 0xFF);

    EXPECT_TRUE(e[2].closed);
    EXPECT_DOUBLE_EQ(e[2].width, 0.7);
    // The sum of three unsigned channels is 0 only when each one is 0.
    EXPECT_EQ(e[2].color.red + e[2].color.green + e[2].color.blue, 0);  // black by default

    EXPECT_TRUE(e[3].color.indexed);
    EXPECT_EQ(e[3].color.index, 7);
    EXPECT_TRUE(e[4].fill);
    EXPECT_EQ(e[4].color.blue, 3);
    EXPECT_DOUBLE_EQ(e[5].start_degrees, 270);
    EXPECT_DOUBLE_EQ(e[5].end_degrees, 90);
    EXPECT_EQ(e[6].kind, DrawingElement::Kind::dot);
    // The dot is the seventh element, index 6, and `position` holds that index.
    EXPECT_EQ(e[6].position, 6u);

    // index8: indices into a colour map of RGBA entries; the transparent pixel is seen.
    ASSERT_TRUE(e[7].picture);
    EXPECT_EQ(e[7].form, kavel::ImageForm::index8);
    EXPECT_DOUBLE_EQ(e[7].image_height, 4);
    // Only a height was given, so the width stays 0.
    EXPECT_DOUBLE_EQ(e[7].image_width, 0);
    // 6 indices, one for each pixel of the 3 x 2 picture.
    EXPECT_EQ(e[7].picture->indices.size(), 6u);
    // Each colour-map entry takes 4 bytes (RGBA), so the entry for index i starts at i * 4; the
    // first pixel's entry must be the red one.
    const std::uint8_t* first = &e[7].picture->colormap[e[7].picture->indices[0] * 4u];
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(first[1], 0);
    EXPECT_TRUE(e[7].picture->has_transparency);

    // Other forms: RGBA rows, top row first.
    ASSERT_TRUE(e[8].picture);
    EXPECT_EQ(e[8].form, kavel::ImageForm::rgb32);
    EXPECT_EQ(e[8].picture->width, 3);
    EXPECT_EQ(e[8].picture->height, 2);
    const std::vector<std::uint8_t>& rgba = e[8].picture->rgba;
    // 3 x 2 pixels of 4 bytes each give 24 bytes. Pixel n of row r starts at (r * 3 + n) * 4, so 8
    // is the third pixel of the top row, 16 the first pixel of the second row and 20 its third.
    ASSERT_EQ(rgba.size(), 24u);
    EXPECT_EQ(rgba[8 + 2], 255);  // blue pixel
    EXPECT_EQ(rgba[16 + 0], 0);   // black pixel of the second row
    EXPECT_EQ(rgba[20 + 3], 0);   // the transparent one
    EXPECT_TRUE(e[8].picture->has_transparency);
}

// read_drawing_file looks for images in the folder of the drawing file ("sheets"), not in the
// folder the test runs in.
TEST(DrawingFile, ImagesAreFoundBesideTheDrawingFile)
{
    Scratch scratch;
    fs::create_directories(scratch.path() / "sheets");
    write_test_png(scratch.path() / "sheets" / "pixels.png");
    const fs::path file = scratch.path() / "sheets" / "plan.json";
    std::ofstream(file) << R"({"elements": [{"type": "image", "file": "pixels.png", "at": [0, 0], "width": 3}]})";
    const kavel::Drawing drawing = kavel::read_drawing_file(file.string());
    ASSERT_EQ(drawing.elements.size(), 1u);
    EXPECT_EQ(drawing.elements[0].picture->width, 3);

    // The message gives the path as passed, followed by the system's reason in parentheses.
    const std::string missing = (scratch.path() / "none.json").string();
    try {
        kavel::read_drawing_file(missing);
        ADD_FAILURE() << "a missing file was read";
    } catch (const DrawingError& error) {
        EXPECT_EQ(std::string(error.what()), missing + ": cannot be read (No such file or directory)");
    }
    try {
        // A folder is refused with a message of its own rather than an error from the read.
        kavel::read_drawing_file(scratch.path().string());
        ADD_FAILURE() << "a folder was read";
    } catch (const DrawingError& error) {
        EXPECT_EQ(std::string(error.what()), scratch.path().string() + ": is a folder, not a drawing file");
    }
}

}  // namespace
