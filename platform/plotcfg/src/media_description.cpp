/*
 * Describes one medium by its name, units, size and printable bounds, and copies it whole through
 * clone, which answers null when memory runs out.
 */
#include "plotcfg/media_description.h"

#include "internal.h"

// A description starts in millimetres, with zero size and zero bounds.
KT_Media_Description::KT_Media_Description() noexcept
    : m_units(KT_MEDIA_UNITS_MM), m_size{0.0f, 0.0f}, m_printable_bounds{0.0f, 0.0f, 0.0f, 0.0f}
{
}

KT_Media_Description::KT_Media_Description(const WCHAR* name)
    : m_name(name), m_units(KT_MEDIA_UNITS_MM), m_size{0.0f, 0.0f}, m_printable_bounds{0.0f, 0.0f, 0.0f, 0.0f}
{
}

KT_Media_Description::KT_Media_Description(const KT_Media_Description& other)
    : KT_Object(other), m_name(other.m_name), m_units(other.m_units), m_size(other.m_size),
      m_printable_bounds(other.m_printable_bounds)
{
}

KT_Media_Description::~KT_Media_Description() = default;

KT_Media_Description* KT_Media_Description::clone() const
{
    return plotcfg_detail::clone_of<KT_Media_Description>(*this);
}
