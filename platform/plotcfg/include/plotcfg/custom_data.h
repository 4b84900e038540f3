// Custom data: the named, driver-specific values of a plot configuration.
//
// A custom capability names a value the plotter offers, with its default value; a custom
// configuration item names a value the user chose. Both hold their value as a KT_Custom_Data
// object of one of three kinds: long (32-bit signed), boolean and text.
//
// Every object here lives on the host heap (KT_Object) and is freed through its virtual
// destructor. Lookups answer counted references (KT_Smart_Pointer) to the held objects; a
// null reference means "not there". Whatever is handed in by plain pointer is copied: the
// caller keeps its own object. None of these operations throws: a copy that cannot be
// allocated is answered with false (or null), and the old value stays.
#pragma once

#include "kavel/object.h"
#include "kavel/object_list.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "win32/types.h"

// One value. Long and boolean data convert into each other: a boolean is kept as a 32-bit
// word of which only the low byte counts (non-zero = on), and a long read as a boolean is
// judged the same way. Text data converts to nothing else; a getter or setter of the wrong
// kind answers false and leaves its argument or the value untouched.
class KV_API KT_Custom_Data : public KT_Object {
public:
    enum Data_Type : int { Long_Data = 1, Boolean_Data = 2, Text_Data = 3 };

    ~KT_Custom_Data() override;

    // A deep copy on the host heap, or null when the allocator answers null.
    virtual KT_Custom_Data* clone() const = 0;
    virtual Data_Type get_data_type() const noexcept = 0;

    virtual bool get_value(LONG& value) const noexcept = 0;
    virtual bool get_value(bool& value) const noexcept = 0;
    // The text stays valid while the object lives and its value is not set again.
    virtual bool get_value(const WCHAR*& value) const noexcept = 0;

    virtual bool set_value(LONG value) noexcept = 0;
    virtual bool set_value(bool value) noexcept = 0;
    // Copies the text (null: empty); false when the copy cannot be allocated.
    virtual bool set_value(const WCHAR* value) noexcept = 0;

    // COLORREF and other unsigned 32-bit words travel as their LONG bit pattern.
    bool get_value(DWORD& value) const noexcept
    {
        LONG word = 0;
        if (!get_value(word))
            return false;
        value = static_cast<DWORD>(word);
        return true;
    }
    bool set_value(DWORD value) noexcept { return set_value(static_cast<LONG>(value)); }

protected:
    KT_Custom_Data() noexcept = default;
    KT_Custom_Data(const KT_Custom_Data& other) noexcept = default;
    KT_Custom_Data& operator=(const KT_Custom_Data&) = delete;
};

// What long and boolean data share: one 32-bit word. Read as a boolean only its low byte
// counts (non-zero = on); a boolean is stored as 1 or 0; text does not convert.
class KV_API KT_Word_Custom_Data : public KT_Custom_Data {
public:
    ~KT_Word_Custom_Data() override;

    using KT_Custom_Data::get_value;
    using KT_Custom_Data::set_value;

    // The stored word as it was set.
    bool get_value(LONG& value) const noexcept override;
    // On when the low byte of the word is not zero.
    bool get_value(bool& value) const noexcept override;
    bool get_value(const WCHAR*& value) const noexcept override;
    // Stores the whole word.
    bool set_value(LONG value) noexcept override;
    // Stores 1 or 0.
    bool set_value(bool value) noexcept override;
    bool set_value(const WCHAR* value) noexcept override;

protected:
    explicit KT_Word_Custom_Data(LONG word) noexcept : m_word(word) {}
    KT_Word_Custom_Data(const KT_Word_Custom_Data& other) noexcept = default;

private:
    LONG m_word;
};

class KV_API KT_Std_Long_Custom_Data : public KT_Word_Custom_Data {
public:
    explicit KT_Std_Long_Custom_Data(LONG value = 0) noexcept : KT_Word_Custom_Data(value) {}
    KT_Std_Long_Custom_Data(const KT_Std_Long_Custom_Data& other) noexcept = default;
    ~KT_Std_Long_Custom_Data() override;

    KT_Custom_Data* clone() const override;
    Data_Type get_data_type() const noexcept override { return Long_Data; }
};

class KV_API KT_Std_Boolean_Custom_Data : public KT_Word_Custom_Data {
public:
    explicit KT_Std_Boolean_Custom_Data(bool value = false) noexcept : KT_Word_Custom_Data(value ? 1 : 0) {}
    KT_Std_Boolean_Custom_Data(const KT_Std_Boolean_Custom_Data& other) noexcept = default;
    ~KT_Std_Boolean_Custom_Data() override;

    KT_Custom_Data* clone() const override;
    Data_Type get_data_type() const noexcept override { return Boolean_Data; }
};

class KV_API KT_Std_Text_Custom_Data : public KT_Custom_Data {
public:
    KT_Std_Text_Custom_Data() noexcept = default;
    // Throw std::bad_alloc when the text cannot be copied.
    explicit KT_Std_Text_Custom_Data(const WCHAR* value);
    KT_Std_Text_Custom_Data(const KT_Std_Text_Custom_Data& other);
    ~KT_Std_Text_Custom_Data() override;

    using KT_Custom_Data::get_value;
    using KT_Custom_Data::set_value;

    KT_Custom_Data* clone() const override;
    Data_Type get_data_type() const noexcept override { return Text_Data; }
    bool get_value(LONG& value) const noexcept override;
    bool get_value(bool& value) const noexcept override;
    bool get_value(const WCHAR*& value) const noexcept override;
    bool set_value(LONG value) noexcept override;
    bool set_value(bool value) noexcept override;
    bool set_value(const WCHAR* value) noexcept override;

private:
    KT_String m_text;
};

// What a custom capability and a custom configuration item share: a name, and a value held
// as the object's own copy.
class KV_API KT_Named_Custom_Data : public KT_Object {
public:
    KT_Named_Custom_Data& operator=(const KT_Named_Custom_Data&) = delete;
    ~KT_Named_Custom_Data() override;

    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    bool set_name(const WCHAR* name) noexcept { return m_name.copy(name); }

protected:
    KT_Named_Custom_Data() noexcept = default;
    // Copies the name and the value (null: none); throws std::bad_alloc when a copy cannot be
    // made.
    KT_Named_Custom_Data(const WCHAR* name, const KT_Custom_Data* value);
    KT_Named_Custom_Data(const KT_Named_Custom_Data& other);

    KT_Smart_Pointer<KT_Custom_Data> held_value() const { return m_value; }
    // Keeps a copy of `value` (null: none); false, with the old value kept, when the copy
    // cannot be made.
    bool hold_copy_of(const KT_Custom_Data* value) noexcept;

private:
    KT_String m_name;
    KT_Smart_Pointer<KT_Custom_Data> m_value;
};

// What the custom capabilities and the custom configuration share: items by name (case
// counts), each name once, in the order they were added. The members are made in the library.
template <class Item>
class KV_API KT_Named_Custom_List : public KT_Object {
public:
    KT_Named_Custom_List& operator=(const KT_Named_Custom_List&) = delete;
    ~KT_Named_Custom_List() override = default;

    int get_count() const noexcept { return static_cast<int>(m_items.get_count()); }

protected:
    KT_Named_Custom_List() noexcept = default;
    // Deep: every item and value is copied. Throws std::bad_alloc.
    KT_Named_Custom_List(const KT_Named_Custom_List& other);

    // The first item named exactly `name`, or null.
    KT_Smart_Pointer<Item> find_item(const WCHAR* name) const;
    // Adds an item made of copies of `name` and `value`. False when the name is null or empty,
    // an item of that name exists, or a copy cannot be allocated.
    bool add_item(const WCHAR* name, const KT_Custom_Data* value) noexcept;
    // The item at 0-based position `index`, or null outside the list.
    KT_Smart_Pointer<Item> item_at(int index) const;

    KT_Object_List<Item> m_items;
};

// A named capability with its default value (which may be absent: null).
class KV_API KT_Custom_Capability : public KT_Named_Custom_Data {
public:
    KT_Custom_Capability() noexcept = default;
    // Copies the name and the value; throws std::bad_alloc when a copy cannot be made.
    KT_Custom_Capability(const WCHAR* name, const KT_Custom_Data* default_value);
    KT_Custom_Capability(const KT_Custom_Capability& other);
    ~KT_Custom_Capability() override;

    virtual KT_Custom_Capability* clone() const;

    KT_Smart_Pointer<KT_Custom_Data> get_default_data_value() const { return held_value(); }
    // Keeps a copy (null: no default); false when the copy cannot be made.
    bool set_default_data_value(const KT_Custom_Data* value) noexcept { return hold_copy_of(value); }
};

// The custom capabilities of a plotter: capabilities by name, in the order they were added.
class KV_API KT_Custom_Capabilities : public KT_Named_Custom_List<KT_Custom_Capability> {
public:
    KT_Custom_Capabilities() noexcept = default;
    // Deep: every capability and value is copied. Throws std::bad_alloc.
    KT_Custom_Capabilities(const KT_Custom_Capabilities& other);
    ~KT_Custom_Capabilities() override;

    virtual KT_Custom_Capabilities* clone() const;

    // The first capability named exactly `name` (case counts), or null.
    KT_Smart_Pointer<KT_Custom_Capability> find_capability(const WCHAR* name) const;
    // Adds a capability with a copy of `default_value`. False when the name is null or empty,
    // a capability of that name exists, or a copy cannot be allocated.
    bool add_capability(const WCHAR* name, const KT_Custom_Data* default_value) noexcept;

    // The capability at 0-based position `index`, or null outside the list.
    KT_Smart_Pointer<KT_Custom_Capability> get_capability(int index) const;
    const KT_Object_List<KT_Custom_Capability>& get_capability_list() const noexcept { return m_items; }
};

// A named configuration item with its current value.
class KV_API KT_Custom_Config_Item : public KT_Named_Custom_Data {
public:
    KT_Custom_Config_Item() noexcept = default;
    // Copies the name and the value; throws std::bad_alloc when a copy cannot be made.
    KT_Custom_Config_Item(const WCHAR* name, const KT_Custom_Data* value);
    KT_Custom_Config_Item(const KT_Custom_Config_Item& other);
    ~KT_Custom_Config_Item() override;

    virtual KT_Custom_Config_Item* clone() const;

    // The current value object (shared with the item: a holder sees later changes made
    // through it, but not a later set_config_value, which replaces the object).
    KT_Smart_Pointer<KT_Custom_Data> get_config_value() const { return held_value(); }
    // Keeps its own copy of `value`; the caller keeps (and frees) the object it passed.
    // False, with the old value kept, when `value` is null or the copy cannot be allocated.
    bool set_config_value(const KT_Custom_Data* value) noexcept { return value && hold_copy_of(value); }
};

// The custom configuration of a plot configuration: items by name, in the order they were
// added.
class KV_API KT_Custom_Configurations : public KT_Named_Custom_List<KT_Custom_Config_Item> {
public:
    KT_Custom_Configurations() noexcept = default;
    // Deep: every item and value is copied. Throws std::bad_alloc.
    KT_Custom_Configurations(const KT_Custom_Configurations& other);
    ~KT_Custom_Configurations() override;

    virtual KT_Custom_Configurations* clone() const;

    // The first item named exactly `name` (case counts), or null.
    KT_Smart_Pointer<KT_Custom_Config_Item> find_config_item(const WCHAR* name) const;
    // Adds an item with a copy of `value`. False when the name is null or empty, `value` is
    // null, an item of that name exists, or a copy cannot be allocated.
    bool add_config_item(const WCHAR* name, const KT_Custom_Data* value) noexcept;

    // The item at 0-based position `index`, or null outside the list.
    KT_Smart_Pointer<KT_Custom_Config_Item> get_config_item(int index) const;
    const KT_Object_List<KT_Custom_Config_Item>& get_item_list() const noexcept { return m_items; }
};
