// Shoeboxes.
#include "plotcfg/shoebox.h"

#include "internal.h"

using plotcfg_detail::clone_of;
using plotcfg_detail::throw_no_memory;

// Implements the shoebox, which holds one plancor shoebox part, and the plancor shoebox with its
// directory, plot file name and plot status. A copy takes the part through deep_copy. The setters
// report failure through throw_no_memory or replace_part, with the method and the member as
// labels.
KT_Plancor_Shoebox::KT_Plancor_Shoebox(const KT_Plancor_Shoebox& other)
    : KT_Object(other), m_directory(other.m_directory), m_plot_file_name(other.m_plot_file_name),
      m_plot_status(other.m_plot_status)
{
}

KT_Plancor_Shoebox::~KT_Plancor_Shoebox() = default;

KT_Plancor_Shoebox* KT_Plancor_Shoebox::clone() const
{
    return clone_of<KT_Plancor_Shoebox>(*this);
}

// m_directory.copy answers false when it cannot store the text, and the throw then names this
// method and the directory.
void KT_Plancor_Shoebox::set_directory(const WCHAR* directory)
{
    if (!m_directory.copy(directory))
        throw_no_memory(u"KT_Plancor_Shoebox::set_directory", u"directory");
}

void KT_Plancor_Shoebox::set_plot_file_name(const WCHAR* name)
{
    if (!m_plot_file_name.copy(name))
        throw_no_memory(u"KT_Plancor_Shoebox::set_plot_file_name", u"plot file name");
}

KT_Shoebox::KT_Shoebox(const KT_Shoebox& other)
    : KT_Object(other), m_plancor(plotcfg_detail::deep_copy(other.m_plancor))
{
}

KT_Shoebox::~KT_Shoebox() = default;

KT_Shoebox* KT_Shoebox::clone() const
{
    return clone_of<KT_Shoebox>(*this);
}

// The part is handed to replace_part as given; the two labels name this method and the member.
void KT_Shoebox::set_plancor_shoebox(const KT_Plancor_Shoebox* shoebox)
{
    plotcfg_detail::replace_part(m_plancor, shoebox, u"KT_Shoebox::set_plancor_shoebox", u"plancor shoebox");
}
