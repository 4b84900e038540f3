// Capabilities name lists: named entries (a name and a text for people) that the host offers
// for choice, such as the models a driver knows.
#pragma once

#include "kavel/object.h"
#include "kavel/object_list.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "win32/types.h"

class KV_API KT_Caps_Name_List_Object : public KT_Object {
public:
    KT_Caps_Name_List_Object() noexcept = default;
    // Throws std::bad_alloc when a text cannot be copied.
    KT_Caps_Name_List_Object(const WCHAR* name, const WCHAR* display_name);
    KT_Caps_Name_List_Object(const KT_Caps_Name_List_Object& other);
    KT_Caps_Name_List_Object& operator=(const KT_Caps_Name_List_Object&) = delete;
    ~KT_Caps_Name_List_Object() override;

    virtual KT_Caps_Name_List_Object* clone() const;

    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    bool set_name(const WCHAR* name) noexcept { return m_name.copy(name); }
    const WCHAR* get_display_name() const noexcept { return m_display_name.get_text(); }
    bool set_display_name(const WCHAR* text) noexcept { return m_display_name.copy(text); }

private:
    KT_String m_name;
    KT_String m_display_name;
};

class KV_API KT_Caps_Name_List : public KT_Object {
public:
    KT_Caps_Name_List() noexcept = default;
    // Deep. Throws std::bad_alloc.
    KT_Caps_Name_List(const KT_Caps_Name_List& other);
    KT_Caps_Name_List& operator=(const KT_Caps_Name_List&) = delete;
    ~KT_Caps_Name_List() override;

    virtual KT_Caps_Name_List* clone() const;

    // Keeps a copy; false when null, the name is empty or taken, or memory is out.
    bool add(const KT_Caps_Name_List_Object* entry) noexcept;
    KT_Smart_Pointer<KT_Caps_Name_List_Object> find(const WCHAR* name) const;
    int get_count() const noexcept { return static_cast<int>(m_entries.get_count()); }
    const KT_Object_List<KT_Caps_Name_List_Object>& get_list() const noexcept { return m_entries; }

private:
    KT_Object_List<KT_Caps_Name_List_Object> m_entries;
};
