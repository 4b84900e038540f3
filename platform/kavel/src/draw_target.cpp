// The standard routines' view of a device and the writers that hand rows to its actions.
#include "draw_target.h"

#include <algorithm>
#include <cstring>

#include "image_convert.h"
#include "kavel/device_data.h"
#include "kavel/palette.h"
#include "kavel/rendition.h"

namespace kavel_draw {

// Builds the target from a renderer: a null renderer gives the defaults with no actions and form
// none. A renderer that is a KT_Device_Data also gets its colour system, bitonal format, palette
// and window from its options, and every renderer gets its enabled actions and a row form chosen
// from them.
Target Target::of(KT_Renderer_Data* renderer)
{
    Target target;
    target.renderer = renderer;
    if (!renderer)
        return target;
    if (const auto* device = dynamic_cast<const KT_Device_Data*>(renderer)) {
        // Each field from the current options where the device set it there, else from its
        // initial options (what optimize_current_renderer_options would merge in).
        const KT_Renderer_Options& current = device->get_current_renderer_options();
        const KT_Renderer_Options& initial = device->get_initial_options();
        auto pick = [&](std::uint32_t field) -> const KT_Renderer_Options& {
            // Takes the current options when they set the field, and also when neither set does.
            // Only a field missing from the current options but set in the initial ones is read
            // from the initial options.
            return current.is_set(field) || !initial.is_set(field) ? current : initial;
        };
        target.color_system = pick(KT_Renderer_Options::field_color_system).color_system();
        const std::int32_t format = pick(KT_Renderer_Options::field_bitonal_format).bitonal_format().format;
        // Any other format value leaves the default bitonal_set_is_dark in place, so bitonal_bit
        // and bitonal_record only ever see one of these two formats.
        if (format == KT_Bitonal_Format::bitonal_set_is_light || format == KT_Bitonal_Format::bitonal_set_is_dark)
            target.bitonal_format = format;
        target.palette = &pick(KT_Renderer_Options::field_palette).palette();
        const KT_Int_XY origin = pick(KT_Renderer_Options::field_window_origin).window_origin();
        const KT_Int_XY size = pick(KT_Renderer_Options::field_window_size).window_size();
        target.x_min = origin.x;
        target.y_min = origin.y;
        // A window size that is zero or negative is taken as 32767 pixels from the origin, the
        // same extent as the default x_max and y_max. The sum is done in 64 bits so that a large
        // origin cannot overflow.
        target.x_max = static_cast<std::int64_t>(origin.x) + (size.x > 0 ? size.x : 32767);
        target.y_max = static_cast<std::int64_t>(origin.y) + (size.y > 0 ? size.y : 32767);
    }
    // Each action pointer stays null unless the renderer has that action enabled, and the form
    // choice below relies on that.
    target.dot = kt_enabled_action<KT_Draw_DCI_Dot_Action>(renderer, KT_ACTION_DRAW_DCI_DOT);
    target.index8 = kt_enabled_action<KT_Draw_Index8_Image_Action>(renderer, KT_ACTION_DRAW_INDEX8_IMAGE);
    target.rgb32 = kt_enabled_action<KT_Draw_RGB32_Image_Action>(renderer, KT_ACTION_DRAW_RGB32_IMAGE);
    target.bitonal = kt_enabled_action<KT_Draw_DCI_Bitonal_Image_Action>(renderer, KT_ACTION_DRAW_DCI_BITONAL_IMAGE);

    // The colour system's own row action is chosen first. For example, colour system index8 with
    // an enabled index8 action gives Form::index8. If that action is missing, the fallback below
    // picks rgb32, then index8, then bitonal, then dots.
    switch (target.color_system) {
    case KT_Renderer_Options::color_system_index8:
        if (target.index8)
            target.form = Form::index8;
        break;
    case KT_Renderer_Options::color_system_bitonal:
        if (target.bitonal)
            target.form = Form::bitonal;
        break;
    default:
        if (target.rgb32)
            target.form = Form::rgb32;
        break;
    }
    if (target.form == Form::none) {
        if (target.rgb32)
            target.form = Form::rgb32;
        else if (target.index8)
            target.form = Form::index8;
        else if (target.bitonal)
            target.form = Form::bitonal;
        else if (target.dot)
            target.form = Form::dots;
    }
    return target;
}

// Returns 0 for a null palette, a palette without data or an empty one. Otherwise it searches the
// entries with nearest_color, reading each entry's colour word through the lambda.
std::uint8_t nearest_index(const KT_Palette* palette, std::uint32_t color)
{
    const KT_Palette_Data* data = palette ? palette->get_data() : nullptr;
    if (!data || data->get_size() == 0)
        return 0;
    // Only the first 256 entries are searched, so the index found always fits the uint8_t result.
    const int size = static_cast<int>(std::min<std::size_t>(data->get_size(), 256));
    const KT_Palette_Entry* entries = data->get_entries();
    return static_cast<std::uint8_t>(
        nearest_color(0, size, -1, color, [entries](int i) { return std::uint32_t{entries[i].color}; }));
}

namespace {

KT_DCI_Point point(std::int64_t x, std::int64_t y) noexcept
{
    // Narrows both coordinates to 32 bits and always sets z to 0.
    return KT_DCI_Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0};
}

// Packs bits (one byte per pixel, 0 or 1) most significant bit first.
void pack_bits(const std::uint8_t* bits, std::size_t count, std::uint8_t* out) noexcept
{
    // The output bytes are only ever ORed below, so they must start at zero. For example, count 10
    // clears 2 bytes, and pixel 9 then sets mask 0x40 in byte 1.
    std::memset(out, 0, (count + 7) / 8);
    for (std::size_t i = 0; i < count; ++i)
        if (bits[i])
            out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80u >> (i % 8)));
}

}  // namespace

// A null rendition draws with colour word 0 and palette index 0.
Solid_Writer::Solid_Writer(const Target& target, const KT_Rendition* rendition)
    : m_target(target), m_rendition(rendition), m_color(rendition ? rendition->get_color() : 0),
      m_index(rendition ? rendition->get_color_index() : 0), m_prepared(0)
{
}

// The row holds the same value for every pixel, so a buffer prepared for N pixels also serves any
// shorter run. It is only rebuilt when a run longer than any before arrives. For dots and none
// nothing is filled, but m_prepared still grows.
void Solid_Writer::prepare(std::size_t pixels)
{
    if (pixels <= m_prepared)
        return;
    switch (m_target.form) {
    case Target::Form::index8: m_row.assign(pixels, m_index); break;
    case Target::Form::rgb32:
        m_row.resize(pixels * 4);
        for (std::size_t i = 0; i < pixels; ++i)
            std::memcpy(&m_row[i * 4], &m_color, 4);  // host order: blue first (little-endian word)
        break;
    case Target::Form::bitonal:
        // Every pixel has the same bit, so whole bytes are 0xFF or 0x00. A run of 10 pixels uses 2
        // bytes.
        m_row.assign((pixels + 7) / 8, bitonal_bit(m_color, m_target.bitonal_format) ? 0xFF : 0x00);
        break;
    default: break;
    }
    m_prepared = pixels;
}

// An empty run (x_last < x_first) draws nothing. The length passed to each row action is the byte
// count of the row: count for index8, count * 4 for rgb32, and (count + 7) / 8 for bitonal.
void Solid_Writer::run(std::int64_t y, std::int64_t x_first, std::int64_t x_last)
{
    if (x_last < x_first)
        return;
    const auto count = static_cast<std::size_t>(x_last - x_first + 1);
    const KT_DCI_Point start = point(x_first, y);
    const KT_DCI_Point end = point(x_last, y);
    switch (m_target.form) {
    case Target::Form::index8:
        prepare(count);
        m_target.index8(m_target.renderer, m_rendition, &start, &end, static_cast<std::int32_t>(count), m_row.data());
        break;
    case Target::Form::rgb32:
        prepare(count);
        m_target.rgb32(m_target.renderer, m_rendition, &start, &end, static_cast<std::int32_t>(count * 4),
                       m_row.data());
        break;
    case Target::Form::bitonal: {
        prepare(count);
        const KT_Bitonal_Format format = m_target.bitonal_record();
        m_target.bitonal(m_target.renderer, m_rendition, &start, &end, static_cast<std::int32_t>((count + 7) / 8),
                         m_row.data(), &format);
        break;
    }
    // Without a row action, each pixel goes to the dot action with a null colour pointer, so no
    // per-pixel colour is given there.
    case Target::Form::dots:
        for (std::int64_t x = x_first; x <= x_last; ++x) {
            const KT_DCI_Point p = point(x, y);
            m_target.dot(m_target.renderer, m_rendition, &p, nullptr);
        }
        break;
    case Target::Form::none: break;
    }
}

Color_Writer::Color_Writer(const Target& target, const KT_Rendition* rendition)
    : m_target(target), m_rendition(rendition)
{
}

// Rows outside the window, and calls with no pixels, are dropped entirely.
void Color_Writer::row(std::int64_t y, std::int64_t x_first, std::int64_t count, const std::uint32_t* colors,
                       const std::uint8_t* indices, const std::uint8_t* keep)
{
    if (y < m_target.y_min || y > m_target.y_max || count <= 0)
        return;
    // Clip to the window's columns.
    std::int64_t skip = std::max<std::int64_t>(0, m_target.x_min - x_first);
    // skip and end index into the caller's arrays. For example, with x_min 0, x_max 4, x_first -3
    // and count 10, skip is 3 and end is min(10, 8) = 8, so entries 3..7 reach x 0..4. If end is
    // at or below skip, nothing is written.
    std::int64_t end = std::min<std::int64_t>(count, m_target.x_max - x_first + 1);
    // Runs of kept pixels.
    std::int64_t i = skip;
    // A null keep makes the whole clipped span one run, so each row goes to the device in as few
    // calls as the kept pixels allow.
    while (i < end) {
        if (keep && !keep[i]) {
            ++i;
            continue;
        }
        std::int64_t j = i + 1;
        while (j < end && (!keep || keep[j]))
            ++j;
        // The colour and index pointers are advanced to the start of the run, so write_run always
        // indexes them from 0.
        write_run(y, x_first + i, j - i, colors + i, indices ? indices + i : nullptr);
        i = j;
    }
}

// Converts a run to the target's row form in the reused m_row buffer and hands it over in one
// call, or one dot call per pixel.
void Color_Writer::write_run(std::int64_t y, std::int64_t x_first, std::int64_t count, const std::uint32_t* colors,
                             const std::uint8_t* indices)
{
    const auto n = static_cast<std::size_t>(count);
    const KT_DCI_Point start = point(x_first, y);
    const KT_DCI_Point end = point(x_first + count - 1, y);
    switch (m_target.form) {
    case Target::Form::index8:
        m_row.resize(n);
        for (std::size_t k = 0; k < n; ++k)
            m_row[k] = indices ? indices[k] : nearest_index(m_target.palette, colors[k]);
        m_target.index8(m_target.renderer, m_rendition, &start, &end, static_cast<std::int32_t>(n), m_row.data());
        break;
    case Target::Form::rgb32:
        m_row.resize(n * 4);
        // The colour words are passed byte for byte with no conversion.
        std::memcpy(m_row.data(), colors, n * 4);
        m_target.rgb32(m_target.renderer, m_rendition, &start, &end, static_cast<std::int32_t>(n * 4), m_row.data());
        break;
    case Target::Form::bitonal: {
        // First one byte per pixel holding 0 or 1, then packed most significant bit first into (n
        // + 7) / 8 bytes.
        std::vector<std::uint8_t> bits(n);
        for (std::size_t k = 0; k < n; ++k)
            bits[k] = bitonal_bit(colors[k], m_target.bitonal_format) ? 1 : 0;
        m_row.resize((n + 7) / 8);
        pack_bits(bits.data(), n, m_row.data());
        const KT_Bitonal_Format format = m_target.bitonal_record();
        m_target.bitonal(m_target.renderer, m_rendition, &start, &end, static_cast<std::int32_t>(m_row.size()),
                         m_row.data(), &format);
        break;
    }
    case Target::Form::dots:
        for (std::size_t k = 0; k < n; ++k) {
            const KT_DCI_Point p = point(x_first + static_cast<std::int64_t>(k), y);
            // A device whose colour system is index8 receives the palette index as its colour
            // word; any other colour system receives the colour word itself.
            const std::uint32_t color = m_target.color_system == KT_Renderer_Options::color_system_index8
                ? (indices ? indices[k] : nearest_index(m_target.palette, colors[k]))
                : colors[k];
            m_target.dot(m_target.renderer, m_rendition, &p, &color);
        }
        break;
    case Target::Form::none: break;
    }
}

}  // namespace kavel_draw
