// KT_Object_List<T>: the host's list of counted references, with a default member that
// lookups answer when nothing matches, and an iterator that lives on the host heap.
#pragma once

#include <cstddef>
#include <new>

#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"

template <class T>
class KT_Object_List {
public:
    struct Node : KT_Object {
        explicit Node(const KT_Smart_Pointer<T>& element) : m_element(element), m_next(nullptr) {}
        KT_Smart_Pointer<T> m_element;
        Node* m_next;
    };

    // {virtual table, one word, current node, the list}. Made by create_iterator on the host
    // heap; the caller deletes it.
    class iterator : public KT_Object {
    public:
        explicit iterator(const KT_Object_List& list) noexcept : m_current(list.m_first), m_list(&list) {}

        bool has_current() const noexcept { return m_current != nullptr; }

        // The current node's element, moving on to the next node; an exhausted iterator
        // answers the list's default member.
        KT_Smart_Pointer<T> next()
        {
            KT_Smart_Pointer<T> result = m_list->m_default;
            if (m_current) {
                result = m_current->m_element;
                m_current = m_current->m_next;
            }
            return result;
        }

    private:
        const Node* m_current;
        const KT_Object_List* m_list;
    };

    KT_Object_List() noexcept : m_first(nullptr), m_last(nullptr), m_count(0) {}
    KT_Object_List(const KT_Object_List& other) : KT_Object_List()
    {
        m_default = other.m_default;
        for (const Node* node = other.m_first; node; node = node->m_next)
            if (!append(node->m_element))
                throw std::bad_alloc();
    }
    KT_Object_List& operator=(const KT_Object_List&) = delete;
    ~KT_Object_List() { clear(); }

    // A new iterator at the first node, or null when the host allocator answers null.
    iterator* create_iterator() const { return new iterator(*this); }

    // Appends a reference; false when the node cannot be allocated (the list is unchanged).
    bool append(const KT_Smart_Pointer<T>& element)
    {
        Node* node = new Node(element);
        if (!node)
            return false;
        if (m_last)
            m_last->m_next = node;
        else
            m_first = node;
        m_last = node;
        ++m_count;
        return true;
    }

    void clear()
    {
        Node* node = m_first;
        m_first = m_last = nullptr;
        m_count = 0;
        while (node) {
            Node* next = node->m_next;
            delete node;
            node = next;
        }
    }

    std::size_t get_count() const noexcept { return m_count; }
    const Node* get_first_node() const noexcept { return m_first; }
    KT_Smart_Pointer<T> get_default() const { return m_default; }
    void set_default(const KT_Smart_Pointer<T>& element) { m_default = element; }

private:
    KT_Smart_Pointer<T> m_default;
    Node* m_first;
    Node* m_last;
    std::size_t m_count;
};

namespace kavel_detail {

inline const WCHAR* name_text(const WCHAR* name) noexcept
{
    return name;
}
inline const WCHAR* name_text(const KT_String& name) noexcept
{
    return name.get_text();
}

// Exact comparison, character by character, case counting; null matches nothing.
inline bool same_name(const WCHAR* a, const WCHAR* b) noexcept
{
    if (!a || !b)
        return false;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace kavel_detail

// The first element of `list` whose get_name() equals `name` exactly, else the list's
// default member (which may be null). The first match wins; later ones are never seen.
// When the iterator cannot be allocated the nodes are walked directly, so the answer does
// not depend on the host heap.
template <class T>
KT_Smart_Pointer<T> find_named_object(const KT_Object_List<T>& list, const WCHAR* name)
{
    KT_Smart_Pointer<T> match;
    if (typename KT_Object_List<T>::iterator* it = list.create_iterator()) {
        while (match == nullptr && it->has_current()) {
            KT_Smart_Pointer<T> candidate = it->next();
            if (candidate != nullptr && kavel_detail::same_name(kavel_detail::name_text(candidate->get_name()), name))
                match = candidate;
        }
        delete it;
    } else {
        for (auto* node = list.get_first_node(); node && match == nullptr; node = node->m_next) {
            const KT_Smart_Pointer<T>& candidate = node->m_element;
            if (candidate != nullptr && kavel_detail::same_name(kavel_detail::name_text(candidate->get_name()), name))
                match = candidate;
        }
    }
    if (match != nullptr)
        return match;
    return list.get_default();
}
