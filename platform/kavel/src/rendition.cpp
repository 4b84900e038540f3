// Renditions.
#include "kavel/rendition.h"

KT_Rendition::KT_Rendition() noexcept
    : m_clip(), m_color(0), m_color_index(0), m_line_weight(0.0f), m_fill_mode(fill_solid)
{
}

// The base is copied first, then each field.
KT_Rendition::KT_Rendition(const KT_Rendition& other) noexcept
    : KT_Object(other), m_clip(other.m_clip), m_color(other.m_color), m_color_index(other.m_color_index),
      m_line_weight(other.m_line_weight), m_fill_mode(other.m_fill_mode)
{
}

// The assignment mirrors the copy constructor field for field, so a new field must be added to
// both, and to the default constructor.
KT_Rendition& KT_Rendition::operator=(const KT_Rendition& other) noexcept
{
    KT_Object::operator=(other);
    m_clip = other.m_clip;
    m_color = other.m_color;
    m_color_index = other.m_color_index;
    m_line_weight = other.m_line_weight;
    m_fill_mode = other.m_fill_mode;
    return *this;
}

KT_Rendition::~KT_Rendition() = default;
