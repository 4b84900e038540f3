// Resolution-and-colour ("ResColorMem"): the colour modes a plotter offers, each with its
// resolutions (capabilities), and the entry and resolution the user chose (configuration, with
// the settings that follow from the choice).
//
// Colour system kinds: 0 palette (8-bit index), 1 true colour (32-bit RGB), 2 bitonal.
// Colour depth: 256 palette, 4 true colour, 2 bitonal; negative for the grey forms. Colour mode
// value: 1 colour, 0 monochrome, negative grey.
//
// Objects live on the host heap; lookups answer counted references, null for "not there" (an
// index outside the list included).
#pragma once

#include "kavel/object.h"
#include "kavel/object_list.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "win32/types.h"

// A resolution in dots per inch, x and y.
struct KT_Resolution_XY {
    float x;
    float y;
};

// Colour system kind, colour depth and colour mode: what an entry offers and what its choice
// sets, alike.
class KV_API KT_Color_Properties {
public:
    LONG get_color_system_kind() const noexcept { return m_color_system_kind; }
    void set_color_system_kind(LONG kind) noexcept { m_color_system_kind = kind; }
    LONG get_color_depth() const noexcept { return m_color_depth; }
    void set_color_depth(LONG depth) noexcept { m_color_depth = depth; }
    LONG get_color_mode() const noexcept { return m_color_mode; }
    void set_color_mode(LONG mode) noexcept { m_color_mode = mode; }

    // All three of `other`.
    void set_color_properties(const KT_Color_Properties& other) noexcept { *this = other; }

private:
    LONG m_color_system_kind = 0;
    LONG m_color_depth = 0;
    LONG m_color_mode = 0;
};

class KV_API KT_Resolution : public KT_Object {
public:
    KT_Resolution() noexcept : m_xy{0.0f, 0.0f} {}
    // Throws std::bad_alloc when the name cannot be copied.
    KT_Resolution(const WCHAR* name, float x, float y);
    KT_Resolution(const KT_Resolution& other);
    KT_Resolution& operator=(const KT_Resolution&) = delete;
    ~KT_Resolution() override;

    virtual KT_Resolution* clone() const;

    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    bool set_name(const WCHAR* name) noexcept { return m_name.copy(name); }
    KT_Resolution_XY get_resolution_xy() const noexcept { return m_xy; }
    void set_resolution_xy(float x, float y) noexcept { m_xy = KT_Resolution_XY{x, y}; }

private:
    KT_String m_name;
    KT_Resolution_XY m_xy;
};

// One resolution-and-colour entry: a colour mode with its resolutions.
class KV_API KT_ResColorMem : public KT_Object, public KT_Color_Properties {
public:
    KT_ResColorMem() noexcept;
    // Deep: the resolutions are copied. Throws std::bad_alloc.
    KT_ResColorMem(const KT_ResColorMem& other);
    KT_ResColorMem& operator=(const KT_ResColorMem&) = delete;
    ~KT_ResColorMem() override;

    virtual KT_ResColorMem* clone() const;

    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    bool set_name(const WCHAR* name) noexcept { return m_name.copy(name); }
    const WCHAR* get_description() const noexcept { return m_description.get_text(); }
    bool set_description(const WCHAR* text) noexcept { return m_description.copy(text); }

    // Keeps a copy; false when null, the name is taken, or the copy cannot be allocated.
    bool add_resolution(const KT_Resolution* resolution) noexcept;
    int get_resolution_count() const noexcept { return static_cast<int>(m_resolutions.get_count()); }
    // The resolution at 0-based position `index`, or null outside the list.
    KT_Smart_Pointer<KT_Resolution> get_resolution(int index) const;
    // Position of the resolution named `name`, or -1.
    int find_resolution(const WCHAR* name) const noexcept;

private:
    KT_String m_name;
    KT_String m_description;
    KT_Object_List<KT_Resolution> m_resolutions;
};

class KV_API KT_ResColorMem_Capabilities : public KT_Object {
public:
    KT_ResColorMem_Capabilities() noexcept;
    // Deep. Throws std::bad_alloc.
    KT_ResColorMem_Capabilities(const KT_ResColorMem_Capabilities& other);
    KT_ResColorMem_Capabilities& operator=(const KT_ResColorMem_Capabilities&) = delete;
    ~KT_ResColorMem_Capabilities() override;

    virtual KT_ResColorMem_Capabilities* clone() const;

    // Keeps a copy; false when null, the name is taken, or the copy cannot be allocated.
    bool add_res_color_mem(const KT_ResColorMem* entry) noexcept;
    int get_res_color_mem_count() const noexcept { return static_cast<int>(m_entries.get_count()); }
    // The entry at 0-based position `index`, or null outside the list.
    KT_Smart_Pointer<KT_ResColorMem> get_res_color_mem(int index) const;
    // Position of the entry named `name`, or -1.
    int find_res_color_mem(const WCHAR* name) const noexcept;

    // Entry and resolution positions that a new configuration starts with (0, 0).
    int get_default_res_color_mem_index() const noexcept { return m_default_entry; }
    int get_default_resolution_index() const noexcept { return m_default_resolution; }
    void set_default_indices(int entry_index, int resolution_index) noexcept
    {
        m_default_entry = entry_index;
        m_default_resolution = resolution_index;
    }

private:
    KT_Object_List<KT_ResColorMem> m_entries;
    int m_default_entry;
    int m_default_resolution;
};

// What follows from the chosen entry and resolution: colour system, depth, mode and the
// resolution in dots per inch.
class KV_API KT_ResColorMem_Settings : public KT_Object, public KT_Color_Properties {
public:
    KT_ResColorMem_Settings() noexcept;
    KT_ResColorMem_Settings(const KT_ResColorMem_Settings& other) noexcept = default;
    KT_ResColorMem_Settings& operator=(const KT_ResColorMem_Settings&) = delete;
    ~KT_ResColorMem_Settings() override;

    virtual KT_ResColorMem_Settings* clone() const;

    KT_Resolution_XY get_resolution_xy() const noexcept { return m_xy; }
    void set_resolution_xy(float x, float y) noexcept { m_xy = KT_Resolution_XY{x, y}; }

private:
    KT_Resolution_XY m_xy;
};

class KV_API KT_ResColorMem_Configuration : public KT_Object {
public:
    // Entry 0, resolution 0, settings all 0.
    KT_ResColorMem_Configuration() noexcept;
    // Deep. Throws std::bad_alloc.
    KT_ResColorMem_Configuration(const KT_ResColorMem_Configuration& other);
    KT_ResColorMem_Configuration& operator=(const KT_ResColorMem_Configuration&) = delete;
    ~KT_ResColorMem_Configuration() override;

    virtual KT_ResColorMem_Configuration* clone() const;

    int get_res_color_mem_index() const noexcept { return m_entry_index; }
    int get_resolution_index() const noexcept { return m_resolution_index; }
    // Sets the two positions alone; the settings stay as they are.
    void set_indices(int entry_index, int resolution_index) noexcept
    {
        m_entry_index = entry_index;
        m_resolution_index = resolution_index;
    }

    // The settings of the chosen entry and resolution; null before the first select (or set).
    KT_Smart_Pointer<KT_ResColorMem_Settings> get_rescolormem_settings() const { return m_settings; }
    // Keeps a copy (null: none); false when the copy cannot be allocated.
    bool set_rescolormem_settings(const KT_ResColorMem_Settings* settings) noexcept;

    // Chooses entry `entry_index` and its resolution `resolution_index` of `capabilities`, with
    // the settings that follow from them. False, with nothing changed, when either position is
    // not offered or the settings cannot be allocated.
    bool select(const KT_ResColorMem_Capabilities& capabilities, int entry_index, int resolution_index) noexcept;

private:
    int m_entry_index;
    int m_resolution_index;
    KT_Smart_Pointer<KT_ResColorMem_Settings> m_settings;
};
