// KT_Plotter_Device_Data: the host's base of a plotter device, the class a driver's device
// derives from. The chain is
//   KT_Plotter_Device_Data : KT_Device_Data : KT_Renderer_Data : KT_Counted : KT_Object.
// It adds the plotter options, the plotter definition pointer and the error handler, and
// declares the virtual operations of slots 16 to 28 in the host's order (slots 0 to 15 come
// from KT_Device_Data). A driver's own virtual operations follow from slot 29.
//
// The definition pointer belongs to the device that sets it: the base never deletes it (a
// driver that owns its definition deletes it in its own destructor). The base destructor
// releases the error handler, then KT_Device_Data's destructor destroys the device option
// table and the renderer data.
#pragma once

#include <cstdint>

#include "kavel/device_data.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/error_handler.h"
#include "plotcfg/plotter_options.h"
#include "win32/types.h"

class KT_Plotter_Definition;

class KV_API KT_Plotter_Device_Data : public KT_Device_Data {
public:
    // No definition, no error handler, standard options, no bounds set, no transparency.
    KT_Plotter_Device_Data() noexcept;
    ~KT_Plotter_Device_Data() override;

    // Slot 16: the plotter definition of the plot. The standard device keeps the pointer
    // (borrowed).
    virtual void set_plotter_definition(KT_Plotter_Definition* definition);
    // Slot 17: replaces the held error handler (the old reference is released).
    virtual void set_error_handler(KT_Smart_Pointer<KT_Error_Handler> error_handler);
    // Slot 18: a new plotter definition that the caller owns. The standard device answers a
    // new KT_Std_Plotter_Definition without parts that holds the error handler; null when
    // the host allocator answers null.
    virtual KT_Plotter_Definition* get_plotter_definition();
    // Slot 19: whether the device wants the picture in bands; `band_size` gets the size of a
    // band. The standard device takes the whole window at once: false, the current window size.
    virtual bool get_banding_requirements(KT_Int_XY& band_size);
    // Slot 20: the rectangle of band `band`. The standard device has one band, the whole
    // window from (0, 0) to the current window size: true for band 0, false (rectangle
    // unchanged) for any other.
    virtual bool get_banding_rectangle(std::int32_t band, KT_Int_Rect& rectangle);
    // Slot 21: whether the coming pass only measures the picture; the standard device: false.
    virtual bool is_preplot_pass();
    // Slot 22: whether the device blends colours with alpha; the standard device: false.
    virtual bool can_alpha_blend();
    // Slot 23: how TrueType text reaches the device: 0 = as geometry (the standard answer),
    // 1 = as text.
    virtual std::int32_t truetype_text_info();
    // Slot 24: the bounds of the whole drawing in device units.
    virtual void set_true_bounds(const KT_Float_Rect& bounds);
    // Slot 25: the bounds of the viewport now drawn.
    virtual void set_current_viewport_bounds(const KT_Float_Rect& bounds);
    // Slot 26: whether text is broken into triangles for this device; the standard: true.
    virtual bool get_tessellate_text_to_triangles();
    // Slot 27, 28: whether the plot shows transparency.
    virtual void set_plot_transparency(bool on);
    virtual bool get_plot_transparency();

    // Non-virtual access.
    KT_Plotter_Definition* get_definition() const noexcept { return m_plotter_definition; }
    KT_Smart_Pointer<KT_Error_Handler> get_error_handler() const { return m_error_handler; }
    KT_Plotter_Options& get_plotter_options() noexcept { return m_plotter_options; }
    const KT_Plotter_Options& get_plotter_options() const noexcept { return m_plotter_options; }
    const KT_Float_Rect& get_true_bounds() const noexcept { return m_true_bounds; }
    const KT_Float_Rect& get_current_viewport_bounds() const noexcept { return m_viewport_bounds; }

protected:
    KT_Plotter_Options m_plotter_options;
    KT_Plotter_Definition* m_plotter_definition;
    KT_Smart_Pointer<KT_Error_Handler> m_error_handler;

private:
    KT_Float_Rect m_true_bounds;
    KT_Float_Rect m_viewport_bounds;
    bool m_plot_transparency;
};
