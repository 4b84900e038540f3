// Plotter configuration: what the user chose, in six parts (media, plotter IO, physical pens,
// resolution-and-colour, initialisation/termination, custom items).
//
// KT_Plotter_Configuration is the host interface; KT_Std_Plotter_Configuration is the host's
// standard class, which drivers extend. A new standard object has no parts.
//
// Getters answer counted references to the held parts (null: no such part). Setters keep a
// deep copy, so the caller still owns (and frees) its object; null removes the part. A setter
// throws KT_Error 100 ("INTERNAL ERROR - Memory allocation", no module, location
// "KT_Std_Plotter_Configuration::<setter>", detail the part's name) when the copy cannot be
// allocated, and keeps the old part then.
#pragma once

#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/custom_data.h"
#include "plotcfg/media.h"
#include "plotcfg/plotter_parts.h"
#include "plotcfg/res_color_mem.h"
#include "win32/types.h"

class KT_Plotter_Capabilities;

class KV_API KT_Plotter_Configuration {
public:
    virtual ~KT_Plotter_Configuration();

    // A deep copy on the host heap (of the standard class), or null when the allocator
    // answers null.
    virtual KT_Plotter_Configuration* clone() const = 0;

    // A deep copy in which every choice that `capabilities` does not offer is replaced by the
    // capabilities' default: an unknown media size (or one whose description is missing) by
    // the default size with its source and printable bounds, a media source that is not the
    // size's by the size's source, fewer than one copy by one copy, an entry or resolution
    // position outside the lists by the default positions (the settings are made afresh from
    // the positions). Parts the configuration lacks are made; custom items are copied as they
    // are. Null when the allocator answers null or when `capabilities` is null.
    virtual KT_Plotter_Configuration* get_validated(const KT_Plotter_Capabilities* capabilities) const = 0;
    // A new configuration with the defaults of `capabilities`: the default media size, its
    // source and bounds, one copy, the default entry and resolution with their settings, empty
    // IO, pen and InitTerm parts, and a copy of this configuration's custom items (custom
    // defaults are items, which capabilities do not hold). Null as for get_validated.
    virtual KT_Plotter_Configuration* get_default(const KT_Plotter_Capabilities* capabilities) const = 0;

    virtual KT_Smart_Pointer<KT_Media_Configuration> get_media_configuration() const = 0;
    virtual KT_Smart_Pointer<KT_Plotter_IO_Configuration> get_io_configuration() const = 0;
    virtual KT_Smart_Pointer<KT_Pen_Configuration> get_phys_pen_configuration() const = 0;
    virtual KT_Smart_Pointer<KT_ResColorMem_Configuration> get_res_color_mem_configuration() const = 0;
    virtual KT_Smart_Pointer<KT_InitTerm_Configuration> get_init_term_configuration() const = 0;
    virtual KT_Smart_Pointer<KT_Custom_Configurations> get_custom_configuration() const = 0;

    virtual void set_media_configuration(const KT_Media_Configuration* part) = 0;
    virtual void set_io_configuration(const KT_Plotter_IO_Configuration* part) = 0;
    virtual void set_phys_pen_configuration(const KT_Pen_Configuration* part) = 0;
    virtual void set_res_color_mem_configuration(const KT_ResColorMem_Configuration* part) = 0;
    virtual void set_init_term_configuration(const KT_InitTerm_Configuration* part) = 0;
    virtual void set_custom_configuration(const KT_Custom_Configurations* part) = 0;

protected:
    KT_Plotter_Configuration() noexcept = default;
    KT_Plotter_Configuration(const KT_Plotter_Configuration&) noexcept = default;
    KT_Plotter_Configuration& operator=(const KT_Plotter_Configuration&) = delete;
};

class KV_API KT_Std_Plotter_Configuration : public KT_Plotter_Configuration, public KT_Object {
public:
    // No parts.
    KT_Std_Plotter_Configuration() noexcept;
    // Deep: every part is copied. Throws std::bad_alloc.
    KT_Std_Plotter_Configuration(const KT_Std_Plotter_Configuration& other);
    ~KT_Std_Plotter_Configuration() override;

    using KT_Object::operator new;
    using KT_Object::operator delete;

    KT_Plotter_Configuration* clone() const override;
    KT_Plotter_Configuration* get_validated(const KT_Plotter_Capabilities* capabilities) const override;
    KT_Plotter_Configuration* get_default(const KT_Plotter_Capabilities* capabilities) const override;

    KT_Smart_Pointer<KT_Media_Configuration> get_media_configuration() const override { return m_media; }
    KT_Smart_Pointer<KT_Plotter_IO_Configuration> get_io_configuration() const override { return m_io; }
    KT_Smart_Pointer<KT_Pen_Configuration> get_phys_pen_configuration() const override { return m_phys_pen; }
    KT_Smart_Pointer<KT_ResColorMem_Configuration> get_res_color_mem_configuration() const override
    {
        return m_res_color_mem;
    }
    KT_Smart_Pointer<KT_InitTerm_Configuration> get_init_term_configuration() const override { return m_init_term; }
    KT_Smart_Pointer<KT_Custom_Configurations> get_custom_configuration() const override { return m_custom; }

    void set_media_configuration(const KT_Media_Configuration* part) override;
    void set_io_configuration(const KT_Plotter_IO_Configuration* part) override;
    void set_phys_pen_configuration(const KT_Pen_Configuration* part) override;
    void set_res_color_mem_configuration(const KT_ResColorMem_Configuration* part) override;
    void set_init_term_configuration(const KT_InitTerm_Configuration* part) override;
    void set_custom_configuration(const KT_Custom_Configurations* part) override;

    KT_Std_Plotter_Configuration& operator=(const KT_Std_Plotter_Configuration&) = delete;

private:
    KT_Smart_Pointer<KT_Media_Configuration> m_media;
    KT_Smart_Pointer<KT_Plotter_IO_Configuration> m_io;
    KT_Smart_Pointer<KT_Pen_Configuration> m_phys_pen;
    KT_Smart_Pointer<KT_ResColorMem_Configuration> m_res_color_mem;
    KT_Smart_Pointer<KT_InitTerm_Configuration> m_init_term;
    KT_Smart_Pointer<KT_Custom_Configurations> m_custom;
};
