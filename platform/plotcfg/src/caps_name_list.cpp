// Capabilities name lists.
#include "plotcfg/caps_name_list.h"

#include "internal.h"

// The name and display name are stored in m_name and m_display_name, in the order the members are
// declared.
KT_Caps_Name_List_Object::KT_Caps_Name_List_Object(const WCHAR* name, const WCHAR* display_name)
    : m_name(name), m_display_name(display_name)
{
}

// The KT_Object base is copied first, then both texts are taken from `other`.
KT_Caps_Name_List_Object::KT_Caps_Name_List_Object(const KT_Caps_Name_List_Object& other)
    : KT_Object(other), m_name(other.m_name), m_display_name(other.m_display_name)
{
}

KT_Caps_Name_List_Object::~KT_Caps_Name_List_Object() = default;

// Answers a copy of this entry made by the shared plotcfg_detail helper, for callers holding only
// a KT_Caps_Name_List_Object pointer.
KT_Caps_Name_List_Object* KT_Caps_Name_List_Object::clone() const
{
    return plotcfg_detail::clone_of<KT_Caps_Name_List_Object>(*this);
}

// Entries are copied one by one into this list, not shared with `other`.
KT_Caps_Name_List::KT_Caps_Name_List(const KT_Caps_Name_List& other) : KT_Object(other)
{
    plotcfg_detail::deep_copy_list(other.m_entries, m_entries);
}

KT_Caps_Name_List::~KT_Caps_Name_List() = default;

KT_Caps_Name_List* KT_Caps_Name_List::clone() const
{
    return plotcfg_detail::clone_of<KT_Caps_Name_List>(*this);
}

// add and find both go through the plotcfg_detail name helpers, so entries in a list are kept and
// looked up by name.
bool KT_Caps_Name_List::add(const KT_Caps_Name_List_Object* entry) noexcept
{
    return plotcfg_detail::add_named_copy(m_entries, entry);
}

KT_Smart_Pointer<KT_Caps_Name_List_Object> KT_Caps_Name_List::find(const WCHAR* name) const
{
    return plotcfg_detail::find_by_name(m_entries, name);
}
