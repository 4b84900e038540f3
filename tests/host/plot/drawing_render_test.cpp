// Colours of drawing elements on a device, and the tessellation of circles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/drawing_render.h"

namespace {

using kavel::DrawingColor;
using kavel::RenderTarget;

// Builds a plain RGB colour: `indexed` keeps its default, so the colour is not a palette position.
DrawingColor rgb(int r, int g, int b)
{
    DrawingColor c;
    c.red = static_cast<std::uint8_t>(r);
    c.green = static_cast<std::uint8_t>(g);
    c.blue = static_cast<std::uint8_t>(b);
    return c;
}

// Builds a palette-position colour; the channels keep their defaults, so the entry's colour must
// come from the device palette.
DrawingColor index(int i)
{
    DrawingColor c;
    c.indexed = true;
    c.index = static_cast<std::uint8_t>(i);
    return c;
}

// Palette entries are words of the form 0x00RRGGBB. An RGB colour's word packs its own channels
// that way, so rgb(200, 30, 20) gives 0x00C81E14 and its nearest entry is red, 2. An index colour
// takes both its word and its index from the palette entry.
TEST(DrawingRender, ColoursBecomeHostWordsAndNearestPaletteEntries)
{
    RenderTarget target;
    ASSERT_TRUE(target.palette.set_entry(0, 0x00000000));
    ASSERT_TRUE(target.palette.set_entry(1, 0x00FFFFFF));
    ASSERT_TRUE(target.palette.set_entry(2, 0x00FF0000));
    ASSERT_TRUE(target.palette.set_entry(3, 0x000000FF));

    const struct {
        DrawingColor color;
        std::uint32_t word;
        int index;
    } cases[] = {
        {rgb(255, 0, 0), 0x00FF0000, 2},   {rgb(200, 30, 20), 0x00C81E14, 2},  // nearest: red
        {rgb(10, 10, 240), 0x000A0AF0, 3}, {rgb(240, 240, 240), 0x00F0F0F0, 1},
        {index(3), 0x000000FF, 3},  // a palette position takes the entry's colour
        {index(0), 0x00000000, 0},
    };
    for (const auto& c : cases) {
        // The third argument is the prefix used in error messages; here it never appears, because
        // every case resolves.
        const kavel::ResolvedColor resolved = kavel::resolve_color(c.color, target, "here");
        EXPECT_EQ(resolved.word, c.word);
        EXPECT_EQ(resolved.index, c.index);
    }
}

TEST(DrawingRender, APalettePositionBeyondTheDevicePaletteIsAnError)
{
    RenderTarget target;
    // Setting only entry 3 makes the palette 4 entries long, as the expected error message shows.
    ASSERT_TRUE(target.palette.set_entry(3, 0x00123456));  // entries 0..3
    try {
        kavel::resolve_color(index(4), target, "plan.json: elements[2] (dot)");
        ADD_FAILURE() << "index 4 was accepted";
    } catch (const kavel::DrawingRenderError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "plan.json: elements[2] (dot) color.index: 4 is not an entry of the device palette, which has 4 entries");
    }
    // Without a palette an RGB colour still has its word.
    RenderTarget empty;
    // With an empty palette no index is checked, and the RGB word is still packed from the
    // channels.
    EXPECT_EQ(kavel::resolve_color(rgb(1, 2, 3), empty, "x").word, 0x00010203u);
}

// The sagitta r(1 - cos(pi / n)) is the widest gap between an arc and its chord. For r = 10 the
// limit 0.25 needs cos(pi / n) >= 0.975, so n must be at least 15. At the bounds 8 and 8192 the
// count is clamped rather than chosen to fit, so the gap is not checked there.
TEST(DrawingRender, CircleChordsStayWithinAQuarterDot)
{
    for (double r : {0.2, 1.0, 3.0, 10.0, 100.0, 1000.0, 10000.0}) {
        const int n = kavel::circle_segments(r);
        EXPECT_GE(n, 8) << r;
        EXPECT_LE(n, 8192) << r;
        const double sagitta = r * (1.0 - std::cos(3.14159265358979323846 / n));
        if (n < 8192 && n > 8) {
            EXPECT_LE(sagitta, 0.25 + 1e-9) << r;
        }
    }
}

}  // namespace
