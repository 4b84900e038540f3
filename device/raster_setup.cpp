// RASTER_Driver set-up from the host's plotter definition: the device's own copy of the
// definition, the custom items and capabilities, the print module folder, and the palette and
// colour system.
#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "device/device_errors.h"
#include "device/raster.h"
#include "device/rasterdraw.h"
#include "device/setting_lists.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/exception.h"
#include "plotcfg/plotter_definition.h"
#include "plotdef/mfcdll1.h"
#include "plotdef/rasterpldef.h"

namespace {
// The set-up errors of the definition step carry the label of the error handler's slot.
constexpr WCHAR k_set_error_handler_label[] = u"RASTER_Driver::set_error_handler";
// Label for the errors raised while the palette is built from the definition.
constexpr WCHAR k_palette_label[] = u"RASTER_Driver::spd_initialize_palette";
// Reported by the palette set-up when the colour system is none of the three kinds it handles.
constexpr WCHAR k_dot_label[] = u"raster_plotter_draw_dci_dot";

// Used when the definition has no file-type text; the compression default below is used the same
// way.
constexpr WCHAR k_default_file_type[] = u"BMP";
constexpr WCHAR k_default_compression_type[] = u"UNCOMPRESSED";
// The TIFF writer module is chosen when the module-name capability is present, the BMP writer when
// it is absent.
constexpr WCHAR k_tiff_writer_module[] = u"ietiffwr80.dll";
constexpr WCHAR k_bmp_writer_module[] = u"iebmpwr.dll";

// Size in WCHARs of the program path buffer and of the directory part split from it.
constexpr int kProgramPathLength = 2048;
constexpr WCHAR k_print_module_subfolder[] = u"drv\\";

// Every failure of the definition step raises message 101 under the set_error_handler label; the
// detail names the part that was missing.
[[noreturn]] void throw_setup_error(const WCHAR* detail)
{
    throw KT_Error(GetResourceDll(), 101, k_set_error_handler_label, detail, k_raster_revision);
}

// Copies an image-engine text into its member; a text the host heap cannot hold is the
// driver's memory error, as in the page output, never a silent default.
void CopyImageEngineText(KT_String& member, const WCHAR* text, const WCHAR* detail)
{
    if (!member.copy(text)) {
        throw KT_Error(GetResourceDll(), 100, k_set_error_handler_label, detail, k_raster_revision);
    }
}

// Unpacks a configuration colour that has red in the low byte. For example, 0x00336699 gives red
// 0x99, green 0x66 and blue 0x33. The top byte is ignored.
RasterRgb ItemColor(LONG value)
{
    const auto word = static_cast<std::uint32_t>(value);
    return RasterRgb{static_cast<std::uint8_t>(word & 0xFFu), static_cast<std::uint8_t>((word >> 8) & 0xFFu),
                     static_cast<std::uint8_t>((word >> 16) & 0xFFu)};
}

// Pure white and pure black are stored exchanged in the replacement items; both print black.
RasterRgb ReplacementColor(LONG value)
{
    // Only exactly 0x00FFFFFF matches. A value with a nonzero top byte goes through ItemColor.
    if (static_cast<std::uint32_t>(value) == 0xFFFFFFu) {
        return RasterRgb{0, 0, 0};
    }
    return ItemColor(value);
}

// Palette colour word (alpha 255) of the background colour.
std::uint32_t BackgroundWord(std::uint32_t back_color)
{
    // Moves red from the low byte into bits 16..23 and blue down to the low byte, so 0x00336699
    // becomes 0xFF996633. This is the alpha, red, green, blue order that the page colour table
    // copy reads back from the palette.
    const std::uint32_t red = back_color & 0xFFu;
    const std::uint32_t green = (back_color >> 8) & 0xFFu;
    const std::uint32_t blue = (back_color >> 16) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

}  // namespace

// Joins drive, directory and "drv\\" from a full program path, so C:\Tools\host.exe gives
// C:\Tools\drv\. Returns false on null arguments, a zero size, a failed split or a result that
// does not fit the folder buffer.
bool PrintModuleFolderFromPath(const WCHAR* program_path, WCHAR* folder, std::size_t folder_size)
{
    if (!program_path || !folder || folder_size == 0) {
        return false;
    }
    // Cleared first, so that every early false leaves an empty folder rather than older contents.
    folder[0] = u'\0';
    WCHAR drive[_MAX_DRIVE] = {};
    WCHAR directory[kProgramPathLength] = {};
    // File name and extension are not asked for (null, 0), so only the drive and directory are
    // written.
    if (_wsplitpath_s(program_path, drive, _MAX_DRIVE, directory, kProgramPathLength, nullptr, 0, nullptr, 0) != 0) {
        return false;
    }
    if (wcscpy_s(folder, folder_size, drive) != 0 || wcscat_s(folder, folder_size, directory) != 0
        || wcscat_s(folder, folder_size, k_print_module_subfolder) != 0) {
        // A partly joined path is never left behind.
        folder[0] = u'\0';
        return false;
    }
    return true;
}

// Replaces the device's definition with one built from clones of the host's meta capabilities,
// capabilities and configuration. It then reads the custom items, finds the print module folder,
// hands the definition back to the plotter output and builds the palette. The order matters:
// spd_initialize_palette reads m_plotter_definition and the m_back_color that read_custom_data
// sets.
void RASTER_Driver::set_plotter_definition(KT_Plotter_Definition* host_definition)
{
    // The plotter output is made by set_error_handler; without it there is nothing to hand
    // the definition to.
    if (!m_plotter_io) {
        throw_setup_error(u"m_plotter_io");
    }
    if (!host_definition) {
        throw_setup_error(u"raster");
    }

    // The plotter output only borrows the definition: it must never hold a deleted one.
    m_plotter_io->set_definition(nullptr);
    // From here on, a throw leaves the plotter output with no definition; m_plotter_definition
    // holds null or the partly built copy.
    delete m_plotter_definition;
    m_plotter_definition = nullptr;

    auto* definition = new KT_RASTER_Plotter_Definition(m_error_handler);
    if (!definition) {
        throw_setup_error(u"raster");
    }
    m_plotter_definition = definition;

    {
        // The smart pointers keep the host's parts alive during the copy. A missing part gives a
        // null clone and the error below.
        KT_Smart_Pointer<KT_Meta_Capabilities> meta = host_definition->get_meta_capabilities();
        KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = host_definition->get_plotter_capabilities();
        KT_Smart_Pointer<KT_Plotter_Configuration> configuration = host_definition->get_plotter_configuration();
        KT_Smart_Pointer<KT_Shoebox> shoebox = host_definition->get_shoebox();

        // If one clone is missing, the owning pointers free the clones already made when the error
        // is thrown. hand_over passes them to the new definition only once all three exist.
        KT_Owning_Pointer<KT_Meta_Capabilities> meta_clone(meta ? meta->clone() : nullptr);
        KT_Owning_Pointer<KT_Plotter_Capabilities> capabilities_clone(capabilities ? capabilities->clone() : nullptr);
        KT_Owning_Pointer<KT_Plotter_Configuration> configuration_clone(configuration ? configuration->clone()
                                                                                      : nullptr);
        if (!meta_clone || !capabilities_clone || !configuration_clone) {
            throw_setup_error(u"raster");
        }
        definition->set_meta_capabilities(meta_clone.hand_over());
        definition->set_plotter_capabilities(capabilities_clone.hand_over());
        definition->set_plotter_configuration(configuration_clone.hand_over());
        // The shoebox is not cloned: the device's definition is given the host's own object.
        definition->set_shoebox(shoebox.get());
    }

    // Runs before the palette, whose entry 0 is built from the m_back_color read here.
    read_custom_data(*definition);

    WCHAR program_path[kProgramPathLength] = {};
    const DWORD length = GetModuleFileNameW(nullptr, program_path, kProgramPathLength);
    // GetModuleFileNameW returns the buffer size when it truncates, so a length of
    // kProgramPathLength or more is refused along with 0 (failure).
    if (length == 0 || length >= static_cast<DWORD>(kProgramPathLength)
        || !PrintModuleFolderFromPath(program_path, g_print_module_folder, kPrintModuleFolderLength)) {
        // Without the whole folder the print-command module would be looked for elsewhere.
        throw KT_Error(GetResourceDll(), 103, k_set_error_handler_label, u"print module folder", k_raster_revision);
    }

    // The output is given the definition again only once the copy and its custom data are
    // complete.
    m_plotter_io->set_definition(definition);
    spd_initialize_palette();
}

// Reads the image-engine texts, the background colour, the colour conversion and the numeric
// device items. The texts fall back to defaults and the conversion flags are reset. Numeric items
// missing from the definition leave their members as they were.
void RASTER_Driver::read_custom_data(const KT_Plotter_Definition& definition)
{
    const WCHAR* file_type = CapabilityText(definition, CustomKey::RASTER_IE_File_Type);
    CopyImageEngineText(m_ie_file_type, file_type ? file_type : k_default_file_type, u"m_ie_file_type");
    const WCHAR* compression = CapabilityText(definition, CustomKey::RASTER_IE_Compression_Type);
    CopyImageEngineText(m_ie_compression_type, compression ? compression : k_default_compression_type,
                        u"m_ie_compression_type");
    // Only the presence of the module-name capability is tested; its value is not read.
    CopyImageEngineText(m_ie_module_name,
                        HasCustomCapability(definition, CustomKey::RASTER_IE_Module_Name) ? k_tiff_writer_module
                                                                                          : k_bmp_writer_module,
                        u"m_ie_module_name");

    // A missing background item leaves 0 here, so m_back_color becomes 0xFF000000.
    LONG back_color = 0;
    ReadConfigItem(definition, CustomKey::RASTER_RGB_Back_Color, back_color);
    // The top byte is forced to 0xFF; the low three bytes keep red in the low byte.
    m_back_color = static_cast<std::uint32_t>(back_color) | 0xFF000000u;

    read_color_conversion(definition);

    struct LongItem {
        CustomKey key;
        // A pointer to member lets the single loop below write each item into its own field.
        std::int32_t RASTER_Driver::*member;
    };
    static constexpr LongItem long_items[] = {
        {CustomKey::Device_ID, &RASTER_Driver::m_device_id},
        {CustomKey::PaperKindMode_mk_color, &RASTER_Driver::m_paper_kind_mk_color},
        {CustomKey::PaperKindMode_mk_mono, &RASTER_Driver::m_paper_kind_mk_mono},
        {CustomKey::PaperKindMode_pk_color, &RASTER_Driver::m_paper_kind_pk_color},
        {CustomKey::PaperKindMode_pk_mono, &RASTER_Driver::m_paper_kind_pk_mono},
        {CustomKey::ColorCorrectMode, &RASTER_Driver::m_color_correct_mode},
        {CustomKey::CartrigeOpt, &RASTER_Driver::m_cartridge},
        {CustomKey::Color10Mode, &RASTER_Driver::m_color10_mode},
        {CustomKey::GammaMode_360, &RASTER_Driver::m_gamma_mode_360},
        {CustomKey::BothSideProcess_360, &RASTER_Driver::m_both_side_process_360},
        {CustomKey::FeedOffset_360, &RASTER_Driver::m_feed_offset_360},
        {CustomKey::InkDensity_360, &RASTER_Driver::m_ink_density_360},
        {CustomKey::PathDelayTime_360, &RASTER_Driver::m_path_delay_time_360},
        {CustomKey::PaperThick_360, &RASTER_Driver::m_paper_thick_360},
        {CustomKey::VacuumIndex_360, &RASTER_Driver::m_vacuum_index_360},
        {CustomKey::PlatenGapMode_360, &RASTER_Driver::m_platen_gap_mode_360},
        {CustomKey::MonoGammaMode_360, &RASTER_Driver::m_mono_gamma_mode_360},
        {CustomKey::RollTensionMode_360, &RASTER_Driver::m_roll_tension_mode_360},
        {CustomKey::GammaMode_720, &RASTER_Driver::m_gamma_mode_720},
        {CustomKey::BothSideProcess_720, &RASTER_Driver::m_both_side_process_720},
        {CustomKey::FeedOffset_720, &RASTER_Driver::m_feed_offset_720},
        {CustomKey::InkDensity_720, &RASTER_Driver::m_ink_density_720},
        {CustomKey::PathDelayTime_720, &RASTER_Driver::m_path_delay_time_720},
        {CustomKey::PaperThick_720, &RASTER_Driver::m_paper_thick_720},
        {CustomKey::VacuumIndex_720, &RASTER_Driver::m_vacuum_index_720},
        {CustomKey::PlatenGapMode_720, &RASTER_Driver::m_platen_gap_mode_720},
        {CustomKey::MonoGammaMode_720, &RASTER_Driver::m_mono_gamma_mode_720},
        {CustomKey::RollTensionMode_720, &RASTER_Driver::m_roll_tension_mode_720},
    };
    // Values are kept as read; positions become values only when the records are filled.
    for (const LongItem& item : long_items) {
        LONG value = 0;
        if (ReadConfigItem(definition, item.key, value)) {
            this->*item.member = value;
        }
    }
}

// Sets m_change_color, m_draw_to_black and the three conversion rows. The flags are reset first,
// so missing items end with conversion off. The compare and swap colours are not reset and keep
// the bytes of earlier calls.
void RASTER_Driver::read_color_conversion(const KT_Plotter_Definition& definition)
{
    bool on = false;
    // Parses as (item read && on) ? 1 : 0, so an absent item counts as off.
    m_change_color = ReadConfigItem(definition, CustomKey::RASTER_ChangeColor, on) && on ? 1 : 0;
    m_draw_to_black = 0;
    m_convert_color[0] = m_convert_color[1] = m_convert_color[2] = 0;
    if (m_change_color == 0) {
        return;
    }

    on = false;
    m_draw_to_black = ReadConfigItem(definition, CustomKey::RASTER_Draw2Black, on) && on ? 1 : 0;
    // Draw-to-black takes precedence: when it is on, the rows are not read and all of them stay 0.
    if (m_draw_to_black == 0) {
        static constexpr std::array<std::array<CustomKey, 3>, 3> rows = {{
            {CustomKey::RASTER_ConvertColor1, CustomKey::RASTER_RGB_Compare1_IndexColor,
             CustomKey::RASTER_RGB_Swap1_IndexColor},
            {CustomKey::RASTER_ConvertColor2, CustomKey::RASTER_RGB_Compare2_IndexColor,
             CustomKey::RASTER_RGB_Swap2_IndexColor},
            {CustomKey::RASTER_ConvertColor3, CustomKey::RASTER_RGB_Compare3_IndexColor,
             CustomKey::RASTER_RGB_Swap3_IndexColor},
        }};
        for (std::size_t n = 0; n < rows.size(); ++n) {
            bool convert = false;
            if (!ReadConfigItem(definition, rows[n][0], convert)) {
                continue;  // row off; its colours keep their bytes
            }
            // A row is enabled only when its switch is on and both of its colours are read.
            m_convert_color[n] = convert ? 1 : 0;
            // A colour whose item is missing keeps its previous bytes and turns the row off.
            LONG value = 0;
            if (ReadConfigItem(definition, rows[n][1], value)) {
                m_compare_rgb[n] = ItemColor(value);
            } else {
                m_convert_color[n] = 0;
            }
            if (ReadConfigItem(definition, rows[n][2], value)) {
                m_swap_rgb[n] = ReplacementColor(value);
            } else {
                m_convert_color[n] = 0;
            }
        }
    }

    // Example: ChangeColor is on, Draw2Black is off, and only row 2 is switched on but lacks its
    // swap item. All three rows are then 0, so conversion is switched off as a whole.
    if (m_draw_to_black == 0 && m_convert_color[0] == 0 && m_convert_color[1] == 0 && m_convert_color[2] == 0) {
        m_change_color = 0;
    }
}

// Finds the colour system of the configured resolution-and-colour entry and records it in the
// member and the current renderer options. It then fills the palette and installs the matching
// image action. A missing definition, configuration, capabilities or entry throws message 101.
void RASTER_Driver::spd_initialize_palette()
{
    LONG color_system = 0;
    {
        KT_Plotter_Definition* definition = m_plotter_definition;
        if (!definition) {
            throw KT_Error(GetResourceDll(), 101, k_palette_label, u"raster", k_raster_revision);
        }
        KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition->get_plotter_configuration();
        KT_Smart_Pointer<KT_ResColorMem_Configuration> res_color_mem_configuration = configuration
            ? configuration->get_res_color_mem_configuration()
            : KT_Smart_Pointer<KT_ResColorMem_Configuration>();
        KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = definition->get_plotter_capabilities();
        KT_Smart_Pointer<KT_ResColorMem_Capabilities> res_color_mem_capabilities = capabilities
            ? capabilities->get_res_color_mem_capabilities()
            : KT_Smart_Pointer<KT_ResColorMem_Capabilities>();
        KT_Smart_Pointer<KT_ResColorMem> entry;
        if (res_color_mem_configuration && res_color_mem_capabilities) {
            // The configuration holds only an index; the entry itself comes from the capabilities'
            // list.
            entry =
                res_color_mem_capabilities->get_res_color_mem(res_color_mem_configuration->get_res_color_mem_index());
        }
        if (!entry) {
            // The configured resolution-and-colour entry is not among the capabilities.
            throw KT_Error(GetResourceDll(), 101, k_palette_label, u"raster", k_raster_revision);
        }
        color_system = entry->get_color_system_kind();
    }
    // Stored before the switch, so an unhandled system is recorded before the failure is raised.
    m_color_system = color_system;
    m_current_renderer_options.set_color_system(m_color_system);

    switch (m_color_system) {
    case kColorSystemIndex8: {
        // Entry 0 is the background in the palette forms.
        if (!m_palette.set_entry(0, BackgroundWord(m_back_color))) {
            ThrowDeviceFailure(k_palette_label, 115, k_raster_revision);
        }
        // With six levels per channel starting at index 1, 6 × 6 × 6 = 216 entries fill indices
        // 1..216. They sit between the background at 0 and the grey ramp from 217.
        KT_Color_Cube cube(2, 2, 2, 1.0, 0);
        cube.set_levels(6, 6, 6);
        // The platform's cube asks to be validated after its last change.
        cube.set_first_index(1);
        cube.validate();
        if (!m_palette.install(cube)) {
            ThrowDeviceFailure(k_palette_label, 115, k_raster_revision);
        }
        write_grey_ramp();
        // All 256 entries go to the page colour table as red, green and blue ints taken from bits
        // 16..23, 8..15 and 0..7.
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t word = m_palette.get_entry(i);
            g_page_color_table[i][0] = static_cast<std::int32_t>((word >> 16) & 0xFFu);
            g_page_color_table[i][1] = static_cast<std::int32_t>((word >> 8) & 0xFFu);
            g_page_color_table[i][2] = static_cast<std::int32_t>(word & 0xFFu);
        }
        // The palette is handed to the renderer options only after all of its entries are written.
        m_initial_renderer_options.set_palette(m_palette);
        set_action(kActionIndex8Image, raster_plotter_draw_index8_image, nullptr);
        return;
    }
    // The RGB32 system uses direct colours, so no palette is built.
    case kColorSystemRgb32: set_action(kActionRgb32Image, raster_plotter_draw_rgb32_image, nullptr); return;
    // The bitonal system writes the background and the grey ramp only; entries 1..216 are not
    // written here.
    case kColorSystemBitonal:
        if (!m_palette.set_entry(0, BackgroundWord(m_back_color))) {
            ThrowDeviceFailure(k_palette_label, 115, k_raster_revision);
        }
        write_grey_ramp();
        m_initial_renderer_options.set_palette(m_palette);
        set_action(kActionBitonalImage, raster_plotter_draw_dci_bitonal_image, nullptr);
        return;
    default: ThrowDeviceFailure(k_dot_label, 116, k_raster_revision);
    }
}

// Writes entries 217..255 with equal red, green and blue. std::min caps 7 × 37 = 259 and 7 × 38 =
// 266 at 255. A failed entry raises 115.
void RASTER_Driver::write_grey_ramp()
{
    // Entries 217..255: greys 0, 7, 14, ... 252, then white twice.
    for (int i = 0; i <= 38; ++i) {
        const std::uint32_t grey = static_cast<std::uint32_t>(std::min(7 * i, 255));
        if (!m_palette.set_entry(217 + i, 0xFF000000u | (grey << 16) | (grey << 8) | grey)) {
            ThrowDeviceFailure(k_palette_label, 115, k_raster_revision);
        }
    }
}
