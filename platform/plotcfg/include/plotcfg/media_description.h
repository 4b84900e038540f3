// A media description of the plot configuration: a named paper with its unit code, its size
// and its printable bounds. Media sizes refer to descriptions by name, and the description
// list is searched by name (find_named_object).
#pragma once

#include "kavel/object.h"
#include "kavel/string.h"
#include "win32/types.h"

// Unit codes of a media description.
inline constexpr BYTE KT_MEDIA_UNITS_MM = 1;    // millimetres
inline constexpr BYTE KT_MEDIA_UNITS_INCH = 2;  // inches

// Four lengths in the units of a media description, in this order: x minimum, x maximum,
// y minimum, y maximum.
struct KT_Media_Bounds {
    float x_min;
    float x_max;
    float y_min;
    float y_max;
};

// Width and height in the units of a media description.
struct KT_Media_Extent {
    float width;
    float height;
};

class KV_API KT_Media_Description : public KT_Object {
public:
    KT_Media_Description() noexcept;
    // Throws std::bad_alloc when the name cannot be copied.
    explicit KT_Media_Description(const WCHAR* name);
    KT_Media_Description(const KT_Media_Description& other);
    ~KT_Media_Description() override;

    KT_Media_Description& operator=(const KT_Media_Description&) = delete;

    // A copy on the host heap, or null when the allocator answers null.
    virtual KT_Media_Description* clone() const;

    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    // False when the name cannot be copied; the old name stays then.
    bool set_name(const WCHAR* name) noexcept { return m_name.copy(name); }

    // Unit code of the lengths (KT_MEDIA_UNITS_MM, ...); 1 for a new description.
    BYTE get_units() const noexcept { return m_units; }
    void set_units(BYTE units) noexcept { m_units = units; }

    KT_Media_Extent get_size() const noexcept { return m_size; }
    void set_size(float width, float height) noexcept { m_size = KT_Media_Extent{width, height}; }

    KT_Media_Bounds get_printable_bounds() const noexcept { return m_printable_bounds; }
    void set_printable_bounds(const KT_Media_Bounds& bounds) noexcept { m_printable_bounds = bounds; }

private:
    KT_String m_name;
    BYTE m_units;
    KT_Media_Extent m_size;
    KT_Media_Bounds m_printable_bounds;
};
