// A drawing file's elements drawn through the host renderer at the device's resolution.
#include "drawing_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kavel/counted.h"
#include "kavel/host_renderer.h"
#include "kavel/rendition.h"
#include "kavel/shared_image.h"

namespace kavel {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPi = 3.14159265358979323846;
// Largest shared image the host builds for one element, in pixels (1 GiB of RGB32).
constexpr std::int64_t kMaxImagePixels = 256LL * 1024 * 1024;

// Builds the prefix of every render message, such as "plan.json: elements[3] (circle)". The names
// array follows the order of DrawingElement::Kind, so a new kind needs its name added at the same
// position.
std::string element_place(const Drawing& drawing, const DrawingElement& element)
{
    static const char* const names[] = {"clear", "line", "polyline", "polygon", "circle", "arc", "dot", "image"};
    return drawing.path + ": elements[" + std::to_string(element.position) + "] ("
        + names[static_cast<int>(element.kind)] + ")";
}

// Packs the channels with red in bits 16..23, green in 8..15 and blue in 0..7, leaving the top
// byte 0. For example, (255, 128, 0) becomes 0xFF8000.
std::uint32_t word_of(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) | blue;
}

// Compares squared RGB distance against every palette entry. The strict less-than keeps the lowest
// index among equally near entries, and an empty palette yields 0. The largest distance, 3 * 255 *
// 255 = 195075, fits a long.
int nearest_entry(const KT_Palette& palette, std::uint32_t word)
{
    const int size = palette.get_size();
    int best = 0;
    long best_distance = std::numeric_limits<long>::max();
    for (int i = 0; i < size; ++i) {
        const std::uint32_t entry = palette.get_entry(i);
        const long dr = static_cast<long>((entry >> 16) & 0xFF) - static_cast<long>((word >> 16) & 0xFF);
        const long dg = static_cast<long>((entry >> 8) & 0xFF) - static_cast<long>((word >> 8) & 0xFF);
        const long db = static_cast<long>(entry & 0xFF) - static_cast<long>(word & 0xFF);
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

// An RGBA pixel over white paper: what a partly transparent pixel looks like printed.
std::uint8_t over_white(std::uint8_t channel, std::uint8_t alpha)
{
    // Blends with white in integer arithmetic and rounds to nearest. Alpha 255 returns the channel
    // unchanged, and alpha 0 gives 255. Channel 0 at alpha 128 gives (0 + 255 * 127 + 127) / 255 =
    // 127.
    return static_cast<std::uint8_t>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The host word of an RGBA picture pixel, in memory order blue, green, red, a top byte of 255;
// with `keep_transparency`, a mostly transparent pixel is white with a top byte of 0.
std::uint32_t rgb32_word(const std::uint8_t* p, bool keep_transparency)
{
    // Below half opacity (alpha under 128), a pixel becomes white with a top byte of 0, the mark
    // that make_banded leaves unpainted. Otherwise the pixel is flattened over white and keeps a
    // top byte of 255.
    if (keep_transparency && p[3] < 128) {
        return 0x00FFFFFFu;
    }
    // The picture is RGBA, so p[2] (blue) goes first. memcpy fixes the byte order in memory
    // whatever the integer's endianness.
    const std::uint8_t bytes[4] = {over_white(p[2], p[3]), over_white(p[1], p[3]), over_white(p[0], p[3]), 255};
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

class Element_Drawer {
public:
    // scale_ is device pixels per millimetre: at 360 dpi, 360 / 25.4 gives about 14.17. The drawer
    // keeps references to the drawing, renderer and target, so all three must outlive it.
    Element_Drawer(const Drawing& drawing, KT_Host_Renderer& renderer, const RenderTarget& target)
        : drawing_(drawing), renderer_(renderer), target_(target), scale_(target.dpi / kMmPerInch)
    {
    }

    void draw(const DrawingElement& element)
    {
        const std::string where = element_place(drawing_, element);
        KT_Rendition rendition;
        // The colour is resolved before the switch, so an indexed colour the palette lacks throws
        // even for a clear element.
        const ResolvedColor color = resolve_color(element.color, target_, where);
        rendition.set_color(color.word);
        rendition.set_color_index(color.index);
        // The renderer gets the width in device pixels, at least one, while the rendition's line
        // weight gets millimetres. For example, 0.25 mm is 3.54 px at 360 dpi, and 0.71 px at 72
        // dpi is raised to 1.
        const double width = std::max(1.0, element.width * scale_);

        switch (element.kind) {
        case DrawingElement::Kind::clear: renderer_.clear(); break;
        case DrawingElement::Kind::line:
            rendition.set_line_weight(static_cast<float>(element.width));
            renderer_.line(rendition, px(element.points[0].x), px(element.points[0].y), px(element.points[1].x),
                           px(element.points[1].y), width);
            break;
        case DrawingElement::Kind::polyline: {
            rendition.set_line_weight(static_cast<float>(element.width));
            std::vector<double> xy;
            for (const DrawingPoint& p : element.points) {
                xy.push_back(px(p.x));
                xy.push_back(px(p.y));
            }
            // Closing repeats the first vertex at the end, so a closed triangle goes to the
            // renderer as four points.
            if (element.closed) {
                xy.push_back(xy[0]);
                xy.push_back(xy[1]);
            }
            renderer_.polyline(rendition, xy.data(), static_cast<std::int32_t>(xy.size() / 2), width);
            break;
        }
        // Polygon vertices are rounded to whole device pixels, unlike polyline points, which keep
        // fractional pixel coordinates. No pen width is passed.
        case DrawingElement::Kind::polygon: {
            std::vector<KT_DCI_Point> points;
            for (const DrawingPoint& p : element.points) {
                points.push_back(device_point(p.x, p.y));
            }
            renderer_.polygon(rendition, points.data(), static_cast<std::int32_t>(points.size()));
            break;
        }
        case DrawingElement::Kind::circle: draw_circle(element, rendition, width); break;
        case DrawingElement::Kind::arc: draw_arc(element, rendition, width); break;
        case DrawingElement::Kind::dot: {
            const KT_DCI_Point point = device_point(element.points[0].x, element.points[0].y);
            renderer_.dot(rendition, point);
            break;
        }
        case DrawingElement::Kind::image: draw_image(element, rendition, where); break;
        }
    }

private:
    double px(double mm) const { return mm * scale_; }

    // Rounds to the nearest pixel with z set to 0. kDrawingLimitMm keeps the rounded values within
    // 32 bits at any resolution.
    KT_DCI_Point device_point(double x_mm, double y_mm) const
    {
        return {static_cast<std::int32_t>(std::lround(px(x_mm))), static_cast<std::int32_t>(std::lround(px(y_mm))), 0};
    }

    // A filled circle is a polygon of n rounded vertices with no pen width. An outline is an open
    // polyline of n + 1 points, drawn with its line weight set on a copy of the rendition.
    void draw_circle(const DrawingElement& element, const KT_Rendition& rendition, double width)
    {
        const double r = px(element.radius);
        const int n = circle_segments(r);
        const double cx = px(element.center.x);
        const double cy = px(element.center.y);
        if (element.fill) {
            std::vector<KT_DCI_Point> points;
            for (int i = 0; i < n; ++i) {
                const double a = 2 * kPi * i / n;
                points.push_back({static_cast<std::int32_t>(std::lround(cx + r * std::cos(a))),
                                  static_cast<std::int32_t>(std::lround(cy + r * std::sin(a))), 0});
            }
            renderer_.polygon(rendition, points.data(), static_cast<std::int32_t>(points.size()));
            return;
        }
        std::vector<double> xy;
        for (int i = 0; i <= n; ++i) {
            // The i % n turns the last angle back into exactly 0, so the outline ends on its first
            // point with no rounding gap at 2π.
            const double a = 2 * kPi * (i % n) / n;
            xy.push_back(cx + r * std::cos(a));
            xy.push_back(cy + r * std::sin(a));
        }
        KT_Rendition outline(rendition);
        outline.set_line_weight(static_cast<float>(element.width));
        renderer_.polyline(outline, xy.data(), static_cast<std::int32_t>(xy.size() / 2), width);
    }

    void draw_arc(const DrawingElement& element, const KT_Rendition& rendition, double width)
    {
        // A negative sweep wraps forward: start 350 and end 10 give -340, which becomes 20
        // degrees. Start 0 and end 360 give a full circle, and equal angles give a sweep of 0.
        double sweep = element.end_degrees - element.start_degrees;
        // Counter-clockwise from start to end; a sweep of a whole turn or more is a full circle.
        if (sweep >= 360.0 || sweep <= -360.0) {
            sweep = 360.0;
        } else if (sweep < 0) {
            sweep += 360.0;
        }
        const double r = px(element.radius);
        // Segments are the full-circle count scaled by the sweep: a 90-degree arc of a 45-segment
        // circle gets ceil(11.25) = 12. A zero sweep still gets one segment, two equal points.
        const int n = std::max(1, static_cast<int>(std::ceil(circle_segments(r) * sweep / 360.0)));
        const double cx = px(element.center.x);
        const double cy = px(element.center.y);
        std::vector<double> xy;
        for (int i = 0; i <= n; ++i) {
            // Angles run from the unnormalised start degrees; cos and sin accept any angle, so a
            // start of 450 behaves as 90.
            const double a = (element.start_degrees + sweep * i / n) * kPi / 180.0;
            xy.push_back(cx + r * std::cos(a));
            xy.push_back(cy + r * std::sin(a));
        }
        KT_Rendition outline(rendition);
        outline.set_line_weight(static_cast<float>(element.width));
        renderer_.polyline(outline, xy.data(), static_cast<std::int32_t>(xy.size() / 2), width);
    }

    void draw_image(const DrawingElement& element, const KT_Rendition& rendition, const std::string& where)
    {
        const DrawingPicture& picture = *element.picture;
        double width_mm = element.image_width;
        double height_mm = element.image_height;
        // A zero size is taken from the picture's aspect ratio. For example, a width of 80 mm and
        // height 0 on a 400 x 300 picture give 60 mm.
        if (width_mm <= 0) {
            width_mm = height_mm * picture.width / picture.height;
        }
        if (height_mm <= 0) {
            height_mm = width_mm * picture.height / picture.width;
        }
        const double w = std::max(1.0, std::round(px(width_mm)));
        const double h = std::max(1.0, std::round(px(height_mm)));
        // The test runs in doubles, before the casts to int32, so an oversized image is reported
        // rather than wrapped. The message names the width field, in the manner of the parser's
        // messages.
        if (w * h > static_cast<double>(kMaxImagePixels) || w > 1e9 || h > 1e9) {
            throw DrawingRenderError(where + " width: the image would have " + std::to_string(std::llround(w)) + " x "
                                     + std::to_string(std::llround(h)) + " pixels at "
                                     + std::to_string(std::lround(target_.dpi))
                                     + " dpi, more than the host draws at once");
        }
        const auto width = static_cast<std::int32_t>(w);
        const auto height = static_cast<std::int32_t>(h);

        // Nearest-neighbour resampling to the device's pixels: column j takes picture column
        // columns[j], row i picture row rows[i].
        std::vector<std::int32_t> columns(static_cast<std::size_t>(width));
        std::vector<std::int32_t> rows(static_cast<std::size_t>(height));
        // Each device pixel samples the picture at its centre. A 400-pixel-wide picture drawn 1134
        // wide maps column 0 to floor(0.5 * 400 / 1134) = 0 and column 1133 to 399; min keeps a
        // rounded value off picture.width. Rows never decrease, so repeated rows are adjacent.
        for (std::int32_t j = 0; j < width; ++j) {
            columns[static_cast<std::size_t>(j)] =
                std::min(picture.width - 1, static_cast<std::int32_t>((j + 0.5) * picture.width / width));
        }
        for (std::int32_t i = 0; i < height; ++i) {
            rows[static_cast<std::size_t>(i)] =
                std::min(picture.height - 1, static_cast<std::int32_t>((i + 0.5) * picture.height / height));
        }

        KT_Counted_Ref<KT_Shared_Image> pixels;
        switch (element.form) {
        case ImageForm::index8: pixels.assign(make_index8(picture, columns, rows)); break;
        case ImageForm::bitonal: pixels.assign(make_bitonal(picture, columns, rows)); break;
        case ImageForm::rgb32:
        case ImageForm::banded:
            pixels.assign(make_rgb32(picture, columns, rows, element.form == ImageForm::banded));
            break;
        }
        // A null result from any make_ function is reported as out of memory for this element.
        if (!pixels) {
            throw DrawingRenderError(where + " file: out of memory for the image");
        }
        // drawn is the plain image except in the banded form. There it is a banded image built
        // from pixels, whose mostly transparent pixels already carry a top byte of 0 from
        // make_rgb32.
        KT_Counted_Ref<KT_Shared_Image> drawn(pixels);
        if (element.form == ImageForm::banded) {
            // Transparent pixels of the picture keep a top byte of 0 and are left unpainted.
            drawn.assign(KT_Shared_Image::make_banded(*pixels.get(), 0, picture.has_transparency ? 0 : -1));
            if (!drawn) {
                throw DrawingRenderError(where + " file: out of memory for the banded image");
            }
        }
        // The element's corner is the bottom-left; the renderer takes the top-left.
        const KT_DCI_Point corner = device_point(element.points[0].x, element.points[0].y);
        // Device y grows upwards, so the top row lies height - 1 above the corner: corner y 100
        // with height 50 gives 149. It is summed in 64 bits and clamped to the int32 maximum.
        const std::int64_t top = static_cast<std::int64_t>(corner.y) + height - 1;
        const KT_DCI_Point top_left{
            corner.x, static_cast<std::int32_t>(std::min<std::int64_t>(top, std::numeric_limits<std::int32_t>::max())),
            0};
        renderer_.image(rendition, top_left, *drawn.get());
    }

    static KT_Shared_Image* make_rgb32(const DrawingPicture& picture, const std::vector<std::int32_t>& columns,
                                       const std::vector<std::int32_t>& rows, bool keep_transparency)
    {
        // Written straight into the image's own rows: a photograph at device resolution is
        // large, and a second copy of it would double the memory the plot needs. Each picture
        // row is converted once into host words; a row that repeats the one above is a copy of it.
        std::vector<std::uint32_t> words(static_cast<std::size_t>(picture.width));
        // converted names the picture row now held in words (-1 for none), and previous points to
        // the last target row written.
        std::int32_t converted = -1;
        const std::uint8_t* previous = nullptr;
        const std::size_t stride = columns.size() * 4;
        const auto write_row = [&](std::int32_t i, std::uint8_t* target) {
            const std::int32_t source_row = rows[static_cast<std::size_t>(i)];
            // A target row whose source row matches the one just converted copies the previous
            // target row whole. The per-pixel conversion thus runs once per distinct source row: a
            // 300-row picture drawn 900 rows high converts 300 rows.
            if (source_row == converted && previous != nullptr) {
                std::memcpy(target, previous, stride);
                previous = target;
                return;
            }
            const std::uint8_t* source = picture.rgba.data() + static_cast<std::size_t>(source_row) * picture.width * 4;
            for (std::size_t x = 0; x < words.size(); ++x) {
                words[x] = rgb32_word(source + x * 4, keep_transparency);
            }
            for (std::size_t j = 0; j < columns.size(); ++j) {
                std::memcpy(target + j * 4, &words[static_cast<std::size_t>(columns[j])], 4);
            }
            converted = source_row;
            previous = target;
        };
        return KT_Shared_Image::create_rgb32(static_cast<std::int32_t>(columns.size()),
                                             static_cast<std::int32_t>(rows.size()), write_row);
    }

    static KT_Shared_Image* make_index8(const DrawingPicture& picture, const std::vector<std::int32_t>& columns,
                                        const std::vector<std::int32_t>& rows)
    {
        // Entries beyond the colour map stay white with a top byte of 0, so an index past the map
        // draws white. Map entries are flattened over white and packed by word_of, also with a top
        // byte of 0.
        std::uint32_t palette[256];
        for (std::uint32_t& entry : palette) {
            entry = 0x00FFFFFF;
        }
        const std::size_t entries = std::min<std::size_t>(256, picture.colormap.size() / 4);
        for (std::size_t k = 0; k < entries; ++k) {
            const std::uint8_t* c = picture.colormap.data() + k * 4;
            palette[k] = word_of(over_white(c[0], c[3]), over_white(c[1], c[3]), over_white(c[2], c[3]));
        }
        // Index rows are padded to a multiple of four bytes: 1134 columns give a stride of 1136.
        const std::size_t stride = (columns.size() + 3) / 4 * 4;
        std::vector<std::uint8_t> out(stride * rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::uint8_t* source = picture.indices.data() + static_cast<std::size_t>(rows[i]) * picture.width;
            for (std::size_t j = 0; j < columns.size(); ++j) {
                out[i * stride + j] = source[columns[j]];
            }
        }
        return KT_Shared_Image::create_index8(static_cast<std::int32_t>(columns.size()),
                                              static_cast<std::int32_t>(rows.size()), out.data(),
                                              static_cast<std::int32_t>(stride), palette);
    }

    static KT_Shared_Image* make_bitonal(const DrawingPicture& picture, const std::vector<std::int32_t>& columns,
                                         const std::vector<std::int32_t>& rows)
    {
        // Bit rows are padded to whole 32-bit words: 1134 columns give (1134 + 31) / 32 * 4 = 144
        // bytes.
        const std::size_t stride = (columns.size() + 31) / 32 * 4;
        std::vector<std::uint8_t> out(stride * rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::uint8_t* source = picture.rgba.data() + static_cast<std::size_t>(rows[i]) * picture.width * 4;
            for (std::size_t j = 0; j < columns.size(); ++j) {
                const std::uint8_t* p = source + static_cast<std::size_t>(columns[j]) * 4;
                // Grey is weighted 30/59/11 over white. A pixel below 128 sets its bit, the most
                // significant bit first, at byte j / 8. The zeroed buffer leaves every other pixel
                // light, as bitonal_set_is_dark expects.
                const int grey =
                    (30 * over_white(p[0], p[3]) + 59 * over_white(p[1], p[3]) + 11 * over_white(p[2], p[3])) / 100;
                if (grey < 128) {
                    out[i * stride + j / 8] |= static_cast<std::uint8_t>(0x80u >> (j % 8));
                }
            }
        }
        return KT_Shared_Image::create_bitonal(
            static_cast<std::int32_t>(columns.size()), static_cast<std::int32_t>(rows.size()), out.data(),
            static_cast<std::int32_t>(stride), KT_Bitonal_Format{KT_Bitonal_Format::bitonal_set_is_dark, 1});
    }

    const Drawing& drawing_;
    KT_Host_Renderer& renderer_;
    const RenderTarget& target_;
    double scale_;
};

}  // namespace

int circle_segments(double radius_px)
{
    // The negated test also sends NaN, zero and tiny radii to the minimum of 8.
    if (!(radius_px > 0.5)) {
        return 8;
    }
    // A chord of n segments strays r(1 - cos(π/n)) from the circle; holding this to 0.25 px gives
    // this n. For r = 100, acos(0.9975) is about 0.0707, so n is about 44.4, which rounds up to
    // 45; the result is clamped to 8..8192.
    const double n = kPi / std::acos(1.0 - 0.25 / radius_px);
    return static_cast<int>(std::clamp(std::ceil(n), 8.0, 8192.0));
}

ResolvedColor resolve_color(const DrawingColor& color, const RenderTarget& target, const std::string& where)
{
    const int size = target.palette.get_size();
    // An indexed colour must be below the palette size, so an empty palette rejects every index.
    // The word is that entry's low 24 bits.
    if (color.indexed) {
        if (color.index >= size) {
            throw DrawingRenderError(where + " color.index: " + std::to_string(color.index)
                                     + " is not an entry of the device palette, which has " + std::to_string(size)
                                     + " entries");
        }
        return {target.palette.get_entry(color.index) & 0x00FFFFFFu, color.index};
    }
    const std::uint32_t word = word_of(color.red, color.green, color.blue);
    // An RGB colour keeps its exact word and carries the nearest palette index alongside, or 0
    // when the palette is empty.
    const int index = size > 0 ? nearest_entry(target.palette, word) : 0;
    return {word, static_cast<std::uint8_t>(index)};
}

void render_drawing(const Drawing& drawing, KT_Host_Renderer& renderer, const RenderTarget& target, bool (*cancelled)())
{
    Element_Drawer drawer(drawing, renderer, target);
    for (const DrawingElement& element : drawing.elements) {
        // Cancellation is asked before every element, the first included. Stopping returns quietly
        // and leaves the elements already drawn; an exception from draw ends the loop at that
        // element.
        if (cancelled != nullptr && cancelled()) {
            return;
        }
        drawer.draw(element);
    }
}

}  // namespace kavel
