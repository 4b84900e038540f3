// Family, model and meta capabilities.
#include "plotcfg/meta_capabilities.h"

#include <algorithm>

#include "internal.h"

using plotcfg_detail::clone_of;
using plotcfg_detail::throw_no_memory;

namespace {

// Turns a failed string copy into KT_Error 100 naming the setter and the field, so the setters
// below throw instead of returning false.
void copy_text(KT_String& target, const WCHAR* text, const WCHAR* location, const WCHAR* detail)
{
    if (!target.copy(text))
        throw_no_memory(location, detail);
}

}  // namespace

// Copies the id and both texts member by member.
KT_Family::KT_Family(const KT_Family& other)
    : KT_Object(other), m_family_id(other.m_family_id), m_name(other.m_name), m_info(other.m_info)
{
}

KT_Family::~KT_Family() = default;

KT_Family* KT_Family::clone() const
{
    return clone_of<KT_Family>(*this);
}

void KT_Family::set_name(const WCHAR* name)
{
    copy_text(m_name, name, u"KT_Family::set_name", u"name");
}

void KT_Family::set_info(const WCHAR* info)
{
    copy_text(m_info, info, u"KT_Family::set_info", u"info");
}

KT_Model::KT_Model(const KT_Model& other)
    : KT_Object(other), m_model_id(other.m_model_id), m_model_revision(other.m_model_revision),
      m_os_version(other.m_os_version), m_languages(other.m_languages), m_model_kind(other.m_model_kind),
      m_model_options(other.m_model_options), m_features(other.m_features), m_name(other.m_name), m_info(other.m_info)
{
    // Each of the comment_count comment strings is copied one at a time.
    for (int i = 0; i < comment_count; ++i)
        m_comments[i] = other.m_comments[i];
}

KT_Model::~KT_Model() = default;

KT_Model* KT_Model::clone() const
{
    return clone_of<KT_Model>(*this);
}

const WCHAR* KT_Model::get_comment(int index) const noexcept
{
    // An index out of range answers an empty string, never null.
    if (index < 0 || index >= comment_count)
        return u"";
    return m_comments[index].get_text();
}

void KT_Model::set_comment(int index, const WCHAR* text)
{
    // An index out of range is ignored without throwing, and no comment changes.
    if (index < 0 || index >= comment_count)
        return;
    copy_text(m_comments[index], text, u"KT_Model::set_comment", u"comment");
}

void KT_Model::set_os_version(const WCHAR* text)
{
    copy_text(m_os_version, text, u"KT_Model::set_os_version", u"os version");
}

void KT_Model::set_languages(const WCHAR* text)
{
    copy_text(m_languages, text, u"KT_Model::set_languages", u"languages");
}

void KT_Model::add_feature(LONG group, LONG feature)
{
    // Pairs already present are skipped, so adding (2, 5) twice leaves a single entry.
    if (has_feature(group, feature))
        return;
    try {
        // A failed push_back is reported as KT_Error 100, the same way the text setters report
        // failure.
        m_features.push_back(Feature{group, feature});
    } catch (const std::bad_alloc&) {
        throw_no_memory(u"KT_Model::add_feature", u"feature");
    }
}

bool KT_Model::has_feature(LONG group, LONG feature) const noexcept
{
    // A linear scan that needs both group and feature to match; (2, 5) does not match (2, 6).
    return std::any_of(m_features.begin(), m_features.end(),
                       [&](const Feature& f) { return f.group == group && f.feature == feature; });
}

void KT_Model::set_name(const WCHAR* name)
{
    copy_text(m_name, name, u"KT_Model::set_name", u"name");
}

void KT_Model::set_info(const WCHAR* info)
{
    copy_text(m_info, info, u"KT_Model::set_info", u"info");
}

// The texts are copied, while family and model are deep-copied, so the copy never shares them; a
// failed clone throws std::bad_alloc.
KT_Meta_Capabilities::KT_Meta_Capabilities(const KT_Meta_Capabilities& other)
    : KT_Object(other), m_driver_version(other.m_driver_version), m_meta_flags(other.m_meta_flags),
      m_driver_path(other.m_driver_path), m_maker_text(other.m_maker_text),
      m_family(plotcfg_detail::deep_copy(other.m_family)), m_model(plotcfg_detail::deep_copy(other.m_model))
{
}

KT_Meta_Capabilities::~KT_Meta_Capabilities() = default;

KT_Meta_Capabilities* KT_Meta_Capabilities::clone() const
{
    return clone_of<KT_Meta_Capabilities>(*this);
}

void KT_Meta_Capabilities::set_driver_version(const WCHAR* text)
{
    copy_text(m_driver_version, text, u"KT_Meta_Capabilities::set_driver_version", u"driver version");
}

void KT_Meta_Capabilities::set_driver_path(const WCHAR* path)
{
    copy_text(m_driver_path, path, u"KT_Meta_Capabilities::set_driver_path", u"driver path");
}

void KT_Meta_Capabilities::set_maker_text(const WCHAR* text)
{
    copy_text(m_maker_text, text, u"KT_Meta_Capabilities::set_maker_text", u"maker text");
}

void KT_Meta_Capabilities::set_family(const KT_Family* family)
{
    // A null family clears the part; a failed clone throws KT_Error 100 and keeps the old family.
    plotcfg_detail::replace_part(m_family, family, u"KT_Meta_Capabilities::set_family", u"family");
}

void KT_Meta_Capabilities::set_model(const KT_Model* model)
{
    // Follows the same rules as set_family: null clears, and a failed clone keeps the old model.
    plotcfg_detail::replace_part(m_model, model, u"KT_Meta_Capabilities::set_model", u"model");
}
