// The standard plotter capabilities.
#include "plotcfg/plotter_capabilities.h"

#include "internal.h"

using plotcfg_detail::deep_copy;
using plotcfg_detail::replace_part;

// Defaulted out of line, so the base class destructor has its one definition in this file.
KT_Plotter_Capabilities::~KT_Plotter_Capabilities() = default;

KT_Std_Plotter_Capabilities::KT_Std_Plotter_Capabilities() noexcept = default;

// Both bases are copied first, then each of the eight parts goes through deep_copy instead of
// having its pointer copied; members are still initialised in their declaration order, whatever
// the order of this list.
KT_Std_Plotter_Capabilities::KT_Std_Plotter_Capabilities(const KT_Std_Plotter_Capabilities& other)
    : KT_Plotter_Capabilities(other), KT_Object(other), m_media(deep_copy(other.m_media)), m_io(deep_copy(other.m_io)),
      m_phys_pen(deep_copy(other.m_phys_pen)), m_raster(deep_copy(other.m_raster)),
      m_linetype(deep_copy(other.m_linetype)), m_res_color_mem(deep_copy(other.m_res_color_mem)),
      m_init_term(deep_copy(other.m_init_term)), m_custom(deep_copy(other.m_custom))
{
}

KT_Std_Plotter_Capabilities::~KT_Std_Plotter_Capabilities() = default;

// Returns the copy as a base pointer, so code that holds only a KT_Plotter_Capabilities can
// duplicate a standard one; clone_of builds it from *this.
KT_Plotter_Capabilities* KT_Std_Plotter_Capabilities::clone() const
{
    return plotcfg_detail::clone_of<KT_Std_Plotter_Capabilities>(*this);
}

// Every setter below follows this pattern: the member, the new part, the setter's own qualified
// name and a readable part name go to replace_part, which does the replacing, so all eight parts
// are set by one rule.
void KT_Std_Plotter_Capabilities::set_media_capabilities(const KT_Media_Capabilities* part)
{
    replace_part(m_media, part, u"KT_Std_Plotter_Capabilities::set_media_capabilities", u"media capabilities");
}

void KT_Std_Plotter_Capabilities::set_io_capabilities(const KT_Plotter_IO_Capabilities* part)
{
    replace_part(m_io, part, u"KT_Std_Plotter_Capabilities::set_io_capabilities", u"io capabilities");
}

void KT_Std_Plotter_Capabilities::set_phys_pen_capabilities(const KT_Pen_Capabilities* part)
{
    replace_part(m_phys_pen, part, u"KT_Std_Plotter_Capabilities::set_phys_pen_capabilities", u"phys pen capabilities");
}

void KT_Std_Plotter_Capabilities::set_raster_capabilities(const KT_Raster_Capabilities* part)
{
    // Raster and linetype parts exist only on the capabilities; the standard configuration has no
    // matching members or setters.
    replace_part(m_raster, part, u"KT_Std_Plotter_Capabilities::set_raster_capabilities", u"raster capabilities");
}

void KT_Std_Plotter_Capabilities::set_linetype_capabilities(const KT_Linetype_Capabilities* part)
{
    replace_part(m_linetype, part, u"KT_Std_Plotter_Capabilities::set_linetype_capabilities", u"linetype capabilities");
}

void KT_Std_Plotter_Capabilities::set_res_color_mem_capabilities(const KT_ResColorMem_Capabilities* part)
{
    replace_part(m_res_color_mem, part, u"KT_Std_Plotter_Capabilities::set_res_color_mem_capabilities",
                 u"res color mem capabilities");
}

void KT_Std_Plotter_Capabilities::set_init_term_capabilities(const KT_InitTerm_Capabilities* part)
{
    replace_part(m_init_term, part, u"KT_Std_Plotter_Capabilities::set_init_term_capabilities",
                 u"init term capabilities");
}

void KT_Std_Plotter_Capabilities::set_custom_capabilities(const KT_Custom_Capabilities* part)
{
    replace_part(m_custom, part, u"KT_Std_Plotter_Capabilities::set_custom_capabilities", u"custom capabilities");
}
