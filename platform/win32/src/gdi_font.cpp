// Text through FreeType: glyphs of a sans font, anti-aliased, sized so that the font's
// average character width is the template font's (the window manager's font metrics), and
// placed in cells of the template font's height.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <tuple>

#include "gdi_internal.h"
#include "window_internal.h"

namespace kvwin::gdi {
namespace {

struct FaceFiles {
    const char* regular;
    const char* bold;
};

// The faces tried when no file is named, best first. Scaled to the template's average width,
// Liberation Sans keeps the proportions of the templates' "MS Sans Serif" (small letters as
// narrow against the capitals), so a text that fitted its control for the templates' designers
// fits here. DejaVu Sans, wider in its small letters, runs a few pixels long: the fallback.
constexpr FaceFiles kDefaultFaces[] = {
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
     "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
};

struct Glyph {
    int left = 0;  // from the pen position to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    int advance = 0;
    std::vector<std::uint8_t> coverage;
};

struct Engine {
    std::mutex lock;
    bool tried = false;
    std::string file;  // empty: the default
    std::string error;
    FT_Library library = nullptr;
    FT_Face regular = nullptr;
    FT_Face bold = nullptr;
    double average_em = 0.6;  // the average advance of the letters, in ems
    std::map<std::tuple<int, bool, char32_t>, Glyph> glyphs;

    void close()
    {
        glyphs.clear();
        if (bold != nullptr && bold != regular)
            FT_Done_Face(bold);
        if (regular != nullptr)
            FT_Done_Face(regular);
        bold = regular = nullptr;
        tried = false;
        error.clear();
    }
};

Engine& engine()
{
    static Engine e;
    return e;
}

std::string chosen_file(const Engine& e)
{
    if (!e.file.empty()) {
        return e.file;
    }
    const char* env = std::getenv("KV_FONT_FILE");
    if (env != nullptr && *env != '\0') {
        return env;
    }
    for (const FaceFiles& face : kDefaultFaces) {
        if (access(face.regular, R_OK) == 0) {
            return face.regular;
        }
    }
    return kDefaultFaces[std::size(kDefaultFaces) - 1].regular;  // missing too: the message names it
}

// The bold companion of a default face; a file named by the user has none.
const char* bold_file(const std::string& regular)
{
    for (const FaceFiles& face : kDefaultFaces) {
        if (regular == face.regular) {
            return face.bold;
        }
    }
    return nullptr;
}

// Under the lock: loads the faces once; false (with the reason kept) when they cannot be.
bool ready(Engine& e)
{
    if (e.tried) {
        return e.regular != nullptr;
    }
    e.tried = true;
    if (e.library == nullptr && FT_Init_FreeType(&e.library) != 0) {
        e.error = "cannot start FreeType";
    }
    const std::string file = chosen_file(e);
    if (e.error.empty()) {
        if (const FT_Error failed = FT_New_Face(e.library, file.c_str(), 0, &e.regular)) {
            e.regular = nullptr;
            e.error = "cannot load the font file " + file + " (FreeType error " + std::to_string(failed) + ")";
        }
    }
    if (!e.error.empty()) {
        std::fprintf(stderr, "win32: %s: text is drawn without glyphs\n", e.error.c_str());
        return false;
    }
    e.bold = e.regular;
    const char* bold = bold_file(file);
    if (bold != nullptr && FT_New_Face(e.library, bold, 0, &e.bold) != 0) {
        e.bold = e.regular;
    }
    // The average advance of the letters, as the template metrics count a font's width.
    long total = 0;
    int letters = 0;
    for (char32_t c : std::u32string(U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        if (FT_Load_Char(e.regular, c, FT_LOAD_NO_SCALE) == 0) {
            total += e.regular->glyph->advance.x;
            ++letters;
        }
    }
    if (letters > 0 && e.regular->units_per_EM > 0) {
        e.average_em = static_cast<double>(total) / letters / e.regular->units_per_EM;
    }
    return true;
}

// Under the lock, with the engine ready.
const Glyph& glyph(Engine& e, const FontMetrics& font, char32_t c)
{
    const auto key = std::make_tuple(font.pixel_size, font.bold, c);
    auto it = e.glyphs.find(key);
    if (it != e.glyphs.end()) {
        return it->second;
    }
    Glyph g;
    FT_Face face = font.bold ? e.bold : e.regular;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font.pixel_size));
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
        for (int row = 0; row < g.rows; ++row) {
            const unsigned char* src = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(row) * slot->bitmap.pitch;
            std::copy(src, src + g.width, g.coverage.begin() + static_cast<std::ptrdiff_t>(row) * g.width);
        }
    }
    return e.glyphs.emplace(key, std::move(g)).first->second;
}

std::uint32_t blend(std::uint32_t under, std::uint32_t ink, unsigned alpha)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF, b = (ink >> shift) & 0xFF;
        out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

FontMetrics metrics_of(HFONT handle)
{
    const detail::FontInfo* known = detail::find_font(handle);
    const detail::FontInfo info = known != nullptr ? *known : detail::system_font();
    FontMetrics m;
    m.height = info.base_y > 0 ? info.base_y : 13;
    m.average = info.base_x > 0 ? info.base_x : 6;
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    if (!ready(e)) {
        m.pixel_size = m.height * 3 / 4;
        m.ascent = m.height * 3 / 4;
        return m;
    }
    m.pixel_size = std::max(1, static_cast<int>(m.average / e.average_em + 0.5));
    FT_Set_Pixel_Sizes(e.regular, 0, static_cast<FT_UInt>(m.pixel_size));
    const int ascender = static_cast<int>(e.regular->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-(e.regular->size->metrics.descender >> 6));
    m.ascent = std::clamp((m.height - ascender - descender) / 2 + ascender, 1, m.height);
    return m;
}

int text_width(const FontMetrics& font, std::u16string_view text)
{
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    if (!ready(e)) {
        return font.average * static_cast<int>(text.size());
    }
    int width = 0;
    for (char16_t c : text) {
        width += glyph(e, font, c).advance;
    }
    return width;
}

bool draw_text(Surface& surface, const Clip& clip, int x, int y, const FontMetrics& font, std::u16string_view text,
               std::uint32_t rgb)
{
    const Clip c{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, surface.width),
                 std::min(clip.bottom, surface.height)};
    Engine& e = engine();
    std::lock_guard<std::mutex> guard(e.lock);
    if (!ready(e)) {
        return false;
    }
    const int baseline = y + font.ascent;
    for (char16_t ch : text) {
        const Glyph& g = glyph(e, font, ch);
        for (int row = 0; row < g.rows; ++row) {
            const int py = baseline - g.top + row;
            if (py < c.top || py >= c.bottom) {
                continue;
            }
            for (int col = 0; col < g.width; ++col) {
                const int px = x + g.left + col;
                const unsigned alpha = g.coverage[static_cast<std::size_t>(row * g.width + col)];
                if (px < c.left || px >= c.right || alpha == 0) {
                    continue;
                }
                std::uint32_t* p = surface.at(px, py);
                *p = blend(*p, rgb, alpha);
            }
        }
        x += g.advance;
    }
    return true;
}

}  // namespace kvwin::gdi

namespace kvwin {

void set_font_file(const std::string& path)
{
    auto& e = gdi::engine();
    std::lock_guard<std::mutex> guard(e.lock);
    e.close();
    e.file = path;
}

std::string font_file()
{
    auto& e = gdi::engine();
    std::lock_guard<std::mutex> guard(e.lock);
    return gdi::chosen_file(e);
}

std::string font_error()
{
    auto& e = gdi::engine();
    std::lock_guard<std::mutex> guard(e.lock);
    gdi::ready(e);
    return e.error;
}

}  // namespace kvwin
