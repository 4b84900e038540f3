// KT_Option_Table: a device's table of named options, each an integer with a default. The
// renderer and the host read a device's table (KT_Device_Data::get_device_options) to learn
// what the device offers; a device adds its rows when it is built. A new table is empty.
//
// Names compare exactly (case counts). Nothing here throws except std::bad_alloc from a row
// that cannot be added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

class KV_API KT_Option_Table {
public:
    struct Entry {
        std::u16string name;
        std::int32_t value;
        std::int32_t default_value;
    };

    KT_Option_Table() = default;
    KT_Option_Table(const KT_Option_Table&) = default;
    KT_Option_Table& operator=(const KT_Option_Table&) = default;
    ~KT_Option_Table();

    // Adds a row whose value is its default. False (nothing added) for a null or empty name
    // or a name the table already has.
    bool add_option(const WCHAR* name, std::int32_t default_value);
    // False when the table has no such row.
    bool set_option(const WCHAR* name, std::int32_t value) noexcept;
    // The value of a row; `fallback` when the table has no such row.
    std::int32_t get_option(const WCHAR* name, std::int32_t fallback) const noexcept;
    bool has_option(const WCHAR* name) const noexcept { return find(name) != nullptr; }
    // Every row back to its default.
    void reset_to_defaults() noexcept;

    int get_count() const noexcept { return static_cast<int>(m_entries.size()); }
    // Row `index` in the order of adding; null outside the table.
    const Entry* get_entry(int index) const noexcept;

private:
    const Entry* find(const WCHAR* name) const noexcept;
    Entry* find(const WCHAR* name) noexcept;

    std::vector<Entry> m_entries;
};
