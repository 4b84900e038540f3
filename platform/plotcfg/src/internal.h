// Helpers shared by the sources of plotcfg12: copies that answer null in place of throwing,
// deep copies of held parts and lists, and the library's allocation error.
#pragma once

#include <new>

#include "kavel/object_list.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/exception.h"

namespace plotcfg_detail {

inline constexpr const WCHAR* revision = u"$Workfile: plotcfg $ $Revision: 1 $";

// KT_Error 100 "INTERNAL ERROR - Memory allocation" of the host library: no module of its
// own, the operation as location and what could not be made as detail.
[[noreturn]] inline void throw_no_memory(const WCHAR* location, const WCHAR* detail)
{
    throw KT_Error(nullptr, 100, location, detail, revision);
}

// A copy of `object` on the host heap through its copy constructor; null when the allocator
// answers null or a member cannot be copied.
template <class T, class Source>
T* clone_of(const Source& object) noexcept
{
    try {
        return new T(object);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A counted reference to a deep copy of the held object (null stays null). Throws
// std::bad_alloc when the copy cannot be made.
template <class T>
KT_Smart_Pointer<T> deep_copy(const KT_Smart_Pointer<T>& held)
{
    if (held == nullptr)
        return KT_Smart_Pointer<T>();
    T* copy = held->clone();
    if (!copy)
        throw std::bad_alloc();
    return KT_Smart_Pointer<T>(copy);
}

// Appends deep copies of the elements of `from` to `to`. Throws std::bad_alloc.
template <class T>
void deep_copy_list(const KT_Object_List<T>& from, KT_Object_List<T>& to)
{
    for (auto* node = from.get_first_node(); node; node = node->m_next) {
        KT_Smart_Pointer<T> copy = deep_copy(node->m_element);
        if (!to.append(copy))
            throw std::bad_alloc();
    }
}

// The element of `list` named exactly `name`, or null (the lists of this library have no
// default member).
template <class T>
KT_Smart_Pointer<T> find_by_name(const KT_Object_List<T>& list, const WCHAR* name)
{
    for (auto* node = list.get_first_node(); node; node = node->m_next)
        if (node->m_element != nullptr && kavel_detail::same_name(node->m_element->get_name(), name))
            return node->m_element;
    return KT_Smart_Pointer<T>();
}

// Position of the element named exactly `name`, or -1.
template <class T>
int index_by_name(const KT_Object_List<T>& list, const WCHAR* name) noexcept
{
    int index = 0;
    for (auto* node = list.get_first_node(); node; node = node->m_next, ++index)
        if (node->m_element != nullptr && kavel_detail::same_name(node->m_element->get_name(), name))
            return index;
    return -1;
}

// The element at 0-based `index`, or null outside the list.
template <class T>
KT_Smart_Pointer<T> element_at(const KT_Object_List<T>& list, int index)
{
    if (index < 0)
        return KT_Smart_Pointer<T>();
    for (auto* node = list.get_first_node(); node; node = node->m_next, --index)
        if (index == 0)
            return node->m_element;
    return KT_Smart_Pointer<T>();
}

// Appends a copy of `object` when it is not null, has a non-empty name and the name is not
// taken yet. False otherwise and when memory is out; the list is unchanged then.
template <class T>
bool add_named_copy(KT_Object_List<T>& list, const T* object) noexcept
{
    if (!object || !object->get_name() || !object->get_name()[0])
        return false;
    try {
        if (find_by_name(list, object->get_name()) != nullptr)
            return false;
        T* copy = object->clone();
        if (!copy)
            return false;
        KT_Smart_Pointer<T> held(copy);
        return list.append(held);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Replaces `held` by a deep copy of `part` (null: no part). Throws KT_Error 100 with the
// given location and detail when the copy cannot be made; `held` is unchanged then.
template <class T>
void replace_part(KT_Smart_Pointer<T>& held, const T* part, const WCHAR* location, const WCHAR* detail)
{
    KT_Smart_Pointer<T> copy;
    if (part) {
        T* made = part->clone();
        if (!made)
            throw_no_memory(location, detail);
        copy = made;
    }
    held = copy;
}

// A new T on the host heap held by a counted reference. Throws std::bad_alloc when the
// allocator answers null.
template <class T, class... Args>
KT_Smart_Pointer<T> make_held(Args&&... args)
{
    T* made = new T(static_cast<Args&&>(args)...);
    if (!made)
        throw std::bad_alloc();
    return KT_Smart_Pointer<T>(made);
}

}  // namespace plotcfg_detail
