// The standard plotter configuration, its validated and its default forms.
#include "plotcfg/plotter_configuration.h"

#include "internal.h"
#include "plotcfg/plotter_capabilities.h"
#include "validation.h"

using plotcfg_detail::deep_copy;
using plotcfg_detail::make_held;
using plotcfg_detail::replace_part;

// Defaulted out of line, as for the capabilities base, so the destructor is defined in this file.
KT_Plotter_Configuration::~KT_Plotter_Configuration() = default;

KT_Std_Plotter_Configuration::KT_Std_Plotter_Configuration() noexcept = default;

// Copies six parts through deep_copy after both bases; unlike the capabilities there is no raster
// or linetype part to copy.
KT_Std_Plotter_Configuration::KT_Std_Plotter_Configuration(const KT_Std_Plotter_Configuration& other)
    : KT_Plotter_Configuration(other), KT_Object(other), m_media(deep_copy(other.m_media)), m_io(deep_copy(other.m_io)),
      m_phys_pen(deep_copy(other.m_phys_pen)), m_res_color_mem(deep_copy(other.m_res_color_mem)),
      m_init_term(deep_copy(other.m_init_term)), m_custom(deep_copy(other.m_custom))
{
}

KT_Std_Plotter_Configuration::~KT_Std_Plotter_Configuration() = default;

KT_Plotter_Configuration* KT_Std_Plotter_Configuration::clone() const
{
    return plotcfg_detail::clone_of<KT_Std_Plotter_Configuration>(*this);
}

namespace {

// The default media size of `capabilities` with its source and bounds, when it is offered;
// otherwise only the default names.
void choose_default_media(KT_Media_Configuration& media, const KT_Media_Capabilities& capabilities)
{
    if (media.select_media_size(capabilities, capabilities.get_default_media_size_name()))
        return;
    // When select_media_size refuses, the size and description lookups are repeated to tell a
    // default that is not offered from an offered one that was still refused.
    KT_Smart_Pointer<KT_Media_Size> offered = capabilities.find_media_size(capabilities.get_default_media_size_name());
    if (offered != nullptr && capabilities.find_media_description(offered->get_media_description_name()) != nullptr)
        throw std::bad_alloc();  // offered, so only a name could not be copied
    // Fallback for a default that is not offered: only the two default names are stored, no
    // bounds; a setter that returns false is treated as an allocation failure, and || skips the
    // size name once the source name has already failed.
    if (!media.set_media_source_name(capabilities.get_default_media_source_name())
        || !media.set_media_size_name(capabilities.get_default_media_size_name()))
        throw std::bad_alloc();
}

// The default entry and resolution with their settings, when they are offered; otherwise the
// default positions without settings.
void choose_default_res_color_mem(KT_ResColorMem_Configuration& configuration,
                                  const KT_ResColorMem_Capabilities& capabilities)
{
    const int entry = capabilities.get_default_res_color_mem_index();
    const int resolution = capabilities.get_default_resolution_index();
    if (configuration.select(capabilities, entry, resolution))
        return;
    KT_Smart_Pointer<KT_ResColorMem> offered = capabilities.get_res_color_mem(entry);
    if (offered != nullptr && offered->get_resolution(resolution) != nullptr)
        throw std::bad_alloc();  // offered, so only the settings could not be made
    // Not offered: the default positions are stored anyway, and the settings are set to nullptr so
    // none left from an earlier selection stay attached to these positions.
    configuration.set_indices(entry, resolution);
    configuration.set_rescolormem_settings(nullptr);
}

}  // namespace

// Builds a new configuration from the capabilities alone, taking only the custom part from this
// object; a null capabilities pointer gives nullptr, and so does any std::bad_alloc raised inside,
// including those from the two choose helpers, while other exceptions pass to the caller.
KT_Plotter_Configuration* KT_Std_Plotter_Configuration::get_default(const KT_Plotter_Capabilities* capabilities) const
{
    if (!capabilities)
        return nullptr;
    try {
        KT_Smart_Pointer<KT_Std_Plotter_Configuration> result = make_held<KT_Std_Plotter_Configuration>();
        result->m_media = make_held<KT_Media_Configuration>();
        // With no media capabilities the media part stays as freshly made; the res color mem part
        // below is handled the same way.
        if (KT_Smart_Pointer<KT_Media_Capabilities> media = capabilities->get_media_capabilities(); media != nullptr)
            choose_default_media(*result->m_media, *media);
        // The IO, pen and init-term parts are always new and empty here; nothing in the
        // capabilities is consulted for them.
        result->m_io = make_held<KT_Plotter_IO_Configuration>();
        result->m_phys_pen = make_held<KT_Pen_Configuration>();
        result->m_res_color_mem = make_held<KT_ResColorMem_Configuration>();
        if (KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm = capabilities->get_res_color_mem_capabilities();
            rcm != nullptr)
            choose_default_res_color_mem(*result->m_res_color_mem, *rcm);
        result->m_init_term = make_held<KT_InitTerm_Configuration>();
        // The custom part is the one piece taken from this object: deep-copied when present,
        // otherwise made new.
        result->m_custom = m_custom != nullptr ? deep_copy(m_custom) : make_held<KT_Custom_Configurations>();
        // The caller owns the result: take it out of the counted reference without deleting.
        KT_Std_Plotter_Configuration* owned = result.get();
        result.release();
        return owned;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Returns a repaired copy of this configuration: missing parts are made, media and res color mem
// choices the capabilities do not offer are replaced by defaults, and the copy count is raised to
// at least one; null capabilities and std::bad_alloc give nullptr, as in get_default.
KT_Plotter_Configuration* KT_Std_Plotter_Configuration::get_validated(const KT_Plotter_Capabilities* capabilities) const
{
    if (!capabilities)
        return nullptr;
    try {
        // The repairs work on this new object built from *this, so this const configuration is not
        // changed.
        KT_Smart_Pointer<KT_Std_Plotter_Configuration> result = make_held<KT_Std_Plotter_Configuration>(*this);
        if (result->m_media == nullptr)
            result->m_media = make_held<KT_Media_Configuration>();
        KT_Media_Configuration& media = *result->m_media;
        if (KT_Smart_Pointer<KT_Media_Capabilities> offered = capabilities->get_media_capabilities();
            offered != nullptr) {
            // A media size name counts as valid only if the capabilities know the size and also
            // the media description that size names; either one missing sends the whole media
            // choice back to the defaults.
            KT_Smart_Pointer<KT_Media_Size> size = offered->find_media_size(media.get_media_size_name());
            const bool size_ok =
                size != nullptr && offered->find_media_description(size->get_media_description_name()) != nullptr;
            // For a valid size, the stored source name is brought into line with the size's own
            // source name; it is set only when same_name says they differ, and a failing setter is
            // treated as std::bad_alloc.
            if (!size_ok)
                choose_default_media(media, *offered);
            else if (!kavel_detail::same_name(size->get_media_source_name(), media.get_media_source_name())
                     && !media.set_media_source_name(size->get_media_source_name()))
                throw std::bad_alloc();
        }
        // Checked whether or not media capabilities exist: a count of 0 or -3 becomes 1, while 5
        // stays 5.
        if (media.get_number_of_copies() < 1)
            media.set_number_of_copies(1);

        if (result->m_res_color_mem == nullptr)
            result->m_res_color_mem = make_held<KT_ResColorMem_Configuration>();
        KT_ResColorMem_Configuration& rcm = *result->m_res_color_mem;
        if (KT_Smart_Pointer<KT_ResColorMem_Capabilities> offered = capabilities->get_res_color_mem_capabilities();
            offered != nullptr) {
            // Positions that pass res_color_mem_positions_valid are passed to select again with
            // the same indices; a refusal there is taken as an allocation failure, and invalid
            // positions fall back to the defaults.
            if (plotcfg_detail::res_color_mem_positions_valid(rcm, *offered)) {
                if (!rcm.select(*offered, rcm.get_res_color_mem_index(), rcm.get_resolution_index()))
                    throw std::bad_alloc();
            } else {
                choose_default_res_color_mem(rcm, *offered);
            }
        }

        // The remaining parts are only made when missing; contents that are present are kept
        // without being checked against the capabilities.
        if (result->m_io == nullptr)
            result->m_io = make_held<KT_Plotter_IO_Configuration>();
        if (result->m_phys_pen == nullptr)
            result->m_phys_pen = make_held<KT_Pen_Configuration>();
        if (result->m_init_term == nullptr)
            result->m_init_term = make_held<KT_InitTerm_Configuration>();
        if (result->m_custom == nullptr)
            result->m_custom = make_held<KT_Custom_Configurations>();
        // As in get_default, ownership passes to the caller through a plain pointer.
        KT_Std_Plotter_Configuration* owned = result.get();
        result.release();
        return owned;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The setters follow the capabilities' pattern: replace_part receives the member, the new part,
// the setter's qualified name and a readable part name.
void KT_Std_Plotter_Configuration::set_media_configuration(const KT_Media_Configuration* part)
{
    replace_part(m_media, part, u"KT_Std_Plotter_Configuration::set_media_configuration", u"media configuration");
}

void KT_Std_Plotter_Configuration::set_io_configuration(const KT_Plotter_IO_Configuration* part)
{
    replace_part(m_io, part, u"KT_Std_Plotter_Configuration::set_io_configuration", u"io configuration");
}

void KT_Std_Plotter_Configuration::set_phys_pen_configuration(const KT_Pen_Configuration* part)
{
    replace_part(m_phys_pen, part, u"KT_Std_Plotter_Configuration::set_phys_pen_configuration",
                 u"phys pen configuration");
}

void KT_Std_Plotter_Configuration::set_res_color_mem_configuration(const KT_ResColorMem_Configuration* part)
{
    replace_part(m_res_color_mem, part, u"KT_Std_Plotter_Configuration::set_res_color_mem_configuration",
                 u"res color mem configuration");
}

void KT_Std_Plotter_Configuration::set_init_term_configuration(const KT_InitTerm_Configuration* part)
{
    replace_part(m_init_term, part, u"KT_Std_Plotter_Configuration::set_init_term_configuration",
                 u"init term configuration");
}

void KT_Std_Plotter_Configuration::set_custom_configuration(const KT_Custom_Configurations* part)
{
    replace_part(m_custom, part, u"KT_Std_Plotter_Configuration::set_custom_configuration", u"custom configuration");
}
