// Media: the paper a plotter offers (media capabilities) and the paper the user chose (media
// configuration).
//
// The capabilities hold three lists: media sources (paper feeds, named "P0", "P1", ...),
// media sizes (each belongs to one source and names its media description) and media
// descriptions (units, size, printable bounds). The configuration holds the chosen source and
// size by name, the printable bounds of the chosen size, the number of copies and a media
// option word.
//
// Objects live on the host heap; lookups answer counted references, null for "not there".
// Adders copy what they are given and answer false when they refuse it or when the host
// allocator answers null; nothing here throws except the copy constructors (std::bad_alloc).
#pragma once

#include "kavel/object.h"
#include "kavel/object_list.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "plotcfg/media_description.h"
#include "win32/types.h"

// A paper feed of the plotter: its name ("P0") and a text for people ("Roll Paper").
class KV_API KT_Media_Source : public KT_Object {
public:
    KT_Media_Source() noexcept = default;
    // Throws std::bad_alloc when a text cannot be copied.
    KT_Media_Source(const WCHAR* name, const WCHAR* display_name);
    KT_Media_Source(const KT_Media_Source& other);
    KT_Media_Source& operator=(const KT_Media_Source&) = delete;
    ~KT_Media_Source() override;

    virtual KT_Media_Source* clone() const;

    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    bool set_name(const WCHAR* name) noexcept { return m_name.copy(name); }
    const WCHAR* get_display_name() const noexcept { return m_display_name.get_text(); }
    bool set_display_name(const WCHAR* text) noexcept { return m_display_name.copy(text); }

private:
    KT_String m_name;
    KT_String m_display_name;
};

// A media size: its name, the media source it belongs to and the name of its description.
class KV_API KT_Media_Size : public KT_Object {
public:
    KT_Media_Size() noexcept = default;
    // Throws std::bad_alloc when a text cannot be copied.
    KT_Media_Size(const WCHAR* name, const WCHAR* media_source_name, const WCHAR* media_description_name);
    KT_Media_Size(const KT_Media_Size& other);
    KT_Media_Size& operator=(const KT_Media_Size&) = delete;
    ~KT_Media_Size() override;

    virtual KT_Media_Size* clone() const;

    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    bool set_name(const WCHAR* name) noexcept { return m_name.copy(name); }
    const WCHAR* get_media_source_name() const noexcept { return m_source_name.get_text(); }
    bool set_media_source_name(const WCHAR* name) noexcept { return m_source_name.copy(name); }
    const WCHAR* get_media_description_name() const noexcept { return m_description_name.get_text(); }
    bool set_media_description_name(const WCHAR* name) noexcept { return m_description_name.copy(name); }

private:
    KT_String m_name;
    KT_String m_source_name;
    KT_String m_description_name;
};

class KV_API KT_Media_Capabilities : public KT_Object {
public:
    KT_Media_Capabilities() noexcept = default;
    // Deep: every source, size and description is copied. Throws std::bad_alloc.
    KT_Media_Capabilities(const KT_Media_Capabilities& other);
    KT_Media_Capabilities& operator=(const KT_Media_Capabilities&) = delete;
    ~KT_Media_Capabilities() override;

    virtual KT_Media_Capabilities* clone() const;

    // Each adder keeps a copy. False when the object is null, has an empty name, its name is
    // taken in that list already, or the copy cannot be allocated.
    bool add_media_source(const KT_Media_Source* source) noexcept;
    bool add_media_size(const KT_Media_Size* size) noexcept;
    bool add_media_description(const KT_Media_Description* description) noexcept;

    // Lookups by exact name (case counts); null when there is none.
    KT_Smart_Pointer<KT_Media_Source> find_media_source(const WCHAR* name) const;
    KT_Smart_Pointer<KT_Media_Size> find_media_size(const WCHAR* name) const;
    KT_Smart_Pointer<KT_Media_Description> find_media_description(const WCHAR* name) const;

    // The lists in the order of addition. The description list's default member is null, so
    // find_named_object answers null when no description has the name.
    const KT_Object_List<KT_Media_Source>& get_media_source_list() const noexcept { return m_sources; }
    const KT_Object_List<KT_Media_Size>& get_media_size_list() const noexcept { return m_sizes; }
    const KT_Object_List<KT_Media_Description>& get_media_description_list() const noexcept { return m_descriptions; }

    // Source and size that a new configuration starts with; empty when none was set.
    const WCHAR* get_default_media_source_name() const noexcept { return m_default_source.get_text(); }
    bool set_default_media_source_name(const WCHAR* name) noexcept { return m_default_source.copy(name); }
    const WCHAR* get_default_media_size_name() const noexcept { return m_default_size.get_text(); }
    bool set_default_media_size_name(const WCHAR* name) noexcept { return m_default_size.copy(name); }

private:
    KT_Object_List<KT_Media_Source> m_sources;
    KT_Object_List<KT_Media_Size> m_sizes;
    KT_Object_List<KT_Media_Description> m_descriptions;
    KT_String m_default_source;
    KT_String m_default_size;
};

class KV_API KT_Media_Configuration : public KT_Object {
public:
    // No source or size, one copy, media option 0, bounds all 0.
    KT_Media_Configuration() noexcept;
    // Throws std::bad_alloc when a text cannot be copied.
    KT_Media_Configuration(const KT_Media_Configuration& other);
    KT_Media_Configuration& operator=(const KT_Media_Configuration&) = delete;
    ~KT_Media_Configuration() override;

    virtual KT_Media_Configuration* clone() const;

    const WCHAR* get_media_source_name() const noexcept { return m_source_name.get_text(); }
    bool set_media_source_name(const WCHAR* name) noexcept { return m_source_name.copy(name); }
    const WCHAR* get_media_size_name() const noexcept { return m_size_name.get_text(); }
    bool set_media_size_name(const WCHAR* name) noexcept { return m_size_name.copy(name); }

    LONG get_number_of_copies() const noexcept { return m_copies; }
    void set_number_of_copies(LONG copies) noexcept { m_copies = copies; }

    // A word of media handling options kept for the host; 0 = none.
    LONG get_media_option() const noexcept { return m_media_option; }
    void set_media_option(LONG option) noexcept { m_media_option = option; }

    // Printable area of the chosen paper in the units of its media description.
    KT_Media_Bounds get_printable_bounds() const noexcept { return m_printable_bounds; }
    void set_printable_bounds(const KT_Media_Bounds& bounds) noexcept { m_printable_bounds = bounds; }

    // Chooses the media size `size_name` of `capabilities`: its name, its media source and the
    // printable bounds of its description. False, with nothing changed, when the size is not
    // offered, its description is missing, or a name cannot be copied.
    bool select_media_size(const KT_Media_Capabilities& capabilities, const WCHAR* size_name) noexcept;

private:
    KT_String m_source_name;
    KT_String m_size_name;
    LONG m_copies;
    LONG m_media_option;
    KT_Media_Bounds m_printable_bounds;
};
