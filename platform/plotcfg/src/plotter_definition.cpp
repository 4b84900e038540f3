// The standard plotter definition and the capabilities loader interface.
#include "plotcfg/plotter_definition.h"

#include "internal.h"
#include "plotcfg/caps_loader.h"

// Both interface destructors are defaulted out of line here.
KT_Plotter_Definition::~KT_Plotter_Definition() = default;

KT_Caps_Loader::~KT_Caps_Loader() = default;

// Only the error handler is taken from the argument; it is also handed to nothing else here.
KT_Std_Plotter_Definition::KT_Std_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler> error_handler)
    : m_error_handler(error_handler)
{
}

// Members go in reverse order of declaration: shoebox, configuration, capabilities, meta
// capabilities, class factory, error handler.
KT_Std_Plotter_Definition::~KT_Std_Plotter_Definition() = default;

// The standard definition offers no bidirectional data: both bidi getters return an empty pointer.
KT_Smart_Pointer<KT_Bidi_Capabilities> KT_Std_Plotter_Definition::get_bidi_capabilities() const
{
    return KT_Smart_Pointer<KT_Bidi_Capabilities>();
}

KT_Smart_Pointer<KT_Bidi_Configuration> KT_Std_Plotter_Definition::get_bidi_configuration() const
{
    return KT_Smart_Pointer<KT_Bidi_Configuration>();
}

// A new validator is made on every call; none is kept by the definition.
KT_Smart_Pointer<KT_Plotter_Validator> KT_Std_Plotter_Definition::get_plotter_validator() const
{
    return KT_Smart_Pointer<KT_Plotter_Validator>(new KT_Plotter_Validator());
}

// A factory given through set_class_factory wins; otherwise each call makes a new standard factory
// without storing it, so two calls give two different objects.
KT_Smart_Pointer<KT_Plotter_Class_Factory> KT_Std_Plotter_Definition::get_class_factory() const
{
    if (m_class_factory != nullptr)
        return m_class_factory;
    return KT_Smart_Pointer<KT_Plotter_Class_Factory>(new KT_Std_Plotter_Class_Factory());
}

void KT_Std_Plotter_Definition::set_class_factory(KT_Smart_Pointer<KT_Plotter_Class_Factory> factory)
{
    m_class_factory = factory;
}

void KT_Std_Plotter_Definition::set_meta_capabilities(KT_Meta_Capabilities* meta_capabilities)
{
    m_meta_capabilities = meta_capabilities;
}

void KT_Std_Plotter_Definition::set_plotter_capabilities(KT_Plotter_Capabilities* capabilities)
{
    m_capabilities = capabilities;
}

void KT_Std_Plotter_Definition::set_plotter_configuration(KT_Plotter_Configuration* configuration)
{
    m_configuration = configuration;
}

// Unlike the three setters above, which assign the pointer they get, the shoebox goes through
// replace_part with this setter's name.
void KT_Std_Plotter_Definition::set_shoebox(const KT_Shoebox* shoebox)
{
    plotcfg_detail::replace_part(m_shoebox, shoebox, u"KT_Std_Plotter_Definition::set_shoebox", u"shoebox");
}

// The UI and device hooks below all answer false: the standard definition has no devmode, custom
// or long-plot dialogs, no driver help file and no true device colours.
bool KT_Std_Plotter_Definition::DevmodeConfigure(HWND)
{
    return false;
}

bool KT_Std_Plotter_Definition::Custom_Config_UI_Available()
{
    return false;
}

bool KT_Std_Plotter_Definition::CustomConfigure(HWND)
{
    return false;
}

bool KT_Std_Plotter_Definition::Longplot_UI_Available()
{
    return false;
}

bool KT_Std_Plotter_Definition::LongplotUI(HWND)
{
    return false;
}

bool KT_Std_Plotter_Definition::get_driver_hints_helpfile(KT_String&, KT_String&)
{
    return false;
}

bool KT_Std_Plotter_Definition::get_true_device_colors(KT_Smart_Pointer<KT_Palette>) const
{
    return false;
}
