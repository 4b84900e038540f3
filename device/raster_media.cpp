// RASTER_Driver media mapping: media source, media size row, colour mode and copies of the
// picture, and the geometry fields of the job set-up record.
#include <string_view>

#include "device/media_lists.h"
#include "device/raster.h"
#include "device/setting_lists.h"
#include "plotcfg/plotter_definition.h"

namespace {

KT_Smart_Pointer<KT_Media_Configuration> MediaConfiguration(const KT_Plotter_Definition* definition)
{
    if (!definition) {
        return {};
    }
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition->get_plotter_configuration();
    if (!configuration) {
        return {};
    }
    return configuration->get_media_configuration();
}

struct SourceGeometry {
    std::int32_t paper_width_extra;   // added to the width in dots, in units of M
    std::int32_t paper_height_extra;  // added to the height: 1 = M, 2 = T
    std::int32_t margin_1;            // in units of the margin m
    std::int32_t margin_2;
    std::int32_t margin_3;
    std::uint32_t page_flags;
    bool media_flag_counts;
    std::int32_t page_kind;
};

// Indexed by media source. For the user-defined size: paper width W + M (borderless W - M);
// paper height H + M (roll paper), H (save roll, borderless) or H + T (manual feed).
constexpr SourceGeometry kSourceGeometry[kMediaSourceCount] = {
    {+1, 1, 0, 1, 0, 0x80000000u, true, 530},  // roll paper
    {+1, 0, 0, 0, 0, 0x80000801u, true, 256},  // save roll paper
    {-1, 0, 0, 0, 1, 0x80000411u, true, 531},  // roll paper borderless
    {+1, 2, 0, 1, 0, 0x80000010u, false, 4},   // manual feed
};
constexpr std::uint32_t kMediaFlagBit = 0x20u;

// Millimetres to dots, truncated toward zero in double precision. A length no page can have
// (not a number, or beyond a billion dots) gives 0 rather than an undefined conversion.
std::int32_t MillimetresToDots(float millimetres, std::int32_t dpi)
{
    const double dots = static_cast<double>(millimetres) / 25.4 * dpi;
    if (!(dots > -1e9 && dots < 1e9)) {
        return 0;
    }
    return static_cast<std::int32_t>(dots);
}

}  // namespace

void RASTER_Driver::determine_media_source()
{
    m_media_source = kRollPaper;
    KT_Smart_Pointer<KT_Media_Configuration> media = MediaConfiguration(m_plotter_definition);
    if (!media) {
        return;
    }
    const WCHAR* name = media->get_media_source_name();
    const std::u16string_view source = name ? name : u"";
    static constexpr const WCHAR* source_names[kMediaSourceCount] = {u"P0", u"P1", u"P2", u"P3"};
    for (std::int32_t i = 0; i < kMediaSourceCount; ++i) {
        if (source == source_names[i]) {
            m_media_source = i;
        }
    }
}

void RASTER_Driver::determine_media_index()
{
    const MediaSizeList* list = SelectMediaSizeList(m_device_id, m_media_source);
    if (!list) {
        return;
    }
    KT_Smart_Pointer<KT_Media_Configuration> media = MediaConfiguration(m_plotter_definition);
    const int row = media ? FindMediaSizeRow(*list, media->get_media_size_name()) : -1;
    // A size that no identifier names is printed as the list's user-defined size, from the
    // configured paper; a row left from an earlier picture would print the wrong paper.
    m_media_index = row >= 0 ? row : list->user_defined_row();
}

void RASTER_Driver::determine_color_mode()
{
    m_color_output = m_plotter_definition && IsColorOutput(*m_plotter_definition) ? 1 : 0;
}

void RASTER_Driver::determine_copies()
{
    KT_Smart_Pointer<KT_Media_Configuration> media = MediaConfiguration(m_plotter_definition);
    m_copies = media ? media->get_number_of_copies() : 1;
}

void RASTER_Driver::compute_printable_area(float width, float height, std::int32_t media_flag, JobSetupRecord* record)
{
    if (!record) {
        return;
    }
    const MediaSizeList* list = SelectMediaSizeList(m_device_id, m_media_source);
    if (!list) {
        return;
    }
    // Never read outside the list: a row it does not have is its user-defined row.
    const int row_number =
        m_media_index >= 0 && m_media_index < list->row_count() ? m_media_index : list->user_defined_row();
    const MediaSizeEntry& row = list->rows[static_cast<std::size_t>(row_number)];
    const SourceGeometry& source = kSourceGeometry[m_media_source];
    const std::int32_t dpi = m_dpi;
    const bool known_resolution = dpi == 360 || dpi == 720;

    if (known_resolution) {
        const std::int32_t scale = dpi == 720 ? 2 : 1;
        if (std::u16string_view(row.name) != kUserDefinedName) {
            record->paper_width = row.width * scale;
            record->paper_height = row.height * scale;
            record->printable_width = row.printable_width * scale;
            record->image_width = row.printable_width * scale;
            record->printable_height = row.printable_height * scale;
            record->image_height = row.printable_height * scale;
        } else {
            const std::int32_t w = MillimetresToDots(width, dpi);
            const std::int32_t h = MillimetresToDots(height, dpi);
            const std::int32_t m = 84 * scale;
            const std::int32_t t = 240 * scale;
            record->printable_width = w;
            record->image_width = w;
            record->printable_height = h;
            record->image_height = h;
            record->paper_width = w + source.paper_width_extra * m;
            record->paper_height = h + (source.paper_height_extra == 2 ? t : source.paper_height_extra * m);
        }
    }

    record->paper_id = row.paper_id;

    if (known_resolution) {
        const std::int32_t margin = dpi == 720 ? 84 : 42;
        record->margin_1 = source.margin_1 * margin;
        record->margin_2 = source.margin_2 * margin;
        record->margin_3 = source.margin_3 * margin;
    }

    std::uint32_t flags = source.page_flags;
    if (media_flag != 0 && source.media_flag_counts) {
        flags |= kMediaFlagBit;
    }
    record->page_flags = static_cast<std::int32_t>(flags);
    record->page_kind = source.page_kind;
}
