// Custom data values, custom capabilities and custom configuration items.
#include "plotcfg/custom_data.h"

#include "internal.h"

using plotcfg_detail::clone_of;

// --- values -------------------------------------------------------------------------------

KT_Custom_Data::~KT_Custom_Data() = default;

// The word is the single stored state, and it is read either as a whole LONG or as a boolean.
KT_Word_Custom_Data::~KT_Word_Custom_Data() = default;

bool KT_Word_Custom_Data::get_value(LONG& value) const noexcept
{
    value = m_word;
    return true;
}

bool KT_Word_Custom_Data::get_value(bool& value) const noexcept
{
    // Only the low byte decides the boolean: a word of 0x100 reads as false, while 0x101 reads as
    // true.
    value = (m_word & 0xFF) != 0;
    return true;
}

// A word has no text form, so the reference is left as it was and false tells the caller to use
// another type.
bool KT_Word_Custom_Data::get_value(const WCHAR*&) const noexcept
{
    return false;
}

bool KT_Word_Custom_Data::set_value(LONG value) noexcept
{
    m_word = value;
    return true;
}

bool KT_Word_Custom_Data::set_value(bool value) noexcept
{
    // Storing exactly 1 or 0 means a boolean written here reads back the same through either the
    // LONG or the bool getter.
    m_word = value ? 1 : 0;
    return true;
}

bool KT_Word_Custom_Data::set_value(const WCHAR*) noexcept
{
    return false;
}

KT_Std_Long_Custom_Data::~KT_Std_Long_Custom_Data() = default;

// clone_of catches std::bad_alloc, so clone answers null rather than throwing; copy_value and
// deep_copy turn that null back into std::bad_alloc.
KT_Custom_Data* KT_Std_Long_Custom_Data::clone() const
{
    return clone_of<KT_Std_Long_Custom_Data>(*this);
}

KT_Std_Boolean_Custom_Data::~KT_Std_Boolean_Custom_Data() = default;

KT_Custom_Data* KT_Std_Boolean_Custom_Data::clone() const
{
    return clone_of<KT_Std_Boolean_Custom_Data>(*this);
}

KT_Std_Text_Custom_Data::KT_Std_Text_Custom_Data(const WCHAR* value) : m_text(value) {}

KT_Std_Text_Custom_Data::KT_Std_Text_Custom_Data(const KT_Std_Text_Custom_Data& other)
    : KT_Custom_Data(other), m_text(other.m_text)
{
}

KT_Std_Text_Custom_Data::~KT_Std_Text_Custom_Data() = default;

KT_Custom_Data* KT_Std_Text_Custom_Data::clone() const
{
    // Goes through the copy constructor above, so the clone gets its own m_text taken from this
    // object's text.
    return clone_of<KT_Std_Text_Custom_Data>(*this);
}

bool KT_Std_Text_Custom_Data::get_value(LONG&) const noexcept
{
    return false;
}

bool KT_Std_Text_Custom_Data::get_value(bool&) const noexcept
{
    return false;
}

// No copy is made here: value receives the text pointer that m_text hands out.
bool KT_Std_Text_Custom_Data::get_value(const WCHAR*& value) const noexcept
{
    value = m_text.get_text();
    return true;
}

bool KT_Std_Text_Custom_Data::set_value(LONG) noexcept
{
    return false;
}

bool KT_Std_Text_Custom_Data::set_value(bool) noexcept
{
    return false;
}

bool KT_Std_Text_Custom_Data::set_value(const WCHAR* value) noexcept
{
    // The answer is exactly that of m_text.copy.
    return m_text.copy(value);
}

// --- named values ------------------------------------------------------------------------

namespace {

// A counted reference to a copy of `value` (null for null). Throws std::bad_alloc.
KT_Smart_Pointer<KT_Custom_Data> copy_value(const KT_Custom_Data* value)
{
    // A null value gives an empty reference, so named data may hold no value at all, as a
    // capability without a default does.
    if (!value)
        return KT_Smart_Pointer<KT_Custom_Data>();
    KT_Custom_Data* copy = value->clone();
    // A null clone is rethrown as std::bad_alloc, so the constructor that called this fails as a
    // whole instead of holding a half-made value.
    if (!copy)
        throw std::bad_alloc();
    return KT_Smart_Pointer<KT_Custom_Data>(copy);
}

}  // namespace

// The caller's value is cloned and never shared; the constructor throws std::bad_alloc when the
// clone cannot be made.
KT_Named_Custom_Data::KT_Named_Custom_Data(const WCHAR* name, const KT_Custom_Data* value)
    : m_name(name), m_value(copy_value(value))
{
}

KT_Named_Custom_Data::KT_Named_Custom_Data(const KT_Named_Custom_Data& other)
    : KT_Object(other), m_name(other.m_name), m_value(plotcfg_detail::deep_copy(other.m_value))
{
}

KT_Named_Custom_Data::~KT_Named_Custom_Data() = default;

bool KT_Named_Custom_Data::hold_copy_of(const KT_Custom_Data* value) noexcept
{
    try {
        // The copy is made before m_value is assigned, so on failure the old value stays; a null
        // value clears m_value.
        KT_Smart_Pointer<KT_Custom_Data> copy = copy_value(value);
        m_value = copy;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

template <class Item>
KT_Named_Custom_List<Item>::KT_Named_Custom_List(const KT_Named_Custom_List& other) : KT_Object(other)
{
    // Every item is cloned in order, and a failed clone or append throws std::bad_alloc out of
    // this constructor.
    plotcfg_detail::deep_copy_list(other.m_items, m_items);
}

template <class Item>
KT_Smart_Pointer<Item> KT_Named_Custom_List<Item>::find_item(const WCHAR* name) const
{
    // The name must match exactly; the answer is null when no item has that name.
    return plotcfg_detail::find_by_name(m_items, name);
}

template <class Item>
bool KT_Named_Custom_List<Item>::add_item(const WCHAR* name, const KT_Custom_Data* value) noexcept
{
    // Null and empty names are refused before any lookup or allocation.
    if (!name || !name[0])
        return false;
    try {
        // Duplicate names are refused, so a list built only through add_item holds each name at
        // most once.
        if (find_item(name) != nullptr)
            return false;
        Item* item = new Item(name, value);
        if (!item)
            return false;
        KT_Smart_Pointer<Item> held(item);
        // The answer is that of append.
        return m_items.append(held);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

template <class Item>
KT_Smart_Pointer<Item> KT_Named_Custom_List<Item>::item_at(int index) const
{
    // The index is 0-based; a negative index or one past the end answers null.
    return plotcfg_detail::element_at(m_items, index);
}

// --- capabilities -------------------------------------------------------------------------

KT_Custom_Capability::KT_Custom_Capability(const WCHAR* name, const KT_Custom_Data* default_value)
    : KT_Named_Custom_Data(name, default_value)
{
}

KT_Custom_Capability::KT_Custom_Capability(const KT_Custom_Capability& other) = default;

KT_Custom_Capability::~KT_Custom_Capability() = default;

KT_Custom_Capability* KT_Custom_Capability::clone() const
{
    return clone_of<KT_Custom_Capability>(*this);
}

KT_Custom_Capabilities::KT_Custom_Capabilities(const KT_Custom_Capabilities& other) = default;

KT_Custom_Capabilities::~KT_Custom_Capabilities() = default;

KT_Custom_Capabilities* KT_Custom_Capabilities::clone() const
{
    return clone_of<KT_Custom_Capabilities>(*this);
}

KT_Smart_Pointer<KT_Custom_Capability> KT_Custom_Capabilities::find_capability(const WCHAR* name) const
{
    return find_item(name);
}

bool KT_Custom_Capabilities::add_capability(const WCHAR* name, const KT_Custom_Data* default_value) noexcept
{
    // default_value may be null; the capability then holds no default.
    return add_item(name, default_value);
}

KT_Smart_Pointer<KT_Custom_Capability> KT_Custom_Capabilities::get_capability(int index) const
{
    return item_at(index);
}

// --- configuration ------------------------------------------------------------------------

KT_Custom_Config_Item::KT_Custom_Config_Item(const WCHAR* name, const KT_Custom_Data* value)
    : KT_Named_Custom_Data(name, value)
{
}

KT_Custom_Config_Item::KT_Custom_Config_Item(const KT_Custom_Config_Item& other) = default;

KT_Custom_Config_Item::~KT_Custom_Config_Item() = default;

KT_Custom_Config_Item* KT_Custom_Config_Item::clone() const
{
    return clone_of<KT_Custom_Config_Item>(*this);
}

KT_Custom_Configurations::KT_Custom_Configurations(const KT_Custom_Configurations& other) = default;

KT_Custom_Configurations::~KT_Custom_Configurations() = default;

KT_Custom_Configurations* KT_Custom_Configurations::clone() const
{
    return clone_of<KT_Custom_Configurations>(*this);
}

KT_Smart_Pointer<KT_Custom_Config_Item> KT_Custom_Configurations::find_config_item(const WCHAR* name) const
{
    return find_item(name);
}

// A configuration item always has a value, unlike a capability, whose default may be absent.
bool KT_Custom_Configurations::add_config_item(const WCHAR* name, const KT_Custom_Data* value) noexcept
{
    // The && stops at a null value, so add_item is never reached and nothing is appended.
    return value && add_item(name, value);
}

KT_Smart_Pointer<KT_Custom_Config_Item> KT_Custom_Configurations::get_config_item(int index) const
{
    return item_at(index);
}
