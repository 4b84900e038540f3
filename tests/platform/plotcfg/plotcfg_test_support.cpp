/*
 * Builds the sample objects that the plotter tests share: media capabilities,
 * resolution-and-colour capabilities, and a full standard capabilities object holding both. Every
 * adder and setter result goes through require, so a sample that cannot be built throws instead of
 * giving a test a partial object. Parts are made on the stack and passed by address, and the
 * capabilities setters keep copies of them, so these locals may end with each function.
 */
#include "plotcfg_test_support.h"

#include <stdexcept>

namespace plotcfg_test {

namespace {

// Throws a std::runtime_error, which lies outside the KT exception classes, so a broken sample
// fails the test through an uncaught exception.
void require(bool ok)
{
    if (!ok)
        throw std::runtime_error("sample could not be built");
}

// Builds a description whose printable bounds start at 0 and end 6 short of the sheet on each
// axis; A4 at 210 by 297 gives an x_max of 204 and a y_max of 291.
KT_Media_Description description(const WCHAR* name, BYTE units, float w, float h)
{
    KT_Media_Description d(name);
    d.set_units(units);
    d.set_size(w, h);
    d.set_printable_bounds(KT_Media_Bounds{0.0f, w - 6.0f, 0.0f, h - 6.0f});
    return d;
}

}  // namespace

KT_Smart_Pointer<KT_Media_Capabilities> sample_media()
{
    // Each size below names one of the sources and descriptions added before it.
    KT_Smart_Pointer<KT_Media_Capabilities> media(new KT_Media_Capabilities());
    const KT_Media_Source p0(u"P0", u"Roll Paper");
    const KT_Media_Source p3(u"P3", u"Manual Feed");
    require(media->add_media_source(&p0) && media->add_media_source(&p3));
    const KT_Media_Description a4 = description(u"A4_Roll", KT_MEDIA_UNITS_MM, 210.0f, 297.0f);
    const KT_Media_Description a3 = description(u"A3_Manual", KT_MEDIA_UNITS_MM, 297.0f, 420.0f);
    const KT_Media_Description letter = description(u"Letter", KT_MEDIA_UNITS_INCH, 8.5f, 11.0f);
    require(media->add_media_description(&a4) && media->add_media_description(&a3)
            && media->add_media_description(&letter));
    const KT_Media_Size s1(u"A4_Roll_(210_x_297_MM)", u"P0", u"A4_Roll");
    const KT_Media_Size s2(u"A3_Manual_(297_x_420_MM)", u"P3", u"A3_Manual");
    const KT_Media_Size s3(u"Letter_(8.5_x_11_IN)", u"P3", u"Letter");
    require(media->add_media_size(&s1) && media->add_media_size(&s2) && media->add_media_size(&s3));
    // These defaults, P0 and the A4 size, are what the default configuration is built from.
    require(media->set_default_media_source_name(u"P0")
            && media->set_default_media_size_name(u"A4_Roll_(210_x_297_MM)"));
    return media;
}

KT_Smart_Pointer<KT_ResColorMem_Capabilities> sample_res_color_mem()
{
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm(new KT_ResColorMem_Capabilities());
    // Color is added first and so becomes index 0; Mono becomes index 1.
    KT_ResColorMem color;
    require(color.set_name(u"Color") && color.set_description(u"256 Colors"));
    color.set_color_system_kind(0);
    color.set_color_depth(256);
    color.set_color_mode(1);
    const KT_Resolution r360(u"360_dpi", 360.0f, 360.0f);
    const KT_Resolution r720(u"720_dpi", 720.0f, 720.0f);
    // The same 360 dpi resolution is added to both entries, so each entry has a resolution at
    // index 0.
    require(color.add_resolution(&r360) && color.add_resolution(&r720));
    KT_ResColorMem mono;
    require(mono.set_name(u"Mono"));
    mono.set_color_system_kind(2);
    mono.set_color_depth(2);
    require(mono.add_resolution(&r360));
    require(rcm->add_res_color_mem(&color) && rcm->add_res_color_mem(&mono));
    // The default is entry 0, Color, at resolution 1, 720 dpi.
    rcm->set_default_indices(0, 1);
    return rcm;
}

KT_Smart_Pointer<KT_Std_Plotter_Capabilities> sample_capabilities()
{
    KT_Smart_Pointer<KT_Std_Plotter_Capabilities> caps(new KT_Std_Plotter_Capabilities());
    // The temporary smart pointer lives until the end of the full expression, and the setter keeps
    // its own copy.
    caps->set_media_capabilities(sample_media().get());
    KT_Plotter_IO_Capabilities io;
    // The capabilities clone test reads setting 5 back as 4.
    io.set_io_setting(5, 4);
    caps->set_io_capabilities(&io);
    KT_Pen_Capabilities pens;
    pens.set_pen_count(2);
    caps->set_phys_pen_capabilities(&pens);
    KT_Raster_Capabilities raster;
    raster.set_supports_raster_images(true);
    caps->set_raster_capabilities(&raster);
    KT_Linetype_Capabilities linetypes;
    linetypes.set_linetype_count(3);
    caps->set_linetype_capabilities(&linetypes);
    caps->set_res_color_mem_capabilities(sample_res_color_mem().get());
    KT_InitTerm_Capabilities init_term;
    init_term.set_supports_init_term(true);
    caps->set_init_term_capabilities(&init_term);
    KT_Custom_Capabilities custom;
    const KT_Std_Text_Custom_Data bmp(u"BMP");
    // A custom capability named RASTER_IE_File_Type, holding text data.
    require(custom.add_capability(u"RASTER_IE_File_Type", &bmp));
    caps->set_custom_capabilities(&custom);
    return caps;
}

}  // namespace plotcfg_test
