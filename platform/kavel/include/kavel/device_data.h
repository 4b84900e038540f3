// KT_Device_Data: the renderer's base of every output device. It adds to the renderer data
// (the action table) the two renderer option sets and the device option table, and declares
// the device's first virtual operations, slots 1 to 15, in the host's order (slot 0 is the
// deleting destructor of KT_Object). KT_Plotter_Device_Data (plotcfg12) continues with slots
// 16 to 28.
//
// The host drives a device through the "_all" operations; each does the host's bookkeeping
// and calls the device's own operation of the same name, which a device overrides:
//   establish_all      -> establish_configuration, then optimize_current_options
//   begin_picture_all  -> optimize_current_options, begin_picture
//   end_picture_all    -> end_picture
//   update_all         -> update
#pragma once

#include <cstdint>

#include "kavel/option_table.h"
#include "kavel/renderer_data.h"
#include "kavel/renderer_options.h"

class KT_Document_Info;

class KV_API KT_Device_Data : public KT_Renderer_Data {
public:
    // Both option sets at their defaults (nothing set), an empty option table, no picture open.
    KT_Device_Data() noexcept;
    ~KT_Device_Data() override;

    // Slot 1: reserved for the host; the standard answer is 0.
    virtual std::int32_t query_reserved();
    // Slot 2: the options the renderer starts from; the standard answer is the initial set.
    virtual KT_Renderer_Options* get_renderer_options();
    // Slot 3: the initial renderer options.
    virtual KT_Renderer_Options* get_initial_renderer_options();
    // Slot 4: settles every option set of the device; the standard device settles its
    // renderer options (slot 5).
    virtual void optimize_current_options();
    // Slot 5: every field of the current renderer options that the device has not set takes
    // the value of the options of slot 2.
    virtual void optimize_current_renderer_options();
    // Slot 6: the device option table.
    virtual KT_Option_Table* get_device_options();
    // Slot 7: the device settles its configuration; 0 = success. The standard device has
    // nothing to settle and answers 0.
    virtual std::int32_t establish_configuration();
    // Slot 8: establish_configuration and, when it answered 0, optimize_current_options.
    // Answers establish_configuration's answer.
    virtual std::int32_t establish_all();
    // Slot 9: a picture (page) of `document` begins. The standard device does nothing.
    virtual void begin_picture(KT_Document_Info* document);
    // Slot 10: optimize_current_options, counts the picture and marks it open, then
    // begin_picture. An exception of begin_picture leaves no picture open.
    virtual void begin_picture_all(KT_Document_Info* document);
    // Slot 11: the picture ends. The standard device does nothing.
    virtual void end_picture();
    // Slot 12: end_picture; the picture is closed afterwards also when it throws.
    virtual void end_picture_all();
    // Slot 13: the host tells the device that something changed (`reason`: host-defined).
    // The standard device does nothing.
    virtual void update(std::int32_t reason);
    // Slot 14: records the reason and calls update.
    virtual void update_all(std::int32_t reason);
    // Slot 15: reserved for the host; the standard device does nothing.
    virtual void notify_reserved();

    // Non-virtual access for the host and the device.
    KT_Renderer_Options& get_current_renderer_options() noexcept { return m_current_renderer_options; }
    const KT_Renderer_Options& get_current_renderer_options() const noexcept { return m_current_renderer_options; }
    const KT_Renderer_Options& get_initial_options() const noexcept { return m_initial_renderer_options; }
    const KT_Option_Table& get_option_table() const noexcept { return m_device_options; }

    // Bookkeeping of the "_all" operations.
    bool is_picture_open() const noexcept { return m_picture_open; }
    std::int32_t get_picture_count() const noexcept { return m_picture_count; }
    std::int32_t get_last_update_reason() const noexcept { return m_last_update_reason; }

protected:
    KT_Renderer_Options m_current_renderer_options;
    KT_Option_Table m_device_options;
    KT_Renderer_Options m_initial_renderer_options;

private:
    bool m_picture_open;
    std::int32_t m_picture_count;
    std::int32_t m_last_update_reason;
};
