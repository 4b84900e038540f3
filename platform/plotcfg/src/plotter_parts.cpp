// The smaller parts of capabilities and configuration.
#include "plotcfg/plotter_parts.h"

#include "internal.h"

using plotcfg_detail::clone_of;

// Implements the small plotter capability and configuration objects: indexed I/O settings, a port
// and plot-to-file choice, pen widths by pen number, and the init/term and bidi parts. Every
// clone() here is one call to clone_of on *this, and every destructor is defaulted. The
// hand-written copy constructors copy the KT_Object base first and then the members in their
// initialiser lists. The bounds-checked accessors answer a neutral value (0, 0.0f or false)
// instead of throwing, and the I/O capabilities start with value-initialised settings.
KT_Plotter_IO_Capabilities::KT_Plotter_IO_Capabilities() noexcept : m_settings{} {}

KT_Plotter_IO_Capabilities::~KT_Plotter_IO_Capabilities() = default;

KT_Plotter_IO_Capabilities* KT_Plotter_IO_Capabilities::clone() const
{
    return clone_of<KT_Plotter_IO_Capabilities>(*this);
}

// Accepts indices 0 through max_setting inclusive. A negative or larger index answers false and
// changes nothing.
bool KT_Plotter_IO_Capabilities::set_io_setting(LONG setting, LONG value) noexcept
{
    if (setting < 0 || setting > max_setting)
        return false;
    m_settings[setting] = value;
    return true;
}

// An index out of range answers 0, the same as a stored 0. Callers that must tell the two apart
// have to check the range themselves.
LONG KT_Plotter_IO_Capabilities::get_io_setting(LONG setting) const noexcept
{
    if (setting < 0 || setting > max_setting)
        return 0;
    return m_settings[setting];
}

KT_Plotter_IO_Configuration::KT_Plotter_IO_Configuration(const KT_Plotter_IO_Configuration& other)
    : KT_Object(other), m_port(other.m_port), m_plot_to_file(other.m_plot_to_file)
{
}

KT_Plotter_IO_Configuration::~KT_Plotter_IO_Configuration() = default;

KT_Plotter_IO_Configuration* KT_Plotter_IO_Configuration::clone() const
{
    return clone_of<KT_Plotter_IO_Configuration>(*this);
}

KT_Pen_Capabilities::~KT_Pen_Capabilities() = default;

KT_Pen_Capabilities* KT_Pen_Capabilities::clone() const
{
    return clone_of<KT_Pen_Capabilities>(*this);
}

KT_Pen_Configuration::KT_Pen_Configuration(const KT_Pen_Configuration& other)
    : KT_Object(other), m_widths(other.m_widths)
{
}

KT_Pen_Configuration::~KT_Pen_Configuration() = default;

KT_Pen_Configuration* KT_Pen_Configuration::clone() const
{
    return clone_of<KT_Pen_Configuration>(*this);
}

// A pen past the end of the list answers 0.0f. This is the same width that set_pen_width gives to
// the gaps it fills.
float KT_Pen_Configuration::get_pen_width(int pen) const noexcept
{
    if (pen < 0 || static_cast<std::size_t>(pen) >= m_widths.size())
        return 0.0f;
    return m_widths[static_cast<std::size_t>(pen)];
}

// Grows the list on demand. For example, with 2 widths stored, setting pen 5 resizes the list to 6
// and leaves pens 2 to 4 at 0.0f. Pen numbers are capped below 4096, so one call never grows the
// list past 4096 floats.
bool KT_Pen_Configuration::set_pen_width(int pen, float width) noexcept
{
    constexpr int max_pens = 4096;
    if (pen < 0 || pen >= max_pens)
        return false;
    // resize may throw std::bad_alloc. Catching it keeps the noexcept promise and answers false
    // with the old widths untouched.
    try {
        if (static_cast<std::size_t>(pen) >= m_widths.size())
            m_widths.resize(static_cast<std::size_t>(pen) + 1, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_widths[static_cast<std::size_t>(pen)] = width;
    return true;
}

KT_Raster_Capabilities::~KT_Raster_Capabilities() = default;

KT_Raster_Capabilities* KT_Raster_Capabilities::clone() const
{
    return clone_of<KT_Raster_Capabilities>(*this);
}

KT_Linetype_Capabilities::~KT_Linetype_Capabilities() = default;

KT_Linetype_Capabilities* KT_Linetype_Capabilities::clone() const
{
    return clone_of<KT_Linetype_Capabilities>(*this);
}

KT_InitTerm_Capabilities::~KT_InitTerm_Capabilities() = default;

KT_InitTerm_Capabilities* KT_InitTerm_Capabilities::clone() const
{
    return clone_of<KT_InitTerm_Capabilities>(*this);
}

KT_InitTerm_Configuration::KT_InitTerm_Configuration(const KT_InitTerm_Configuration& other)
    : KT_Object(other), m_init(other.m_init), m_term(other.m_term)
{
}

KT_InitTerm_Configuration::~KT_InitTerm_Configuration() = default;

KT_InitTerm_Configuration* KT_InitTerm_Configuration::clone() const
{
    return clone_of<KT_InitTerm_Configuration>(*this);
}

KT_Bidi_Capabilities::~KT_Bidi_Capabilities() = default;

KT_Bidi_Capabilities* KT_Bidi_Capabilities::clone() const
{
    return clone_of<KT_Bidi_Capabilities>(*this);
}

KT_Bidi_Configuration::~KT_Bidi_Configuration() = default;

KT_Bidi_Configuration* KT_Bidi_Configuration::clone() const
{
    return clone_of<KT_Bidi_Configuration>(*this);
}
