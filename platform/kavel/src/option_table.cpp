// The device option table: named integer options with defaults, in the order of adding.
#include "kavel/option_table.h"

#include <string_view>

namespace {
// A name counts only when it is non-null and not empty. Every lookup and every add goes through
// this, so an empty name is never stored and never found.
bool usable_name(const WCHAR* name) noexcept
{
    return name != nullptr && name[0] != 0;
}
}  // namespace

KT_Option_Table::~KT_Option_Table() = default;

const KT_Option_Table::Entry* KT_Option_Table::find(const WCHAR* name) const noexcept
{
    if (!usable_name(name))
        return nullptr;
    // The search is linear, in the order of adding, and compares exact UTF-16 code units, so
    // matching is case-sensitive. add_option refuses duplicates, so at most one entry can match.
    const std::u16string_view wanted(name);
    for (const Entry& entry : m_entries)
        if (entry.name == wanted)
            return &entry;
    return nullptr;
}

KT_Option_Table::Entry* KT_Option_Table::find(const WCHAR* name) noexcept
{
    // The mutable lookup reuses the const search and removes const from its result, which is
    // allowed because this object is itself non-const here.
    return const_cast<Entry*>(static_cast<const KT_Option_Table*>(this)->find(name));
}

bool KT_Option_Table::add_option(const WCHAR* name, std::int32_t default_value)
{
    // A name already present is refused rather than replaced, so the first default given for a
    // name stays in force.
    if (!usable_name(name) || find(name))
        return false;
    // The value and the default both start at default_value; reset_to_defaults later copies the
    // default back over the value.
    m_entries.push_back(Entry{std::u16string(name), default_value, default_value});
    return true;
}

bool KT_Option_Table::set_option(const WCHAR* name, std::int32_t value) noexcept
{
    Entry* entry = find(name);
    if (!entry)
        return false;
    entry->value = value;
    return true;
}

std::int32_t KT_Option_Table::get_option(const WCHAR* name, std::int32_t fallback) const noexcept
{
    const Entry* entry = find(name);
    return entry ? entry->value : fallback;
}

void KT_Option_Table::reset_to_defaults() noexcept
{
    for (Entry& entry : m_entries)
        entry.value = entry.default_value;
}

const KT_Option_Table::Entry* KT_Option_Table::get_entry(int index) const noexcept
{
    // Out-of-range indexes, negative ones included, give null rather than failing.
    if (index < 0 || index >= get_count())
        return nullptr;
    return &m_entries[static_cast<std::size_t>(index)];
}
