// RASTER_Driver::begin_picture: everything a page needs before its first drawing action.
#include <windows.h>

#include <cstring>
#include <string>

#include "device/page_output.h"
#include "device/print_module.h"
#include "device/device_errors.h"
#include "device/raster.h"
#include "plotcfg/document_info.h"
#include "plotcfg/exception.h"
#include "plotcfg/plotter_definition.h"
#include "plotdef/mfcdll1.h"

namespace {

// Names the method in the error raised when the page raster or the print-command module cannot be
// had.
constexpr WCHAR k_begin_picture_label[] = u"RASTER_Driver::begin_picture";
constexpr WCHAR k_dot_label[] = u"raster_plotter_draw_dci_dot";
// Shown in a message box, before the failure is raised, when the print-command module cannot be
// loaded from its folder.
constexpr WCHAR k_module_missing_text[] = u"Z_PNK204.DLL has not been installed.";
constexpr WCHAR k_module_missing_caption[] = u"Serious Plancor error";

// The configured resolution-and-colour entry asks for grey when its colour mode is negative.
bool PageIsGrey(const KT_Plotter_Definition* definition)
{
    // Without a definition the page is treated as colour, not grey.
    if (!definition) {
        return false;
    }
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition->get_plotter_configuration();
    // Each missing link in the chain to the configured entry gives false, so a page prints in
    // colour unless grey is found to be asked for.
    KT_Smart_Pointer<KT_ResColorMem_Configuration> settings = configuration
        ? configuration->get_res_color_mem_configuration()
        : KT_Smart_Pointer<KT_ResColorMem_Configuration>();
    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = definition->get_plotter_capabilities();
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> entries =
        capabilities ? capabilities->get_res_color_mem_capabilities() : KT_Smart_Pointer<KT_ResColorMem_Capabilities>();
    if (!settings || !entries) {
        return false;
    }
    KT_Smart_Pointer<KT_ResColorMem> entry = entries->get_res_color_mem(settings->get_res_color_mem_index());
    return entry && entry->get_color_mode() < 0;
}

// The palette word holds red in bits 16 to 23, green in bits 8 to 15 and blue in bits 0 to 7;
// 0x00FF8000 gives red 255, green 128, blue 0.
RasterRgb PaletteColor(const KT_Palette& palette, int index)
{
    const std::uint32_t word = palette.get_entry(index);
    return RasterRgb{static_cast<std::uint8_t>((word >> 16) & 0xFFu), static_cast<std::uint8_t>((word >> 8) & 0xFFu),
                     static_cast<std::uint8_t>(word & 0xFFu)};
}

// index must lie in 0..255; nothing checks it.
void SetTableEntry(int index, const RasterRgb& color)
{
    g_page_color_table[index][0] = color.red;
    g_page_color_table[index][1] = color.green;
    g_page_color_table[index][2] = color.blue;
}

// True only when all three components equal the colour exactly.
bool TableEntryIs(int index, const RasterRgb& color)
{
    return g_page_color_table[index][0] == color.red && g_page_color_table[index][1] == color.green
        && g_page_color_table[index][2] == color.blue;
}

}  // namespace

void RASTER_Driver::begin_picture(KT_Document_Info* document)
{
    // 1. The host's plot status, borrowed for the page.
    m_plot_status = nullptr;
    // m_plot_status was cleared above, so a definition without the status chain leaves it null
    // rather than pointing at an earlier page's status.
    if (m_plotter_definition) {
        KT_Smart_Pointer<KT_Shoebox> shoebox = m_plotter_definition->get_shoebox();
        KT_Smart_Pointer<KT_Plancor_Shoebox> plancor =
            shoebox ? shoebox->get_plancor_shoebox() : KT_Smart_Pointer<KT_Plancor_Shoebox>();
        if (plancor) {
            m_plot_status = plancor->get_plot_status();
        }
    }

    // 2. No drawing action has run on this page yet.
    g_current_driver = nullptr;

    // 3. Job name.
    const std::string job_name = JobNameFromDocument(document ? document->get_document_name().get_text() : nullptr);
    // The copy includes the terminating zero, so g_job_name needs room for job_name.size() + 1
    // bytes.
    std::memcpy(g_job_name, job_name.c_str(), job_name.size() + 1);

    // 4. Colour tables and grey flags.
    g_grey_output = 0;
    // Both flags start at 0 on every page and are set only by their own colour system below.
    g_indexed_grey = 0;
    // Filled only in colour system 0 and read only by create_indexed_image for that system.
    Ivra::RgbColor raster_palette[256];
    // Palette entries left out of the table because an active substitution row replaces
    // their colour: the row number, else -1.
    int substituted_row[256];
    // A value of -1 means the entry was written to the table directly.
    std::fill(std::begin(substituted_row), std::end(substituted_row), -1);
    switch (m_color_system) {
    case kColorSystemIndex8: {
        const bool grey = PageIsGrey(m_plotter_definition);
        // Substitution applies only with colour change on and draw-to-black off.
        const bool substitutes = m_change_color != 0 && m_draw_to_black == 0;
        for (int i = 0; i < 256; ++i) {
            const RasterRgb c = PaletteColor(m_palette, i);
            raster_palette[i] = Ivra::RgbColor{c.red, c.green, c.blue, 255};
            if (grey) {
                // Weighted sum over 100; red 255, green 0, blue 0 gives 7650 / 100 = 76, and white
                // gives 25500 / 100 = 255, so the value fits a byte. Grey pages skip substitution.
                const auto y = static_cast<std::uint8_t>((30 * c.red + 59 * c.green + 11 * c.blue) / 100);
                SetTableEntry(i, RasterRgb{y, y, y});
                continue;
            }
            // The first active row whose compare colour equals the entry wins; the loop stops once
            // a row is recorded.
            for (int n = 0; substitutes && n < 3 && substituted_row[i] < 0; ++n) {
                if (m_convert_color[n] != 0 && c == m_compare_rgb[n]) {
                    substituted_row[i] = n;
                }
            }
            // Substituted entries are not written here; the loop at the end writes their
            // replacement colour.
            if (substituted_row[i] < 0) {
                SetTableEntry(i, c);
            }
        }
        g_indexed_grey = grey ? 1 : 0;
        // Pixel kind 1 of Raster_Buffer, 8 bits; 3 below is 32 bits and 0 is 1 bit.
        m_raster_format = 1;
        m_raster_data_type = 3;
        break;
    }
    case kColorSystemRgb32:
        m_raster_format = 3;
        m_raster_data_type = 3;
        g_grey_output = PageIsGrey(m_plotter_definition) ? 1 : 0;
        break;
    case kColorSystemBitonal:
        m_raster_format = 0;
        m_raster_data_type = 3;
        break;
    // Any other colour system stops the page with failure 116.
    default: ThrowDeviceFailure(k_dot_label, 116, k_raster_revision);
    }

    // 5. Sequence number, never 0.
    auto sequence = static_cast<std::uint32_t>(m_sequence_number) + 1u;
    // The counter wraps: 0xFFFFFFFF + 1 is 0, which becomes 1.
    if (sequence == 0) {
        sequence = 1;
    }
    m_sequence_number = static_cast<std::int32_t>(sequence);

    // 6, 7. The page raster.
    if (m_color_system == kColorSystemIndex8) {
        // m_max_x and m_max_y are the largest coordinates, so each side is one pixel more.
        m_raster.create_indexed_image(m_max_x + 1, m_max_y + 1, raster_palette);
    } else {
        m_raster.create_image(m_max_x + 1, m_max_y + 1, m_raster_format, m_raster_data_type);
    }
    // The first check that fails chooses the code: 107 no image, 108 an invalid image, 109 no
    // context.
    const UINT raster_failure = !m_raster.m_image ? 107
        : !m_raster.m_image->isValid()            ? 108
        : !m_raster.m_context                     ? 109
                                                  : 0;
    if (raster_failure != 0) {
        // Frees what the failed create left, so the device holds no half-made raster.
        m_raster.release();
        ThrowDeviceFailure(k_begin_picture_label, raster_failure, k_raster_revision);
    }

    // 8. The print-command module must be there; it is loaded for real by the page output.
    std::u16string module_path = g_print_module_folder;
    module_path += kPrintModuleFile;
    // Loaded only to prove the file is present, and freed at once.
    HMODULE module = LoadLibraryW(module_path.c_str());
    if (!module) {
        MessageBoxW(nullptr, k_module_missing_text, k_module_missing_caption, MB_ICONERROR);
        ThrowDeviceFailure(k_begin_picture_label, 0, k_raster_revision);
    }
    FreeLibrary(module);

    // 9, 10. The output document.
    m_write_failed = 0;
    if (!m_plotter_io) {
        throw KT_Error(GetResourceDll(), 101, k_begin_picture_label, u"m_plotter_io", k_raster_revision);
    }
    m_plotter_io->begin_document(document);

    // 11, 12. Media, colour mode, copies and the paper positions of the page.
    determine_media_source();
    // Needs the m_media_source set by the call before it, as it selects the size list by source.
    determine_media_index();
    determine_color_mode();
    determine_copies();
    // Reads the m_color_output just set by determine_color_mode, so it must follow that call.
    if (m_color_output != 0) {
        m_matte_paper = m_paper_kind_mk_color;
        m_photo_paper = m_paper_kind_pk_color;
    } else {
        m_matte_paper = m_paper_kind_mk_mono;
        m_photo_paper = m_paper_kind_pk_mono;
    }

    // 13. Substitution indices.
    for (std::int32_t& index : m_compare_index) {
        // Cleared on every page, so no index from an earlier page is used when substitution is
        // off.
        index = -1;
    }
    if (m_color_system != kColorSystemIndex8 || m_change_color == 0) {
        return;
    }
    if (m_draw_to_black != 0) {
        // Index 1 is used when no table entry is pure black; otherwise the lowest black entry.
        m_black_index = 1;
        for (int i = 0; i < 256; ++i) {
            if (TableEntryIs(i, RasterRgb{0, 0, 0})) {
                m_black_index = i;
                break;
            }
        }
        return;
    }
    for (std::int32_t& index : m_swap_index) {
        index = -1;
    }
    // For each active row: the lowest palette index holding the compare colour, then the lowest
    // table entry already printing the swap colour.
    for (int n = 0; n < 3; ++n) {
        if (m_convert_color[n] == 0) {
            continue;
        }
        for (int i = 0; i < 256 && m_compare_index[n] < 0; ++i) {
            if (PaletteColor(m_palette, i) == m_compare_rgb[n]) {
                m_compare_index[n] = i;
            }
        }
        if (m_compare_index[n] < 0) {
            continue;
        }
        for (int i = 0; i < 256 && m_swap_index[n] < 0; ++i) {
            if (TableEntryIs(i, m_swap_rgb[n])) {
                m_swap_index[n] = i;
            }
        }
        if (m_swap_index[n] < 0) {
            // No entry prints the swap colour yet, so the compare entry is made to print it; with
            // compare colour at index 5, entry 5 takes the swap colour and the swap index becomes
            // 5.
            SetTableEntry(m_compare_index[n], m_swap_rgb[n]);
            m_swap_index[n] = m_compare_index[n];
        }
    }
    // An entry left out above prints its row's replacement colour, as the image pixels moved
    // to the replacement index do; it never keeps a colour from an earlier page.
    for (int i = 0; i < 256; ++i) {
        if (substituted_row[i] >= 0) {
            SetTableEntry(i, m_swap_rgb[substituted_row[i]]);
        }
    }
}
