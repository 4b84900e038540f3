// The plotter definition: the object through which the host knows one plotter -- its meta
// capabilities, capabilities, configuration, shoebox and error handler, and the driver's
// answers about its own user interface, help and colours.
//
// KT_Plotter_Definition is the host interface (virtual operations in the host's order);
// KT_Std_Plotter_Definition is the host's standard class, which drivers extend.
//
// set_meta_capabilities, set_plotter_capabilities and set_plotter_configuration take
// ownership of the object they are given (the definition frees it when it is replaced or the
// definition dies); set_shoebox keeps a copy and the caller keeps its object.
#pragma once

#include "kavel/object.h"
#include "kavel/palette.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "plotcfg/class_factory.h"
#include "plotcfg/error_handler.h"
#include "plotcfg/meta_capabilities.h"
#include "plotcfg/plotter_capabilities.h"
#include "plotcfg/plotter_configuration.h"
#include "plotcfg/plotter_parts.h"
#include "plotcfg/shoebox.h"
#include "plotcfg/validator.h"
#include "win32/types.h"

class KV_API KT_Plotter_Definition {
public:
    virtual ~KT_Plotter_Definition();

    virtual KT_Smart_Pointer<KT_Meta_Capabilities> get_meta_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_Plotter_Capabilities> get_plotter_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_Bidi_Capabilities> get_bidi_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_Plotter_Configuration> get_plotter_configuration() const = 0;
    virtual KT_Smart_Pointer<KT_Bidi_Configuration> get_bidi_configuration() const = 0;
    virtual KT_Smart_Pointer<KT_Plotter_Validator> get_plotter_validator() const = 0;
    virtual KT_Smart_Pointer<KT_Plotter_Class_Factory> get_class_factory() const = 0;
    virtual KT_Smart_Pointer<KT_Shoebox> get_shoebox() const = 0;
    virtual KT_Smart_Pointer<KT_Error_Handler> get_error_handler() const = 0;
    virtual void set_meta_capabilities(KT_Meta_Capabilities* meta_capabilities) = 0;
    virtual void set_plotter_capabilities(KT_Plotter_Capabilities* capabilities) = 0;
    virtual void set_plotter_configuration(KT_Plotter_Configuration* configuration) = 0;
    virtual void set_shoebox(const KT_Shoebox* shoebox) = 0;
    virtual bool DevmodeConfigure(HWND parent) = 0;
    virtual bool Custom_Config_UI_Available() = 0;
    virtual bool CustomConfigure(HWND parent) = 0;
    virtual bool Longplot_UI_Available() = 0;
    virtual bool LongplotUI(HWND parent) = 0;
    virtual bool get_driver_hints_helpfile(KT_String& help_file, KT_String& topic) = 0;
    virtual bool get_true_device_colors(KT_Smart_Pointer<KT_Palette> palette) const = 0;

protected:
    KT_Plotter_Definition() noexcept = default;
    KT_Plotter_Definition(const KT_Plotter_Definition&) = delete;
    KT_Plotter_Definition& operator=(const KT_Plotter_Definition&) = delete;
};

class KV_API KT_Std_Plotter_Definition : public KT_Plotter_Definition, public KT_Object {
public:
    // A definition with no parts that holds a reference to `error_handler` (may be null).
    explicit KT_Std_Plotter_Definition(
        KT_Smart_Pointer<KT_Error_Handler> error_handler = KT_Smart_Pointer<KT_Error_Handler>());
    // Releases the meta capabilities, capabilities, configuration, shoebox, class factory and
    // error handler, in the reverse order of the members.
    ~KT_Std_Plotter_Definition() override;

    using KT_Object::operator new;
    using KT_Object::operator delete;

    KT_Smart_Pointer<KT_Meta_Capabilities> get_meta_capabilities() const override { return m_meta_capabilities; }
    KT_Smart_Pointer<KT_Plotter_Capabilities> get_plotter_capabilities() const override { return m_capabilities; }
    // No bidirectional channel: null.
    KT_Smart_Pointer<KT_Bidi_Capabilities> get_bidi_capabilities() const override;
    KT_Smart_Pointer<KT_Plotter_Configuration> get_plotter_configuration() const override { return m_configuration; }
    // No bidirectional channel: null.
    KT_Smart_Pointer<KT_Bidi_Configuration> get_bidi_configuration() const override;
    // A new validator (the caller holds the only reference), or null when the allocator
    // answers null.
    KT_Smart_Pointer<KT_Plotter_Validator> get_plotter_validator() const override;
    // The factory set with set_class_factory; when none was set, a new standard factory (the
    // caller holds the only reference), or null when the allocator answers null.
    KT_Smart_Pointer<KT_Plotter_Class_Factory> get_class_factory() const override;
    KT_Smart_Pointer<KT_Shoebox> get_shoebox() const override { return m_shoebox; }
    KT_Smart_Pointer<KT_Error_Handler> get_error_handler() const override { return m_error_handler; }

    // Take ownership; null removes the part.
    void set_meta_capabilities(KT_Meta_Capabilities* meta_capabilities) override;
    void set_plotter_capabilities(KT_Plotter_Capabilities* capabilities) override;
    void set_plotter_configuration(KT_Plotter_Configuration* configuration) override;
    // Keeps a deep copy (null: none). Throws KT_Error 100 (no module, location
    // "KT_Std_Plotter_Definition::set_shoebox", detail "shoebox") when the copy cannot be
    // allocated; the old shoebox stays.
    void set_shoebox(const KT_Shoebox* shoebox) override;

    // The standard definition has no user interface, help file or true device colours: each
    // of these answers false and changes nothing.
    bool DevmodeConfigure(HWND parent) override;
    bool Custom_Config_UI_Available() override;
    bool CustomConfigure(HWND parent) override;
    bool Longplot_UI_Available() override;
    bool LongplotUI(HWND parent) override;
    bool get_driver_hints_helpfile(KT_String& help_file, KT_String& topic) override;
    bool get_true_device_colors(KT_Smart_Pointer<KT_Palette> palette) const override;

protected:
    // The factory that get_class_factory answers (a driver gives its own).
    void set_class_factory(KT_Smart_Pointer<KT_Plotter_Class_Factory> factory);

private:
    KT_Smart_Pointer<KT_Error_Handler> m_error_handler;
    KT_Smart_Pointer<KT_Plotter_Class_Factory> m_class_factory;
    KT_Smart_Pointer<KT_Meta_Capabilities> m_meta_capabilities;
    KT_Smart_Pointer<KT_Plotter_Capabilities> m_capabilities;
    KT_Smart_Pointer<KT_Plotter_Configuration> m_configuration;
    KT_Smart_Pointer<KT_Shoebox> m_shoebox;
};
