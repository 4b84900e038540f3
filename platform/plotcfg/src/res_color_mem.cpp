// Resolution-and-colour entries, capabilities, settings and configuration.
#include "plotcfg/res_color_mem.h"

#include "internal.h"

using plotcfg_detail::clone_of;

// Implements named resolutions, the resolution-and-colour entries that each hold a list of
// resolutions, the capabilities that list those entries, and a configuration that picks one entry
// and one resolution by position. List work goes through plotcfg_detail helpers: add_named_copy to
// add, element_at to fetch by index and index_by_name to find by name. Copy constructors fill
// their lists with deep_copy_list and their settings with deep_copy instead of member-copying
// them. In the configuration, select is the only shown call that sets the two indices and the
// settings derived from them together.
KT_Resolution::KT_Resolution(const WCHAR* name, float x, float y) : m_name(name), m_xy{x, y} {}

KT_Resolution::KT_Resolution(const KT_Resolution& other) : KT_Object(other), m_name(other.m_name), m_xy(other.m_xy) {}

KT_Resolution::~KT_Resolution() = default;

KT_Resolution* KT_Resolution::clone() const
{
    return clone_of<KT_Resolution>(*this);
}

KT_ResColorMem::KT_ResColorMem() noexcept = default;

// Copies both bases and the name and description. The resolution list is filled by deep_copy_list
// in the body.
KT_ResColorMem::KT_ResColorMem(const KT_ResColorMem& other)
    : KT_Object(other), KT_Color_Properties(other), m_name(other.m_name), m_description(other.m_description)
{
    plotcfg_detail::deep_copy_list(other.m_resolutions, m_resolutions);
}

KT_ResColorMem::~KT_ResColorMem() = default;

KT_ResColorMem* KT_ResColorMem::clone() const
{
    return clone_of<KT_ResColorMem>(*this);
}

bool KT_ResColorMem::add_resolution(const KT_Resolution* resolution) noexcept
{
    return plotcfg_detail::add_named_copy(m_resolutions, resolution);
}

KT_Smart_Pointer<KT_Resolution> KT_ResColorMem::get_resolution(int index) const
{
    return plotcfg_detail::element_at(m_resolutions, index);
}

int KT_ResColorMem::find_resolution(const WCHAR* name) const noexcept
{
    return plotcfg_detail::index_by_name(m_resolutions, name);
}

// Both defaults start at position 0.
KT_ResColorMem_Capabilities::KT_ResColorMem_Capabilities() noexcept : m_default_entry(0), m_default_resolution(0) {}

KT_ResColorMem_Capabilities::KT_ResColorMem_Capabilities(const KT_ResColorMem_Capabilities& other)
    : KT_Object(other), m_default_entry(other.m_default_entry), m_default_resolution(other.m_default_resolution)
{
    plotcfg_detail::deep_copy_list(other.m_entries, m_entries);
}

KT_ResColorMem_Capabilities::~KT_ResColorMem_Capabilities() = default;

KT_ResColorMem_Capabilities* KT_ResColorMem_Capabilities::clone() const
{
    return clone_of<KT_ResColorMem_Capabilities>(*this);
}

bool KT_ResColorMem_Capabilities::add_res_color_mem(const KT_ResColorMem* entry) noexcept
{
    return plotcfg_detail::add_named_copy(m_entries, entry);
}

KT_Smart_Pointer<KT_ResColorMem> KT_ResColorMem_Capabilities::get_res_color_mem(int index) const
{
    return plotcfg_detail::element_at(m_entries, index);
}

int KT_ResColorMem_Capabilities::find_res_color_mem(const WCHAR* name) const noexcept
{
    return plotcfg_detail::index_by_name(m_entries, name);
}

KT_ResColorMem_Settings::KT_ResColorMem_Settings() noexcept : m_xy{0.0f, 0.0f} {}

KT_ResColorMem_Settings::~KT_ResColorMem_Settings() = default;

KT_ResColorMem_Settings* KT_ResColorMem_Settings::clone() const
{
    return clone_of<KT_ResColorMem_Settings>(*this);
}

KT_ResColorMem_Configuration::KT_ResColorMem_Configuration() noexcept : m_entry_index(0), m_resolution_index(0) {}

KT_ResColorMem_Configuration::KT_ResColorMem_Configuration(const KT_ResColorMem_Configuration& other)
    : KT_Object(other), m_entry_index(other.m_entry_index), m_resolution_index(other.m_resolution_index),
      m_settings(plotcfg_detail::deep_copy(other.m_settings))
{
}

KT_ResColorMem_Configuration::~KT_ResColorMem_Configuration() = default;

KT_ResColorMem_Configuration* KT_ResColorMem_Configuration::clone() const
{
    return clone_of<KT_ResColorMem_Configuration>(*this);
}

// A null argument leaves the settings empty; otherwise a clone replaces them. The clone is made
// before m_settings is touched, so a failed clone or allocation answers false and keeps the old
// settings.
bool KT_ResColorMem_Configuration::set_rescolormem_settings(const KT_ResColorMem_Settings* settings) noexcept
{
    try {
        KT_Smart_Pointer<KT_ResColorMem_Settings> copy;
        if (settings) {
            KT_ResColorMem_Settings* made = settings->clone();
            if (!made)
                return false;
            copy = made;
        }
        m_settings = copy;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Looks up the entry and then its resolution by position. It builds fresh settings from the
// entry's colour properties and the resolution's x and y, and only then commits the settings and
// both indices. A failure at any step answers false before the commit, so the configuration stays
// as it was.
bool KT_ResColorMem_Configuration::select(const KT_ResColorMem_Capabilities& capabilities, int entry_index,
                                          int resolution_index) noexcept
{
    try {
        KT_Smart_Pointer<KT_ResColorMem> entry = capabilities.get_res_color_mem(entry_index);
        if (entry == nullptr)
            return false;
        KT_Smart_Pointer<KT_Resolution> resolution = entry->get_resolution(resolution_index);
        if (resolution == nullptr)
            return false;
        KT_ResColorMem_Settings* settings = new KT_ResColorMem_Settings();
        if (!settings)
            return false;
        // The new settings are held by the smart pointer before set_color_properties and
        // set_resolution_xy run, so a std::bad_alloc from either leaves no bare pointer behind.
        KT_Smart_Pointer<KT_ResColorMem_Settings> held(settings);
        settings->set_color_properties(*entry);
        const KT_Resolution_XY xy = resolution->get_resolution_xy();
        settings->set_resolution_xy(xy.x, xy.y);
        m_settings = held;
        m_entry_index = entry_index;
        m_resolution_index = resolution_index;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
