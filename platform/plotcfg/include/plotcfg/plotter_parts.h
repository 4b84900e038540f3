// The smaller parts of plotter capabilities and configuration: plotter IO, physical pens,
// raster, linetypes and the initialisation/termination texts. A raster driver leaves most of
// them empty; the host keeps them so that every plotter has the same shape.
//
// Objects live on the host heap and copy deeply (clone answers null when the host allocator
// does).
#pragma once

#include <cstddef>
#include <vector>

#include "kavel/object.h"
#include "kavel/string.h"
#include "win32/types.h"

// Settings of the plotter output, as numbered pairs: setting number -> value. A setting that
// was never set reads 0.
class KV_API KT_Plotter_IO_Capabilities : public KT_Object {
public:
    // Settings 0..max_setting exist.
    static constexpr LONG max_setting = 31;

    KT_Plotter_IO_Capabilities() noexcept;
    KT_Plotter_IO_Capabilities(const KT_Plotter_IO_Capabilities& other) noexcept = default;
    KT_Plotter_IO_Capabilities& operator=(const KT_Plotter_IO_Capabilities&) = delete;
    ~KT_Plotter_IO_Capabilities() override;

    virtual KT_Plotter_IO_Capabilities* clone() const;

    // The two-integer operation: setting `setting` takes `value`. False (nothing changed)
    // for a setting outside 0..max_setting.
    bool set_io_setting(LONG setting, LONG value) noexcept;
    // The value of `setting`; 0 when it was never set or is outside the range.
    LONG get_io_setting(LONG setting) const noexcept;

private:
    LONG m_settings[max_setting + 1];
};

// The plotter output chosen: the port or device path, and whether the output goes to a
// plot file.
class KV_API KT_Plotter_IO_Configuration : public KT_Object {
public:
    KT_Plotter_IO_Configuration() noexcept = default;
    KT_Plotter_IO_Configuration(const KT_Plotter_IO_Configuration& other);
    KT_Plotter_IO_Configuration& operator=(const KT_Plotter_IO_Configuration&) = delete;
    ~KT_Plotter_IO_Configuration() override;

    virtual KT_Plotter_IO_Configuration* clone() const;

    const WCHAR* get_port_name() const noexcept { return m_port.get_text(); }
    bool set_port_name(const WCHAR* name) noexcept { return m_port.copy(name); }
    bool get_plot_to_file() const noexcept { return m_plot_to_file; }
    void set_plot_to_file(bool on) noexcept { m_plot_to_file = on; }

private:
    KT_String m_port;
    bool m_plot_to_file = false;
};

// Physical pens the plotter has (a raster plotter has none).
class KV_API KT_Pen_Capabilities : public KT_Object {
public:
    KT_Pen_Capabilities() noexcept = default;
    KT_Pen_Capabilities(const KT_Pen_Capabilities& other) noexcept = default;
    KT_Pen_Capabilities& operator=(const KT_Pen_Capabilities&) = delete;
    ~KT_Pen_Capabilities() override;

    virtual KT_Pen_Capabilities* clone() const;

    LONG get_pen_count() const noexcept { return m_pen_count; }
    void set_pen_count(LONG count) noexcept { m_pen_count = count < 0 ? 0 : count; }

private:
    LONG m_pen_count = 0;
};

// The width of each physical pen, in millimetres; pen i has index i.
class KV_API KT_Pen_Configuration : public KT_Object {
public:
    KT_Pen_Configuration() noexcept = default;
    KT_Pen_Configuration(const KT_Pen_Configuration& other);
    KT_Pen_Configuration& operator=(const KT_Pen_Configuration&) = delete;
    ~KT_Pen_Configuration() override;

    virtual KT_Pen_Configuration* clone() const;

    int get_pen_count() const noexcept { return static_cast<int>(m_widths.size()); }
    // The width of pen `pen`; 0 for a pen that does not exist.
    float get_pen_width(int pen) const noexcept;
    // Sets the width of pen `pen`, adding pens up to it; false for a negative or too large pen
    // number (more than 4096 pens) or when memory is out.
    bool set_pen_width(int pen, float width) noexcept;

private:
    std::vector<float> m_widths;
};

// Raster abilities of the plotter.
class KV_API KT_Raster_Capabilities : public KT_Object {
public:
    KT_Raster_Capabilities() noexcept = default;
    KT_Raster_Capabilities(const KT_Raster_Capabilities& other) noexcept = default;
    KT_Raster_Capabilities& operator=(const KT_Raster_Capabilities&) = delete;
    ~KT_Raster_Capabilities() override;

    virtual KT_Raster_Capabilities* clone() const;

    // Whether the plotter takes raster images as they are (not tessellated).
    bool get_supports_raster_images() const noexcept { return m_raster_images; }
    void set_supports_raster_images(bool on) noexcept { m_raster_images = on; }

private:
    bool m_raster_images = false;
};

// Hardware linetypes of the plotter (a raster plotter has none).
class KV_API KT_Linetype_Capabilities : public KT_Object {
public:
    KT_Linetype_Capabilities() noexcept = default;
    KT_Linetype_Capabilities(const KT_Linetype_Capabilities& other) noexcept = default;
    KT_Linetype_Capabilities& operator=(const KT_Linetype_Capabilities&) = delete;
    ~KT_Linetype_Capabilities() override;

    virtual KT_Linetype_Capabilities* clone() const;

    LONG get_linetype_count() const noexcept { return m_linetype_count; }
    void set_linetype_count(LONG count) noexcept { m_linetype_count = count < 0 ? 0 : count; }

private:
    LONG m_linetype_count = 0;
};

// Whether the plotter takes initialisation and termination texts.
class KV_API KT_InitTerm_Capabilities : public KT_Object {
public:
    KT_InitTerm_Capabilities() noexcept = default;
    KT_InitTerm_Capabilities(const KT_InitTerm_Capabilities& other) noexcept = default;
    KT_InitTerm_Capabilities& operator=(const KT_InitTerm_Capabilities&) = delete;
    ~KT_InitTerm_Capabilities() override;

    virtual KT_InitTerm_Capabilities* clone() const;

    bool get_supports_init_term() const noexcept { return m_supported; }
    void set_supports_init_term(bool on) noexcept { m_supported = on; }

private:
    bool m_supported = false;
};

// The texts sent before and after a plot.
class KV_API KT_InitTerm_Configuration : public KT_Object {
public:
    KT_InitTerm_Configuration() noexcept = default;
    KT_InitTerm_Configuration(const KT_InitTerm_Configuration& other);
    KT_InitTerm_Configuration& operator=(const KT_InitTerm_Configuration&) = delete;
    ~KT_InitTerm_Configuration() override;

    virtual KT_InitTerm_Configuration* clone() const;

    const WCHAR* get_init_text() const noexcept { return m_init.get_text(); }
    bool set_init_text(const WCHAR* text) noexcept { return m_init.copy(text); }
    const WCHAR* get_term_text() const noexcept { return m_term.get_text(); }
    bool set_term_text(const WCHAR* text) noexcept { return m_term.copy(text); }

private:
    KT_String m_init;
    KT_String m_term;
};

// Bidirectional channel of a plotter (status read back from the device). The standard
// definition has none; the classes exist so that a definition's getters have their types.
class KV_API KT_Bidi_Capabilities : public KT_Object {
public:
    KT_Bidi_Capabilities() noexcept = default;
    KT_Bidi_Capabilities(const KT_Bidi_Capabilities& other) noexcept = default;
    KT_Bidi_Capabilities& operator=(const KT_Bidi_Capabilities&) = delete;
    ~KT_Bidi_Capabilities() override;

    virtual KT_Bidi_Capabilities* clone() const;

    bool get_supports_status() const noexcept { return m_status; }
    void set_supports_status(bool on) noexcept { m_status = on; }

private:
    bool m_status = false;
};

class KV_API KT_Bidi_Configuration : public KT_Object {
public:
    KT_Bidi_Configuration() noexcept = default;
    KT_Bidi_Configuration(const KT_Bidi_Configuration& other) noexcept = default;
    KT_Bidi_Configuration& operator=(const KT_Bidi_Configuration&) = delete;
    ~KT_Bidi_Configuration() override;

    virtual KT_Bidi_Configuration* clone() const;

    bool get_status_enabled() const noexcept { return m_enabled; }
    void set_status_enabled(bool on) noexcept { m_enabled = on; }

private:
    bool m_enabled = false;
};
