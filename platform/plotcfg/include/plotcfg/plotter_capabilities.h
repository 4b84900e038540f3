// Plotter capabilities: what a plotter can do, in eight parts (media, plotter IO, physical
// pens, raster, linetypes, resolution-and-colour, initialisation/termination, custom).
//
// KT_Plotter_Capabilities is the host interface; KT_Std_Plotter_Capabilities is the host's
// standard class, which drivers extend. A new standard object has no parts: the capabilities
// loader and drivers fill them.
//
// Getters answer counted references to the held parts (null: no such part). Setters keep a
// deep copy of the part they are given, so the caller still owns (and frees) its object;
// null removes the part. A setter throws KT_Error 100 ("INTERNAL ERROR - Memory allocation",
// no module, location "KT_Std_Plotter_Capabilities::<setter>", detail the part's name) when
// the copy cannot be allocated, and keeps the old part then. Drivers may call the standard
// class's setters directly (KT_Std_Plotter_Capabilities::set_media_capabilities(...)).
#pragma once

#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/custom_data.h"
#include "plotcfg/media.h"
#include "plotcfg/plotter_parts.h"
#include "plotcfg/res_color_mem.h"
#include "win32/types.h"

class KV_API KT_Plotter_Capabilities {
public:
    virtual ~KT_Plotter_Capabilities();

    // A deep copy on the host heap (of the standard class), or null when the allocator
    // answers null.
    virtual KT_Plotter_Capabilities* clone() const = 0;

    virtual KT_Smart_Pointer<KT_Media_Capabilities> get_media_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_Plotter_IO_Capabilities> get_io_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_Pen_Capabilities> get_phys_pen_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_Raster_Capabilities> get_raster_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_Linetype_Capabilities> get_linetype_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_ResColorMem_Capabilities> get_res_color_mem_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_InitTerm_Capabilities> get_init_term_capabilities() const = 0;
    virtual KT_Smart_Pointer<KT_Custom_Capabilities> get_custom_capabilities() const = 0;

    virtual void set_media_capabilities(const KT_Media_Capabilities* part) = 0;
    virtual void set_io_capabilities(const KT_Plotter_IO_Capabilities* part) = 0;
    virtual void set_phys_pen_capabilities(const KT_Pen_Capabilities* part) = 0;
    virtual void set_raster_capabilities(const KT_Raster_Capabilities* part) = 0;
    virtual void set_linetype_capabilities(const KT_Linetype_Capabilities* part) = 0;
    virtual void set_res_color_mem_capabilities(const KT_ResColorMem_Capabilities* part) = 0;
    virtual void set_init_term_capabilities(const KT_InitTerm_Capabilities* part) = 0;
    virtual void set_custom_capabilities(const KT_Custom_Capabilities* part) = 0;

protected:
    KT_Plotter_Capabilities() noexcept = default;
    KT_Plotter_Capabilities(const KT_Plotter_Capabilities&) noexcept = default;
    KT_Plotter_Capabilities& operator=(const KT_Plotter_Capabilities&) = delete;
};

class KV_API KT_Std_Plotter_Capabilities : public KT_Plotter_Capabilities, public KT_Object {
public:
    // No parts.
    KT_Std_Plotter_Capabilities() noexcept;
    // Deep: every part is copied. Throws std::bad_alloc.
    KT_Std_Plotter_Capabilities(const KT_Std_Plotter_Capabilities& other);
    ~KT_Std_Plotter_Capabilities() override;

    using KT_Object::operator new;
    using KT_Object::operator delete;

    KT_Plotter_Capabilities* clone() const override;

    KT_Smart_Pointer<KT_Media_Capabilities> get_media_capabilities() const override { return m_media; }
    KT_Smart_Pointer<KT_Plotter_IO_Capabilities> get_io_capabilities() const override { return m_io; }
    KT_Smart_Pointer<KT_Pen_Capabilities> get_phys_pen_capabilities() const override { return m_phys_pen; }
    KT_Smart_Pointer<KT_Raster_Capabilities> get_raster_capabilities() const override { return m_raster; }
    KT_Smart_Pointer<KT_Linetype_Capabilities> get_linetype_capabilities() const override { return m_linetype; }
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> get_res_color_mem_capabilities() const override
    {
        return m_res_color_mem;
    }
    KT_Smart_Pointer<KT_InitTerm_Capabilities> get_init_term_capabilities() const override { return m_init_term; }
    KT_Smart_Pointer<KT_Custom_Capabilities> get_custom_capabilities() const override { return m_custom; }

    void set_media_capabilities(const KT_Media_Capabilities* part) override;
    void set_io_capabilities(const KT_Plotter_IO_Capabilities* part) override;
    void set_phys_pen_capabilities(const KT_Pen_Capabilities* part) override;
    void set_raster_capabilities(const KT_Raster_Capabilities* part) override;
    void set_linetype_capabilities(const KT_Linetype_Capabilities* part) override;
    void set_res_color_mem_capabilities(const KT_ResColorMem_Capabilities* part) override;
    void set_init_term_capabilities(const KT_InitTerm_Capabilities* part) override;
    void set_custom_capabilities(const KT_Custom_Capabilities* part) override;

    KT_Std_Plotter_Capabilities& operator=(const KT_Std_Plotter_Capabilities&) = delete;

private:
    KT_Smart_Pointer<KT_Media_Capabilities> m_media;
    KT_Smart_Pointer<KT_Plotter_IO_Capabilities> m_io;
    KT_Smart_Pointer<KT_Pen_Capabilities> m_phys_pen;
    KT_Smart_Pointer<KT_Raster_Capabilities> m_raster;
    KT_Smart_Pointer<KT_Linetype_Capabilities> m_linetype;
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> m_res_color_mem;
    KT_Smart_Pointer<KT_InitTerm_Capabilities> m_init_term;
    KT_Smart_Pointer<KT_Custom_Capabilities> m_custom;
};
