// Reading the drawing file of `kavel plot`: every field checked, every image loaded, before
// anything is drawn.
#include "drawing_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>
#include <png.h>

namespace kavel {

namespace {

using json = nlohmann::json;

// Where an error is: the file, then "elements[3] (polyline)" and the field.
class Place {
public:
    // The type part of the prefix is left out when it is empty, as it is while the type is not yet
    // known. For file "a.json", position 3 and type "polyline", fail("points[1]", "...") throws
    // "a.json: elements[3] (polyline) points[1]: ...".
    Place(const std::string& file, std::size_t position, const std::string& type)
        : prefix_(file + ": elements[" + std::to_string(position) + "]" + (type.empty() ? "" : " (" + type + ")"))
    {
    }

    [[noreturn]] void fail(const std::string& field, const std::string& what) const
    {
        throw DrawingError(prefix_ + (field.empty() ? "" : " " + field) + ": " + what);
    }

private:
    std::string prefix_;
};

// Refuses non-numbers, infinite values and values outside the inclusive range low..high. For
// example, "start" 4000 with the range -3600..3600 fails with "start: must lie within
// -3600..3600".
double number(const json& value, const Place& place, const std::string& field, double low, double high)
{
    if (!value.is_number()) {
        place.fail(field, "must be a number");
    }
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < low || v > high) {
        std::ostringstream range;
        range << "must lie within " << low << ".." << high;
        place.fail(field, range.str());
    }
    return v;
}

// Needs exactly two numbers, each within ±kDrawingLimitMm. The field name gains [0] or [1], so an
// error names the coordinate, as in "from[1]".
DrawingPoint point(const json& value, const Place& place, const std::string& field)
{
    if (!value.is_array() || value.size() != 2) {
        place.fail(field, "must be a point [x, y] in millimetres");
    }
    return {number(value[0], place, field + "[0]", -kDrawingLimitMm, kDrawingLimitMm),
            number(value[1], place, field + "[1]", -kDrawingLimitMm, kDrawingLimitMm)};
}

// The count is checked before any point is read, so a list that is too short or over the 1000000
// cap fails without reading coordinates. The cap also bounds the reserve. Field names carry the
// index, as in "points[4][0]".
std::vector<DrawingPoint> points(const json& value, const Place& place, const std::string& field, std::size_t at_least)
{
    if (!value.is_array()) {
        place.fail(field, "must be a list of points [[x, y], ...]");
    }
    if (value.size() < at_least) {
        place.fail(field,
                   "needs at least " + std::to_string(at_least) + " points, has " + std::to_string(value.size()));
    }
    if (value.size() > 1000000) {
        place.fail(field, "has more than 1000000 points");
    }
    std::vector<DrawingPoint> result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        result.push_back(point(value[i], place, field + "[" + std::to_string(i) + "]"));
    }
    return result;
}

bool boolean(const json& value, const Place& place, const std::string& field)
{
    // Only JSON true and false pass; 0 and 1 are refused.
    if (!value.is_boolean()) {
        place.fail(field, "must be true or false");
    }
    return value.get<bool>();
}

// Answers -1 for a character that is not a hex digit, which color treats as a bad colour.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Accepts three forms. A string must be exactly seven characters, "#" and six hex digits, and each
// pair gives high*16+low: "#1A80ff" gives red 26, green 128, blue 255. An array must hold three
// integers 0..255, and fractions are refused by is_number_integer. The object {"index": n} sets
// only indexed and index.
DrawingColor color(const json& value, const Place& place)
{
    const std::string field = "color";
    DrawingColor c;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        int digits[6] = {};
        bool good = text.size() == 7 && text[0] == '#';
        for (int i = 0; good && i < 6; ++i) {
            digits[i] = hex_digit(text[static_cast<std::size_t>(i) + 1]);
            good = digits[i] >= 0;
        }
        if (!good) {
            place.fail(field, "\"" + text + "\" is not a colour \"#RRGGBB\"");
        }
        c.red = static_cast<std::uint8_t>(digits[0] * 16 + digits[1]);
        c.green = static_cast<std::uint8_t>(digits[2] * 16 + digits[3]);
        c.blue = static_cast<std::uint8_t>(digits[4] * 16 + digits[5]);
        return c;
    }
    if (value.is_array()) {
        if (value.size() != 3) {
            place.fail(field, "must be [red, green, blue], \"#RRGGBB\" or {\"index\": n}");
        }
        const char* names[3] = {"[0]", "[1]", "[2]"};
        std::uint8_t* channels[3] = {&c.red, &c.green, &c.blue};
        for (std::size_t i = 0; i < 3; ++i) {
            if (!value[i].is_number_integer()) {
                place.fail(field + names[i], "must be a whole number 0..255");
            }
            // An unsigned value above 255 is mapped to 256 before the signed read. A value beyond
            // the signed range is therefore refused by the range check and never read through a
            // wrapping conversion.
            const std::int64_t v = value[i].is_number_unsigned() && value[i].get<std::uint64_t>() > 255
                ? 256
                : value[i].get<std::int64_t>();
            if (v < 0 || v > 255) {
                place.fail(field + names[i], "must be a whole number 0..255");
            }
            *channels[i] = static_cast<std::uint8_t>(v);
        }
        return c;
    }
    if (value.is_object()) {
        if (value.size() != 1 || !value.contains("index")) {
            place.fail(field, "a palette colour is {\"index\": n}");
        }
        const json& index = value["index"];
        // The unsigned test comes before get<std::int64_t> in the || chain, for the same reason as
        // in the array form above.
        if (!index.is_number_integer() || (index.is_number_unsigned() && index.get<std::uint64_t>() > 255)
            || index.get<std::int64_t>() < 0 || index.get<std::int64_t>() > 255) {
            place.fail(field + ".index", "must be a whole number 0..255");
        }
        c.indexed = true;
        c.index = static_cast<std::uint8_t>(index.get<std::int64_t>());
        return c;
    }
    // fail is [[noreturn]], so no return is needed after it. type_rule and image_form end the same
    // way.
    place.fail(field, "must be [red, green, blue], \"#RRGGBB\" or {\"index\": n}");
}

// Every required field must be present, optional fields may be, and any other key except "type" is
// refused.
struct TypeRule {
    const char* type;
    DrawingElement::Kind kind;
    std::initializer_list<const char*> required;
    std::initializer_list<const char*> optional;
};

// The order of this table is the order in which the unknown-type message lists the types.
const TypeRule kTypes[] = {
    {"clear", DrawingElement::Kind::clear, {}, {}},
    {"line", DrawingElement::Kind::line, {"from", "to"}, {"width", "color"}},
    {"polyline", DrawingElement::Kind::polyline, {"points"}, {"width", "color", "closed"}},
    {"polygon", DrawingElement::Kind::polygon, {"points"}, {"color"}},
    {"circle", DrawingElement::Kind::circle, {"center", "radius"}, {"width", "color", "fill"}},
    {"arc", DrawingElement::Kind::arc, {"center", "radius", "start", "end"}, {"width", "color"}},
    {"dot", DrawingElement::Kind::dot, {"at"}, {"color"}},
    {"image", DrawingElement::Kind::image, {"file", "at"}, {"width", "height", "form"}},
};

// Joins the names with ", ". An empty list gives an empty string.
std::string list_names(std::initializer_list<const char*> names)
{
    std::string text;
    for (const char* name : names) {
        text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return text;
}

const TypeRule& type_rule(const json& element, const Place& place)
{
    // Presence and string type are checked before the lookup, so get<std::string> cannot throw
    // here.
    if (!element.contains("type")) {
        place.fail("type", "is missing");
    }
    if (!element["type"].is_string()) {
        place.fail("type", "must be a text");
    }
    const std::string type = element["type"].get<std::string>();
    for (const TypeRule& rule : kTypes) {
        if (type == rule.type) {
            return rule;
        }
    }
    std::string known;
    for (const TypeRule& rule : kTypes) {
        known += (known.empty() ? "" : ", ") + std::string(rule.type);
    }
    place.fail("type", "\"" + type + "\" is not an element type (" + known + ")");
}

// Required fields are checked first, so a missing field is reported before an unknown one. The
// list in the message puts required fields before optional ones and adds ", " only when both lists
// are non-empty. For example, "clear" with "color" gives "color: is not a field of a clear (it has
// none)".
void check_fields(const json& element, const TypeRule& rule, const Place& place)
{
    for (const char* name : rule.required) {
        if (!element.contains(name)) {
            place.fail(name, "is missing");
        }
    }
    for (const auto& [name, value] : element.items()) {
        (void)value;
        bool known = name == "type";
        for (const char* field : rule.required) {
            known = known || name == field;
        }
        for (const char* field : rule.optional) {
            known = known || name == field;
        }
        if (!known) {
            const std::string all = list_names(rule.required)
                + (rule.optional.size() > 0 && rule.required.size() > 0 ? ", " : "") + list_names(rule.optional);
            place.fail(name,
                       "is not a field of a " + std::string(rule.type)
                           + (all.empty() ? " (it has none)" : " (fields: " + all + ")"));
        }
    }
}

ImageForm image_form(const json& value, const Place& place)
{
    // The names match exactly, with case; anything else, including a value that is not a string,
    // fails.
    if (value.is_string()) {
        const std::string form = value.get<std::string>();
        if (form == "rgb32") {
            return ImageForm::rgb32;
        }
        if (form == "index8") {
            return ImageForm::index8;
        }
        if (form == "bitonal") {
            return ImageForm::bitonal;
        }
        if (form == "banded") {
            return ImageForm::banded;
        }
    }
    place.fail("form", "must be \"rgb32\", \"index8\", \"bitonal\" or \"banded\"");
}

DrawingElement element_from(const json& element, std::size_t position, const std::string& path,
                            const std::string& base_folder)
{
    if (!element.is_object()) {
        Place(path, position, "").fail("", "must be an object with a \"type\"");
    }
    // Errors about the type itself use a Place without a type. Once the rule is known, later
    // errors name it.
    const Place typeless(path, position, "");
    const TypeRule& rule = type_rule(element, typeless);
    const Place place(path, position, rule.type);
    check_fields(element, rule, place);

    DrawingElement e;
    e.kind = rule.kind;
    e.position = position;
    if (element.contains("color")) {
        e.color = color(element["color"], place);
    }
    // For an image, "width" is its size in millimetres, not a line width. It is read in the image
    // case with the range up to kDrawingLimitMm and not kDrawingMaxWidthMm.
    if (element.contains("width") && rule.kind != DrawingElement::Kind::image) {
        e.width = number(element["width"], place, "width", 0.0, kDrawingMaxWidthMm);
    }
    switch (rule.kind) {
    case DrawingElement::Kind::clear: break;
    case DrawingElement::Kind::line:
        e.points = {point(element["from"], place, "from"), point(element["to"], place, "to")};
        break;
    case DrawingElement::Kind::polyline:
        e.points = points(element["points"], place, "points", 2);
        if (element.contains("closed")) {
            e.closed = boolean(element["closed"], place, "closed");
        }
        break;
    case DrawingElement::Kind::polygon: e.points = points(element["points"], place, "points", 3); break;
    case DrawingElement::Kind::circle:
    case DrawingElement::Kind::arc:
        e.center = point(element["center"], place, "center");
        e.radius = number(element["radius"], place, "radius", 0.0, kDrawingLimitMm);
        // number accepts its lower bound of 0, so a zero radius is refused separately.
        if (e.radius <= 0) {
            place.fail("radius", "must be greater than 0");
        }
        if (rule.kind == DrawingElement::Kind::circle) {
            if (element.contains("fill")) {
                e.fill = boolean(element["fill"], place, "fill");
            }
        } else {
            // Each angle lies within ±3600 degrees. No order between start and end is required
            // here.
            e.start_degrees = number(element["start"], place, "start", -3600.0, 3600.0);
            e.end_degrees = number(element["end"], place, "end", -3600.0, 3600.0);
        }
        break;
    case DrawingElement::Kind::dot: e.points = {point(element["at"], place, "at")}; break;
    case DrawingElement::Kind::image: {
        e.points = {point(element["at"], place, "at")};
        if (element.contains("width")) {
            e.image_width = number(element["width"], place, "width", 0.0, kDrawingLimitMm);
            if (e.image_width <= 0) {
                place.fail("width", "must be greater than 0");
            }
        }
        if (element.contains("height")) {
            e.image_height = number(element["height"], place, "height", 0.0, kDrawingLimitMm);
            if (e.image_height <= 0) {
                place.fail("height", "must be greater than 0");
            }
        }
        // Whichever of width and height was read is already above 0 here. This check refuses the
        // element only when both remain at 0 or below.
        if (e.image_width <= 0 && e.image_height <= 0) {
            place.fail("width", "an image needs a width or a height in millimetres");
        }
        if (element.contains("form")) {
            e.form = image_form(element["form"], place);
        }
        // The type is checked before get, so a file value that is not a string fails with this
        // message and not a JSON exception. An empty name is also refused.
        if (!element["file"].is_string() || element["file"].get<std::string>().empty()) {
            place.fail("file", "must name a PNG file");
        }
        e.file = element["file"].get<std::string>();
        std::filesystem::path file(e.file);
        // Relative paths resolve against base_folder and not the working directory. For drawing
        // "plots/a.json" and file "img/p.png", the picture read is "plots/img/p.png".
        if (file.is_relative()) {
            file = std::filesystem::path(base_folder) / file;
        }
        try {
            // Only the index8 form asks for palette indices; every other form reads RGBA. Reading
            // errors and out-of-memory are rethrown with this element's place and the file name.
            e.picture = std::make_shared<DrawingPicture>(read_png_picture(file.string(), e.form == ImageForm::index8));
        } catch (const DrawingError& error) {
            place.fail("file", "\"" + e.file + "\": " + error.what());
        } catch (const std::bad_alloc&) {
            place.fail("file", "\"" + e.file + "\": out of memory");
        }
        break;
    }
    }
    return e;
}

}  // namespace

DrawingPicture read_png_picture(const std::string& path, bool indexed)
{
    std::error_code ec;
    // Checked before libpng is called, so a missing file and a folder get their own messages. The
    // messages carry no path, because callers add the place.
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw DrawingError(std::filesystem::exists(path, ec) ? "is not a file" : "no such file");
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        const std::string reason = image.message;
        png_image_free(&image);
        throw DrawingError("not a readable PNG file (" + reason + ")");
    }
    // A PNG header may claim any size: refuse a picture too large to hold before allocating.
    if (static_cast<std::int64_t>(image.width) * image.height > kDrawingMaxPicturePixels) {
        png_image_free(&image);
        throw DrawingError("the picture has more than " + std::to_string(kDrawingMaxPicturePixels) + " pixels");
    }

    DrawingPicture picture;
    picture.width = static_cast<std::int32_t>(image.width);
    picture.height = static_cast<std::int32_t>(image.height);
    bool read;
    // PNG_FORMAT_RGBA_COLORMAP gives one index byte per pixel into RGBA colormap entries. The
    // colormap buffer is sized for the maximum and then cut to the colormap_entries*4 bytes
    // actually filled.
    if (indexed) {
        image.format = PNG_FORMAT_RGBA_COLORMAP;
        picture.indices.resize(PNG_IMAGE_SIZE(image));
        picture.colormap.resize(PNG_IMAGE_COLORMAP_SIZE(image));
        // A row stride of 0 lets libpng use the natural row length.
        read = png_image_finish_read(&image, nullptr, picture.indices.data(), 0, picture.colormap.data()) != 0;
        picture.colormap.resize(static_cast<std::size_t>(image.colormap_entries) * 4);
        // Alpha is every fourth byte, starting at 3. Any alpha below 128 marks the picture as
        // having transparency. The scan is skipped when reading failed.
        for (std::size_t i = 3; read && i < picture.colormap.size(); i += 4) {
            picture.has_transparency = picture.has_transparency || picture.colormap[i] < 128;
        }
    } else {
        image.format = PNG_FORMAT_RGBA;
        picture.rgba.resize(PNG_IMAGE_SIZE(image));
        read = png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
        for (std::size_t i = 3; read && i < picture.rgba.size(); i += 4) {
            picture.has_transparency = picture.has_transparency || picture.rgba[i] < 128;
        }
    }
    // The message is copied before png_image_free releases the image.
    const std::string reason = image.message;
    png_image_free(&image);
    if (!read) {
        throw DrawingError("the PNG data is damaged (" + reason + ")");
    }
    return picture;
}

Drawing parse_drawing(const std::string& text, const std::string& path, const std::string& base_folder)
{
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& error) {
        // Also a number too large for any type (out_of_range), not only a syntax error.
        throw DrawingError(path + ": not a JSON document: " + error.what());
    }
    // Only "name" and "elements" are allowed at the top level. "elements" is required and "name"
    // is optional.
    if (!document.is_object()) {
        throw DrawingError(path + ": a drawing is a JSON object with \"elements\"");
    }
    for (const auto& [name, value] : document.items()) {
        (void)value;
        if (name != "name" && name != "elements") {
            throw DrawingError(path + ": " + name + ": unknown field (known: name, elements)");
        }
    }
    Drawing drawing;
    drawing.path = path;
    if (document.contains("name")) {
        if (!document["name"].is_string()) {
            throw DrawingError(path + ": name: must be a text");
        }
        drawing.name = document["name"].get<std::string>();
    }
    if (!document.contains("elements")) {
        throw DrawingError(path + ": elements: is missing");
    }
    const json& elements = document["elements"];
    if (!elements.is_array()) {
        throw DrawingError(path + ": elements: must be a list of drawing elements");
    }
    drawing.elements.reserve(elements.size());
    // Elements are parsed in order and the first bad one throws. A Drawing is therefore returned
    // only when every element is valid and every image is loaded.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        drawing.elements.push_back(element_from(elements[i], i, path, base_folder));
    }
    return drawing;
}

Drawing read_drawing_file(const std::string& path)
{
    std::error_code ec;
    // A folder is refused before it is opened, so it gets its own message.
    if (std::filesystem::is_directory(path, ec)) {
        throw DrawingError(path + ": is a folder, not a drawing file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw DrawingError(path + ": cannot be read (" + std::strerror(errno) + ")");
    }
    std::stringstream text;
    text << in.rdbuf();
    // Only a read error fails here. An empty file goes on to json::parse, which reports it as not
    // a JSON document.
    if (in.bad()) {
        throw DrawingError(path + ": cannot be read");
    }
    // A path with no folder part resolves against ".": "a.json" gives ".", and "d/a.json" gives
    // "d".
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return parse_drawing(text.str(), path, folder.empty() ? std::string(".") : folder.string());
}

}  // namespace kavel
