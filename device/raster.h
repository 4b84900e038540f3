// RASTER_Driver: the device of the plot path.
//
// The host creates it through KD_Create_Plotter_Device, calls set_error_handler,
// set_plotter_definition (repeatable), establish_configuration, then per page begin_picture,
// the drawing actions and end_picture, and finally deletes it through its virtual destructor.
// Each step relies on what the earlier ones set up.
//
// Slots 1 to 28 are the host device base's; slots 29 to 42 are the driver's own operations,
// declared here in slot order and called only by the driver itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/print_records.h"
#include "device/raster_buffer.h"
#include "kavel/palette.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "plotcfg/error_handler.h"
#include "plotcfg/plot_status.h"
#include "plotcfg/plotter_device_data.h"
#include "plotcfg/plotter_io.h"
#include "win32/types.h"

class KT_Document_Info;
class KT_Plotter_Definition;

// A colour as three bytes red, green, blue.
struct RasterRgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    constexpr bool operator==(const RasterRgb& other) const noexcept = default;
};

// Colour systems of the page raster (m_color_system), as the renderer knows them.
inline constexpr std::int32_t kColorSystemIndex8 = 0;
inline constexpr std::int32_t kColorSystemRgb32 = 1;
inline constexpr std::int32_t kColorSystemBitonal = 2;

// Renderer action numbers that the device installs.
inline constexpr int kActionPolytriangle = 13;
inline constexpr int kActionDot = 87;
inline constexpr int kActionDcImage = 89;
inline constexpr int kActionDciImage = 91;
inline constexpr int kActionRgb32Image = 97;
inline constexpr int kActionIndex8Image = 101;
inline constexpr int kActionBitonalImage = 105;
inline constexpr int kActionClear = 114;

class RASTER_Driver : public KT_Plotter_Device_Data {
public:
    RASTER_Driver();
    // Deletes the device's own plotter definition, then the members in reverse order.
    ~RASTER_Driver() override;

    RASTER_Driver(const RASTER_Driver&) = delete;
    RASTER_Driver& operator=(const RASTER_Driver&) = delete;

    using KT_Object::operator new;
    using KT_Object::operator delete;

    // Slots 1 to 28 (host device base).
    std::int32_t query_reserved() override;
    KT_Renderer_Options* get_renderer_options() override;
    KT_Renderer_Options* get_initial_renderer_options() override;
    KT_Option_Table* get_device_options() override;
    std::int32_t establish_configuration() override;
    void begin_picture(KT_Document_Info* document) override;
    void end_picture() override;
    void update(std::int32_t reason) override;
    void notify_reserved() override;
    void set_plotter_definition(KT_Plotter_Definition* definition) override;
    void set_error_handler(KT_Smart_Pointer<KT_Error_Handler> error_handler) override;
    KT_Plotter_Definition* get_plotter_definition() override;

    // Slots 29 to 42 (the driver's own).
    virtual void spd_initialize_palette();
    virtual std::int32_t abort_requested();
    virtual void set_current_driver(RASTER_Driver* driver);
    virtual std::int32_t write_output(const void* data, std::int32_t length);
    virtual void determine_color_mode();
    virtual void determine_media_source();
    virtual void determine_media_index();
    virtual void determine_copies();
    virtual void fill_setup_record(JobSetupRecord* record);
    virtual void compute_printable_area(float width, float height, std::int32_t media_flag, JobSetupRecord* record);
    virtual void fill_quality_record(QualityRecord* record);
    virtual void fill_identity_record(JobIdentityRecord* record);
    virtual ModuleRecord* fill_module_record(ModuleRecord* record);
    virtual void fill_color_record(ColorRecord* record);

    // The drawing actions' y flip: y := m_max_y - y; x stays.
    void raster_plotter_transform_point(std::int32_t& x, std::int32_t& y) const noexcept { y = m_max_y - y; }

    // Members, in declaration order. Public: the drawing actions (free functions), the page
    // output and the tests read them directly.
    KT_Smart_Pointer<KT_Plotter_IO> m_plotter_io;
    KT_Plot_Status* m_plot_status = nullptr;  // borrowed for one picture
    std::int32_t m_sequence_number = 1;
    KT_String m_ie_file_type;
    KT_String m_ie_compression_type;
    KT_String m_ie_module_name;
    std::uint8_t m_media_unit = 0;
    std::int32_t m_dpi = 0;
    std::uint32_t m_back_color = 0;
    std::int32_t m_raster_format = 3;
    std::int32_t m_raster_data_type = 3;
    std::int32_t m_color_system = 0;
    KT_Palette m_palette;
    float m_page_x_min = 0.0f;
    float m_page_x_max = 0.0f;
    float m_page_y_min = 0.0f;
    float m_page_y_max = 0.0f;
    std::int32_t m_max_x = 0;
    std::int32_t m_max_y = 0;
    std::int32_t m_origin_x = 0;
    std::int32_t m_origin_y = 0;
    std::int32_t m_band_width = 0;
    std::uint8_t m_write_failed = 0;
    std::int32_t m_color_output = 0;
    std::int32_t m_copies = 0;
    // Members fed by custom items keep their value while their item is missing; before the
    // first read they hold the values the Custom Properties dialog shows for a missing item:
    // 0, and 1 for the paper thickness.
    std::int32_t m_color_correct_mode = 0;
    std::int32_t m_matte_paper = 0;
    std::int32_t m_photo_paper = 0;
    std::int32_t m_cartridge = 0;
    std::int32_t m_color10_mode = 0;
    std::int32_t m_device_id = 0;
    std::int32_t m_media_source = 0;
    // Row of the configured media size in the selected list; -1 before the first lookup.
    // Whoever reads it maps a row outside the list to the list's "UserDefined" row.
    std::int32_t m_media_index = -1;
    std::int32_t m_print_mode_row = 0;
    // The ten settings of the resolution in use (establish_configuration).
    std::int32_t m_gamma_mode = 0;
    std::int32_t m_both_side_process = 0;
    std::int32_t m_vacuum_index = 0;
    std::int32_t m_feed_offset = 0;
    std::int32_t m_path_delay_time = 0;
    std::int32_t m_paper_thick = 1;
    std::int32_t m_ink_density = 0;
    std::int32_t m_platen_gap_mode = 0;
    std::int32_t m_roll_tension_mode = 0;
    std::int32_t m_mono_gamma_mode = 0;
    // The per-resolution items.
    std::int32_t m_gamma_mode_360 = 0;
    std::int32_t m_gamma_mode_720 = 0;
    std::int32_t m_both_side_process_360 = 0;
    std::int32_t m_both_side_process_720 = 0;
    std::int32_t m_vacuum_index_360 = 0;
    std::int32_t m_vacuum_index_720 = 0;
    std::int32_t m_feed_offset_360 = 0;
    std::int32_t m_feed_offset_720 = 0;
    std::int32_t m_path_delay_time_360 = 0;
    std::int32_t m_path_delay_time_720 = 0;
    std::int32_t m_paper_thick_360 = 1;
    std::int32_t m_paper_thick_720 = 1;
    std::int32_t m_ink_density_360 = 0;
    std::int32_t m_ink_density_720 = 0;
    std::int32_t m_platen_gap_mode_360 = 0;
    std::int32_t m_platen_gap_mode_720 = 0;
    std::int32_t m_roll_tension_mode_360 = 0;
    std::int32_t m_roll_tension_mode_720 = 0;
    std::int32_t m_mono_gamma_mode_360 = 0;
    std::int32_t m_mono_gamma_mode_720 = 0;
    std::int32_t m_paper_kind_mk_color = 0;
    std::int32_t m_paper_kind_mk_mono = 0;
    std::int32_t m_paper_kind_pk_color = 0;
    std::int32_t m_paper_kind_pk_mono = 0;
    // Colour conversion (set_plotter_definition).
    std::int32_t m_change_color = 0;
    std::int32_t m_draw_to_black = 0;
    std::int32_t m_convert_color[3] = {0, 0, 0};
    RasterRgb m_compare_rgb[3] = {};
    RasterRgb m_swap_rgb[3] = {};
    std::int32_t m_compare_index[3] = {-1, -1, -1};
    std::int32_t m_swap_index[3] = {-1, -1, -1};
    std::int32_t m_black_index = 0;
    Raster_Buffer m_raster;

private:
    void read_custom_data(const KT_Plotter_Definition& definition);
    void read_color_conversion(const KT_Plotter_Definition& definition);
    void write_grey_ramp();
};

// Exported: a new device on the host heap, or null when the host allocator answers null.
extern "C" __attribute__((visibility("default"))) KT_Plotter_Device_Data* KD_Create_Plotter_Device();

// The whole number nearest to `value`, halves going up (floor(value + 1/2) taken exactly).
// Defined for finite values of magnitude below 2^30; any other value is clamped to
// -2^30 .. 2^30 (NaN gives 0) and the answer is false.
bool RoundHalfUp(const float& value, std::int32_t& result) noexcept;

// The print module folder of a program path: its drive and directory followed by "drv\".
// False (folder empty) when the path cannot be split or the folder does not fit.
bool PrintModuleFolderFromPath(const WCHAR* program_path, WCHAR* folder, std::size_t folder_size);

// Process-global state of the device path: one plot per process at a time.
//
// The device that the drawing actions registered last (set_current_driver); the printer-data
// callback writes to it.
extern RASTER_Driver* g_current_driver;
// Folder of the print-command module and its siblings: the host program's folder + "drv\".
inline constexpr int kPrintModuleFolderLength = 1024;
extern WCHAR g_print_module_folder[kPrintModuleFolderLength];
