// Media sources, sizes, capabilities and configuration.
#include "plotcfg/media.h"

#include "internal.h"

using plotcfg_detail::clone_of;

// Both names are copied from the caller.
KT_Media_Source::KT_Media_Source(const WCHAR* name, const WCHAR* display_name)
    : m_name(name), m_display_name(display_name)
{
}

KT_Media_Source::KT_Media_Source(const KT_Media_Source& other)
    : KT_Object(other), m_name(other.m_name), m_display_name(other.m_display_name)
{
}

KT_Media_Source::~KT_Media_Source() = default;

KT_Media_Source* KT_Media_Source::clone() const
{
    return clone_of<KT_Media_Source>(*this);
}

KT_Media_Size::KT_Media_Size(const WCHAR* name, const WCHAR* media_source_name, const WCHAR* media_description_name)
    : m_name(name), m_source_name(media_source_name), m_description_name(media_description_name)
{
}

KT_Media_Size::KT_Media_Size(const KT_Media_Size& other)
    : KT_Object(other), m_name(other.m_name), m_source_name(other.m_source_name),
      m_description_name(other.m_description_name)
{
}

KT_Media_Size::~KT_Media_Size() = default;

KT_Media_Size* KT_Media_Size::clone() const
{
    return clone_of<KT_Media_Size>(*this);
}

// The default names are copied as they are, while each list is cloned item by item; a failed clone
// throws std::bad_alloc, and clone() then answers null.
KT_Media_Capabilities::KT_Media_Capabilities(const KT_Media_Capabilities& other)
    : KT_Object(other), m_default_source(other.m_default_source), m_default_size(other.m_default_size)
{
    plotcfg_detail::deep_copy_list(other.m_sources, m_sources);
    plotcfg_detail::deep_copy_list(other.m_sizes, m_sizes);
    plotcfg_detail::deep_copy_list(other.m_descriptions, m_descriptions);
}

KT_Media_Capabilities::~KT_Media_Capabilities() = default;

KT_Media_Capabilities* KT_Media_Capabilities::clone() const
{
    return clone_of<KT_Media_Capabilities>(*this);
}

bool KT_Media_Capabilities::add_media_source(const KT_Media_Source* source) noexcept
{
    // Stores a copy, not the caller's object; a null source, an unnamed one, a name already listed
    // or lack of memory gives false with the list unchanged.
    return plotcfg_detail::add_named_copy(m_sources, source);
}

bool KT_Media_Capabilities::add_media_size(const KT_Media_Size* size) noexcept
{
    return plotcfg_detail::add_named_copy(m_sizes, size);
}

bool KT_Media_Capabilities::add_media_description(const KT_Media_Description* description) noexcept
{
    return plotcfg_detail::add_named_copy(m_descriptions, description);
}

KT_Smart_Pointer<KT_Media_Source> KT_Media_Capabilities::find_media_source(const WCHAR* name) const
{
    // Lookups match names exactly and answer null when nothing matches.
    return plotcfg_detail::find_by_name(m_sources, name);
}

KT_Smart_Pointer<KT_Media_Size> KT_Media_Capabilities::find_media_size(const WCHAR* name) const
{
    return plotcfg_detail::find_by_name(m_sizes, name);
}

KT_Smart_Pointer<KT_Media_Description> KT_Media_Capabilities::find_media_description(const WCHAR* name) const
{
    return plotcfg_detail::find_by_name(m_descriptions, name);
}

// A new configuration asks for one copy with option 0, and its printable bounds stay zero until a
// size is selected.
KT_Media_Configuration::KT_Media_Configuration() noexcept
    : m_copies(1), m_media_option(0), m_printable_bounds{0.0f, 0.0f, 0.0f, 0.0f}
{
}

KT_Media_Configuration::KT_Media_Configuration(const KT_Media_Configuration& other)
    : KT_Object(other), m_source_name(other.m_source_name), m_size_name(other.m_size_name), m_copies(other.m_copies),
      m_media_option(other.m_media_option), m_printable_bounds(other.m_printable_bounds)
{
}

KT_Media_Configuration::~KT_Media_Configuration() = default;

KT_Media_Configuration* KT_Media_Configuration::clone() const
{
    return clone_of<KT_Media_Configuration>(*this);
}

// Selects a size only when the capabilities list both the size and the description it names;
// otherwise the answer is false.
bool KT_Media_Configuration::select_media_size(const KT_Media_Capabilities& capabilities,
                                               const WCHAR* size_name) noexcept
{
    try {
        KT_Smart_Pointer<KT_Media_Size> size = capabilities.find_media_size(size_name);
        // Both lookups happen before any member changes, so an unknown size or description leaves
        // the configuration as it was.
        if (size == nullptr)
            return false;
        KT_Smart_Pointer<KT_Media_Description> description =
            capabilities.find_media_description(size->get_media_description_name());
        if (description == nullptr)
            return false;
        // The old source name is kept until the size name is in place, so that a failed copy
        // leaves the configuration as it was.
        KT_String old_source(m_source_name);
        // A failure here comes before anything has changed.
        if (!m_source_name.copy(size->get_media_source_name()))
            return false;
        if (!m_size_name.copy(size->get_name())) {
            // Puts the old source name back when the size name cannot be copied; the result of
            // this restoring copy is not checked.
            m_source_name.copy(old_source.get_text());
            return false;
        }
        // The bounds are taken from the description only after both names are in place.
        m_printable_bounds = description->get_printable_bounds();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
