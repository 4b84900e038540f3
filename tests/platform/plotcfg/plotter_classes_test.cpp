// The standard plotter classes: the class factory's creators, capabilities and configuration
// with their part setters and deep clones, the definition, meta capabilities, shoeboxes and
// the error handler.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kavel/palette.h"
#include "plotcfg/plotcfg.h"
#include "plotcfg_test_support.h"

using plotcfg_test::Heap_Check;
using plotcfg_test::text;

namespace {

// --- class factory ---------------------------------------------------------------------------

struct Creator_Case {
    // Names the case for SCOPED_TRACE.
    const char* name;
    // Creates through the factory, deletes what it got, answers whether it got an object.
    std::function<bool(const KT_Plotter_Class_Factory&)> create;
};

// Wraps a factory call: it calls make, deletes what it got through the pointer's static type
// (deleting null does nothing) and reports whether anything was made, so every creator's object is
// freed before the leak check.
template <class F>
std::function<bool(const KT_Plotter_Class_Factory&)> creator(F make)
{
    return [make](const KT_Plotter_Class_Factory& factory) {
        auto* made = make(factory);
        const bool got = made != nullptr;
        delete made;
        return got;
    };
}

std::vector<Creator_Case> creator_cases()
{
    using F = const KT_Plotter_Class_Factory&;
    // One case per creator of the factory; creators that take a custom data value build it on the
    // stack inside the lambda.
    return {
        {"KD_Create_Long_Custom_Data", creator([](F f) { return f.KD_Create_Long_Custom_Data(5); })},
        {"KD_Create_Boolean_Custom_Data", creator([](F f) { return f.KD_Create_Boolean_Custom_Data(true); })},
        {"KD_Create_Text_Custom_Data", creator([](F f) { return f.KD_Create_Text_Custom_Data(u"BMP"); })},
        {"KD_Create_Custom_Capability", creator([](F f) {
             const KT_Std_Long_Custom_Data value(2);
             return f.KD_Create_Custom_Capability(u"Device_ID", &value);
         })},
        {"KD_Create_Custom_Capabilities", creator([](F f) { return f.KD_Create_Custom_Capabilities(); })},
        {"KD_Create_Custom_Config_Item", creator([](F f) {
             const KT_Std_Boolean_Custom_Data value(false);
             return f.KD_Create_Custom_Config_Item(u"RASTER_ChangeColor", &value);
         })},
        {"KD_Create_Custom_Configurations", creator([](F f) { return f.KD_Create_Custom_Configurations(); })},
        {"KD_Create_InitTerm_Capabilities", creator([](F f) { return f.KD_Create_InitTerm_Capabilities(); })},
        {"KD_Create_InitTerm_Configuration", creator([](F f) { return f.KD_Create_InitTerm_Configuration(); })},
        {"KD_Create_Plotter_IO_Capabilities", creator([](F f) { return f.KD_Create_Plotter_IO_Capabilities(); })},
        {"KD_Create_Plotter_IO_Configuration", creator([](F f) { return f.KD_Create_Plotter_IO_Configuration(); })},
        {"KD_Create_Linetype_Capabilities", creator([](F f) { return f.KD_Create_Linetype_Capabilities(); })},
        {"KD_Create_Media_Source", creator([](F f) { return f.KD_Create_Media_Source(u"P0", u"Roll Paper"); })},
        {"KD_Create_Media_Size", creator([](F f) { return f.KD_Create_Media_Size(u"A4", u"P0", u"A4"); })},
        {"KD_Create_Media_Description", creator([](F f) { return f.KD_Create_Media_Description(u"A4"); })},
        {"KD_Create_Media_Capabilities", creator([](F f) { return f.KD_Create_Media_Capabilities(); })},
        {"KD_Create_Media_Configuration", creator([](F f) { return f.KD_Create_Media_Configuration(); })},
        {"KD_Create_Model", creator([](F f) { return f.KD_Create_Model(); })},
        {"KD_Create_Family", creator([](F f) { return f.KD_Create_Family(); })},
        {"KD_Create_Meta_Capabilities", creator([](F f) { return f.KD_Create_Meta_Capabilities(); })},
        {"KD_Create_Pen_Capabilities", creator([](F f) { return f.KD_Create_Pen_Capabilities(); })},
        {"KD_Create_Pen_Configuration", creator([](F f) { return f.KD_Create_Pen_Configuration(); })},
        {"KD_Create_Raster_Capabilities", creator([](F f) { return f.KD_Create_Raster_Capabilities(); })},
        {"KD_Create_Resolution", creator([](F f) { return f.KD_Create_Resolution(u"360_dpi", 360.0f, 360.0f); })},
        {"KD_Create_ResColorMem", creator([](F f) { return f.KD_Create_ResColorMem(); })},
        {"KD_Create_ResColorMem_Capabilities", creator([](F f) { return f.KD_Create_ResColorMem_Capabilities(); })},
        {"KD_Create_ResColorMem_Configuration", creator([](F f) { return f.KD_Create_ResColorMem_Configuration(); })},
        {"KD_Create_ResColorMem_Settings", creator([](F f) { return f.KD_Create_ResColorMem_Settings(); })},
        {"KD_Create_Plotter_Validator", creator([](F f) { return f.KD_Create_Plotter_Validator(); })},
        {"KD_Create_Plotter_Capabilities",
         creator([](F f) { return f.KD_Create_Plotter_Capabilities(u"", u"", u""); })},
        {"KD_Create_Caps_Name_List_Object", creator([](F f) { return f.KD_Create_Caps_Name_List_Object(u"a", u"A"); })},
        {"KD_Create_Caps_Name_List", creator([](F f) { return f.KD_Create_Caps_Name_List(); })},
        {"KD_Create_Plotter_Configuration",
         creator([](F f) { return f.KD_Create_Plotter_Configuration(nullptr, nullptr, nullptr); })},
        {"KD_Create_Plotter_Definition",
         creator([](F f) { return f.KD_Create_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler>()); })},
        {"KD_Create_Shoebox", creator([](F f) { return f.KD_Create_Shoebox(); })},
        {"KD_Create_Plancor_Shoebox", creator([](F f) { return f.KD_Create_Plancor_Shoebox(); })},
    };
}

TEST(ClassFactory, EveryCreatorMakesAnObject)
{
    // Every creator must return an object, and deleting it must give back every host block it
    // took.
    Heap_Check heap;
    const KT_Std_Plotter_Class_Factory factory;
    for (const Creator_Case& c : creator_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.create(factory));
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(ClassFactory, EveryCreatorAnswersNullWhenTheAllocatorFails)
{
    Heap_Check heap;
    const KT_Std_Plotter_Class_Factory factory;
    for (const Creator_Case& c : creator_cases()) {
        SCOPED_TRACE(c.name);
        // The object itself is the creator's first allocation; its texts and values follow.
        for (unsigned long n = 1; n <= 3; ++n) {
            // If a creator needs fewer than n allocations, the fault never fires and an object is
            // expected; if it fires, the creator must give null without throwing and without
            // leaking.
            KT_Host_Allocator::fail_allocation(n);
            bool got = true;
            EXPECT_NO_THROW(got = c.create(factory));
            const bool fired = KT_Host_Allocator::pending_fault() == 0;
            // Disarmed at once so that an unfired fault cannot reach the next iteration or the
            // next creator.
            KT_Host_Allocator::fail_allocation(0);
            EXPECT_EQ(got, !fired) << "failing allocation " << n;
        }
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(ClassFactory, StandardObjectsStartEmpty)
{
    Heap_Check heap;
    {
        const KT_Std_Plotter_Class_Factory factory;
        // Whatever the three texts, null included, a new capabilities object has no media part and
        // no custom part.
        std::unique_ptr<KT_Plotter_Capabilities> a(factory.KD_Create_Plotter_Capabilities(nullptr, nullptr, nullptr));
        std::unique_ptr<KT_Plotter_Capabilities> b(factory.KD_Create_Plotter_Capabilities(u"x", u"y", u"z"));
        for (KT_Plotter_Capabilities* caps : {a.get(), b.get()}) {
            ASSERT_NE(caps, nullptr);
            EXPECT_EQ(caps->get_media_capabilities(), nullptr);
            EXPECT_EQ(caps->get_custom_capabilities(), nullptr);
        }
        std::unique_ptr<KT_Plotter_Configuration> cfg(factory.KD_Create_Plotter_Configuration(u"", u"", u""));
        ASSERT_NE(cfg, nullptr);
        EXPECT_EQ(cfg->get_custom_configuration(), nullptr);
        std::unique_ptr<KT_Media_Configuration> media(factory.KD_Create_Media_Configuration());
        EXPECT_EQ(text(media->get_media_size_name()), u"");
        EXPECT_EQ(media->get_number_of_copies(), 1);
        // KD_Create_Caps_Loader of the standard factory gives null.
        EXPECT_EQ(factory.KD_Create_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler>()), nullptr)
            << "the standard factory has no loader of its own";
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(ClassFactory, DeletingThroughEitherBaseFreesTheWholeObject)
{
    Heap_Check heap;
    // Deleting through either base must free the whole object, which needs virtual destructors on
    // both KT_Plotter_Class_Factory and KT_Object.
    KT_Plotter_Class_Factory* as_interface = new KT_Std_Plotter_Class_Factory();
    delete as_interface;
    KT_Object* as_object = new KT_Std_Plotter_Class_Factory();
    delete as_object;
    KT_Object* definition = new KT_Std_Plotter_Definition();
    delete definition;
    EXPECT_EQ(heap.leaked(), 0);
}

// --- capabilities and configuration parts ---------------------------------------------------

// One part of the capabilities: set a sample through the standard setter, read it back.
struct Caps_Part {
    const char* name;
    // Puts a sample of this part into the capabilities through the standard setter.
    std::function<void(KT_Std_Plotter_Capabilities&)> set_sample;
    // Gives the address of the part now held, or null when there is none.
    std::function<const void*(const KT_Plotter_Capabilities&)> held;
};

std::vector<Caps_Part> caps_parts()
{
    using C = KT_Std_Plotter_Capabilities;
    using P = const KT_Plotter_Capabilities&;
    // Every setter is called qualified by KT_Std_Plotter_Capabilities::, which turns off virtual
    // dispatch, so the standard implementation is the one tested even if a derived class overrides
    // it.
    return {
        {"media",
         [](C& c) { c.KT_Std_Plotter_Capabilities::set_media_capabilities(plotcfg_test::sample_media().get()); },
         [](P c) -> const void* { return c.get_media_capabilities().get(); }},
        {"io",
         [](C& c) {
             // The local part dies when the lambda returns; held still finding a part afterwards
             // shows the setter kept a copy.
             KT_Plotter_IO_Capabilities p;
             c.KT_Std_Plotter_Capabilities::set_io_capabilities(&p);
         },
         [](P c) -> const void* { return c.get_io_capabilities().get(); }},
        {"phys pen",
         [](C& c) {
             KT_Pen_Capabilities p;
             c.KT_Std_Plotter_Capabilities::set_phys_pen_capabilities(&p);
         },
         [](P c) -> const void* { return c.get_phys_pen_capabilities().get(); }},
        {"raster",
         [](C& c) {
             KT_Raster_Capabilities p;
             c.KT_Std_Plotter_Capabilities::set_raster_capabilities(&p);
         },
         [](P c) -> const void* { return c.get_raster_capabilities().get(); }},
        {"linetype",
         [](C& c) {
             KT_Linetype_Capabilities p;
             c.KT_Std_Plotter_Capabilities::set_linetype_capabilities(&p);
         },
         [](P c) -> const void* { return c.get_linetype_capabilities().get(); }},
        {"res color mem",
         [](C& c) {
             c.KT_Std_Plotter_Capabilities::set_res_color_mem_capabilities(plotcfg_test::sample_res_color_mem().get());
         },
         [](P c) -> const void* { return c.get_res_color_mem_capabilities().get(); }},
        {"init term",
         [](C& c) {
             KT_InitTerm_Capabilities p;
             c.KT_Std_Plotter_Capabilities::set_init_term_capabilities(&p);
         },
         [](P c) -> const void* { return c.get_init_term_capabilities().get(); }},
        {"custom",
         [](C& c) {
             KT_Custom_Capabilities p;
             c.KT_Std_Plotter_Capabilities::set_custom_capabilities(&p);
         },
         [](P c) -> const void* { return c.get_custom_capabilities().get(); }},
    };
}

TEST(PlotterCapabilities, SettersKeepCopiesOfEachPart)
{
    Heap_Check heap;
    {
        // Each part starts out null and is held once its sample is set.
        KT_Std_Plotter_Capabilities caps;
        for (const Caps_Part& part : caps_parts()) {
            SCOPED_TRACE(part.name);
            EXPECT_EQ(part.held(caps), nullptr);
            part.set_sample(caps);  // the sample dies inside; the copy lives on
            EXPECT_NE(part.held(caps), nullptr);
        }
        KT_Media_Capabilities mine;
        const KT_Media_Source p0(u"P0", u"Roll Paper");
        mine.add_media_source(&p0);
        caps.set_media_capabilities(&mine);
        // The setter keeps a copy, not the address it was given.
        EXPECT_NE(caps.get_media_capabilities().get(), &mine);
        const KT_Media_Source p1(u"P1", u"Save Roll Paper");
        mine.add_media_source(&p1);
        // A source added to the argument after setting does not reach the copy.
        EXPECT_EQ(caps.get_media_capabilities()->find_media_source(u"P1"), nullptr);
        // Passing null takes away the part.
        caps.set_media_capabilities(nullptr);
        EXPECT_EQ(caps.get_media_capabilities(), nullptr) << "null removes the part";
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(PlotterCapabilities, ASetterThatCannotCopyThrowsAndKeepsTheOldPart)
{
    Heap_Check heap;
    {
        KT_Std_Plotter_Capabilities caps;
        caps.set_media_capabilities(plotcfg_test::sample_media().get());
        const KT_Media_Capabilities* before = caps.get_media_capabilities().get();
        const KT_Media_Capabilities empty;
        // The first allocation fails, which is the setter's copy of the argument; the setter must
        // throw message 100 at severity 2, naming itself as the location, and keep the old part.
        KT_Host_Allocator::fail_allocation(1);
        try {
            caps.KT_Std_Plotter_Capabilities::set_media_capabilities(&empty);
            ADD_FAILURE() << "no exception";
        } catch (KT_Exception& e) {
            // A caller adds its label and passes the same exception on.
            const int traced = e.get_trace_count();
            e.push_trace(u"caller");
            EXPECT_EQ(e.get_trace_count(), traced + 1);
            EXPECT_EQ(e.get_message_id(), 100);
            EXPECT_EQ(e.severity(), 2);
            EXPECT_EQ(text(e.get_location()), u"KT_Std_Plotter_Capabilities::set_media_capabilities");
        }
        // Disarmed before the part is read back.
        KT_Host_Allocator::fail_allocation(0);
        EXPECT_EQ(caps.get_media_capabilities().get(), before);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(PlotterCapabilities, CloneIsDeep)
{
    Heap_Check heap;
    {
        KT_Smart_Pointer<KT_Std_Plotter_Capabilities> caps = plotcfg_test::sample_capabilities();
        std::unique_ptr<KT_Plotter_Capabilities> copy(caps->clone());
        ASSERT_NE(copy, nullptr);
        for (const Caps_Part& part : caps_parts()) {
            SCOPED_TRACE(part.name);
            ASSERT_NE(part.held(*copy), nullptr);
            EXPECT_NE(part.held(*copy), part.held(*caps));
        }
        EXPECT_EQ(copy->get_io_capabilities()->get_io_setting(5), 4);
        // Changing setting 5 in the original leaves the copy's value of 4 untouched.
        caps->get_io_capabilities()->set_io_setting(5, 9);
        EXPECT_EQ(copy->get_io_capabilities()->get_io_setting(5), 4);
        EXPECT_EQ(copy->get_media_capabilities()->get_media_size_list().get_count(), 3u);
        // The nesting is copied too: the first ResColorMem entry of the copy is a separate object.
        EXPECT_NE(copy->get_res_color_mem_capabilities()->get_res_color_mem(0).get(),
                  caps->get_res_color_mem_capabilities()->get_res_color_mem(0).get());
        // The clone keeps the standard dynamic type.
        EXPECT_NE(dynamic_cast<KT_Std_Plotter_Capabilities*>(copy.get()), nullptr);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(PlotterCapabilities, CloneAnswersNullAtEveryFailingAllocation)
{
    Heap_Check heap;
    KT_Smart_Pointer<KT_Std_Plotter_Capabilities> caps = plotcfg_test::sample_capabilities();
    const long baseline = KT_Host_Allocator::live_allocations();
    bool succeeded = false;
    // Same scheme as the media clone, with room for up to 999 allocations: clone must not throw,
    // must give null exactly when the armed fault fired, and must give back everything it took
    // each time.
    for (unsigned long n = 1; !succeeded && n < 1000; ++n) {
        KT_Host_Allocator::fail_allocation(n);
        KT_Plotter_Capabilities* copy = nullptr;
        EXPECT_NO_THROW(copy = caps->clone());
        const bool fired = KT_Host_Allocator::pending_fault() == 0;
        KT_Host_Allocator::fail_allocation(0);
        EXPECT_EQ(copy == nullptr, fired) << "at allocation " << n;
        succeeded = copy != nullptr;
        delete copy;
        EXPECT_EQ(KT_Host_Allocator::live_allocations(), baseline) << "at allocation " << n;
    }
    EXPECT_TRUE(succeeded);
}

TEST(PlotterIOCapabilities, TheTwoIntegerOperation)
{
    KT_Plotter_IO_Capabilities io;
    struct Case {
        LONG setting;
        LONG value;
        bool taken;
    };
    // Settings 0 to 31 are taken, 32 and -1 are refused, and negative values are stored as given;
    // a refused setting reads back as 0, as does setting 6, which is never set.
    for (const Case& c :
         {Case{5, 4, true}, Case{0, -3, true}, Case{31, 7, true}, Case{32, 1, false}, Case{-1, 1, false}}) {
        EXPECT_EQ(io.set_io_setting(c.setting, c.value), c.taken) << c.setting;
        EXPECT_EQ(io.get_io_setting(c.setting), c.taken ? c.value : 0) << c.setting;
    }
    EXPECT_EQ(io.get_io_setting(6), 0);
}

// A configuration with all six parts: media A3 on P3, 2 copies, Mono at 360 dpi, one item.
KT_Smart_Pointer<KT_Std_Plotter_Configuration> sample_configuration(const KT_Plotter_Capabilities& caps)
{
    // The parts are locals, so the tests that use cfg after return rely on each configuration
    // setter keeping a copy.
    KT_Smart_Pointer<KT_Std_Plotter_Configuration> cfg(new KT_Std_Plotter_Configuration());
    KT_Media_Configuration media;
    // EXPECT rather than ASSERT, because a helper that returns a value cannot ASSERT; a failed
    // choice is recorded and the build goes on.
    EXPECT_TRUE(media.select_media_size(*caps.get_media_capabilities(), u"A3_Manual_(297_x_420_MM)"));
    media.set_number_of_copies(2);
    cfg->set_media_configuration(&media);
    KT_ResColorMem_Configuration rcm;
    EXPECT_TRUE(rcm.select(*caps.get_res_color_mem_capabilities(), 1, 0));
    cfg->set_res_color_mem_configuration(&rcm);
    KT_Plotter_IO_Configuration io;
    io.set_port_name(u"LPT1:");
    cfg->set_io_configuration(&io);
    KT_Pen_Configuration pens;
    cfg->set_phys_pen_configuration(&pens);
    KT_InitTerm_Configuration init_term;
    cfg->set_init_term_configuration(&init_term);
    KT_Custom_Configurations items;
    const KT_Std_Long_Custom_Data device(2);
    items.add_config_item(u"Device_ID", &device);
    cfg->set_custom_configuration(&items);
    return cfg;
}

TEST(PlotterConfiguration, CloneIsDeep)
{
    Heap_Check heap;
    {
        KT_Smart_Pointer<KT_Std_Plotter_Capabilities> caps = plotcfg_test::sample_capabilities();
        KT_Smart_Pointer<KT_Std_Plotter_Configuration> cfg = sample_configuration(*caps);
        std::unique_ptr<KT_Plotter_Configuration> copy(cfg->clone());
        ASSERT_NE(copy, nullptr);
        // Each of the six parts of the clone is a separate object.
        EXPECT_NE(copy->get_media_configuration().get(), cfg->get_media_configuration().get());
        EXPECT_NE(copy->get_io_configuration().get(), cfg->get_io_configuration().get());
        EXPECT_NE(copy->get_phys_pen_configuration().get(), cfg->get_phys_pen_configuration().get());
        EXPECT_NE(copy->get_res_color_mem_configuration().get(), cfg->get_res_color_mem_configuration().get());
        EXPECT_NE(copy->get_init_term_configuration().get(), cfg->get_init_term_configuration().get());
        EXPECT_NE(copy->get_custom_configuration().get(), cfg->get_custom_configuration().get());

        // After cloning, the original's copies and its Device_ID value are changed; the copy must
        // still show 2 and 2.
        cfg->get_media_configuration()->set_number_of_copies(9);
        const KT_Std_Long_Custom_Data narrow(0);
        cfg->get_custom_configuration()->find_config_item(u"Device_ID")->set_config_value(&narrow);
        EXPECT_EQ(copy->get_media_configuration()->get_number_of_copies(), 2);
        LONG device = -1;
        // get_value writes through the reference; starting at -1 shows that something was written.
        copy->get_custom_configuration()->find_config_item(u"Device_ID")->get_config_value()->get_value(device);
        EXPECT_EQ(device, 2);
        // The port name is copied too.
        EXPECT_EQ(text(copy->get_io_configuration()->get_port_name()), u"LPT1:");
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(PlotterConfiguration, DefaultTakesTheCapabilitiesDefaults)
{
    Heap_Check heap;
    {
        KT_Smart_Pointer<KT_Std_Plotter_Capabilities> caps = plotcfg_test::sample_capabilities();
        KT_Smart_Pointer<KT_Std_Plotter_Configuration> cfg = sample_configuration(*caps);
        // get_default takes no notice of cfg's own media choices and builds them from the
        // capabilities' defaults: the A4 size, its source P0, one copy, and bounds from its
        // description, where x_max is 210 - 6 = 204.
        std::unique_ptr<KT_Plotter_Configuration> defaults(cfg->get_default(caps.get()));
        ASSERT_NE(defaults, nullptr);
        KT_Smart_Pointer<KT_Media_Configuration> media = defaults->get_media_configuration();
        EXPECT_EQ(text(media->get_media_size_name()), u"A4_Roll_(210_x_297_MM)");
        EXPECT_EQ(text(media->get_media_source_name()), u"P0");
        EXPECT_EQ(media->get_number_of_copies(), 1);
        EXPECT_FLOAT_EQ(media->get_printable_bounds().x_max, 204.0f);
        KT_Smart_Pointer<KT_ResColorMem_Configuration> rcm = defaults->get_res_color_mem_configuration();
        // The default indices 0 and 1 select Color at 720 dpi.
        EXPECT_EQ(rcm->get_res_color_mem_index(), 0);
        EXPECT_EQ(rcm->get_resolution_index(), 1);
        EXPECT_FLOAT_EQ(rcm->get_rescolormem_settings()->get_resolution_xy().x, 720.0f);
        // The capabilities offer only RASTER_IE_File_Type as custom data, so Device_ID has to come
        // from cfg's own custom configuration.
        EXPECT_NE(defaults->get_custom_configuration()->find_config_item(u"Device_ID"), nullptr);
        // Without capabilities there is nothing to build from, and get_default gives null.
        EXPECT_EQ(cfg->get_default(nullptr), nullptr);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(PlotterConfiguration, ValidatedReplacesWhatIsNotOffered)
{
    Heap_Check heap;
    {
        KT_Smart_Pointer<KT_Std_Plotter_Capabilities> caps = plotcfg_test::sample_capabilities();
        const KT_Plotter_Validator validator;
        struct Case {
            const char* what;
            std::function<void(KT_Plotter_Configuration&)> spoil;
            const char16_t* size;
            const char16_t* source;
            LONG copies;
            int entry;
            int resolution;
        };
        // Each case spoils one part of the sample configuration. From the table: an unknown size
        // is replaced by the default A4 size with its source P0 while the 2 copies stay; a source
        // the size does not use goes back to P3; zero copies become 1; an entry of 7, or
        // resolution 1 for Mono, goes back to the defaults 0 and 1; a missing media part becomes
        // the whole default media part, with one copy.
        const Case cases[] = {
            {"nothing wrong", [](KT_Plotter_Configuration&) {}, u"A3_Manual_(297_x_420_MM)", u"P3", 2, 1, 0},
            {"unknown size",
             [](KT_Plotter_Configuration& c) { c.get_media_configuration()->set_media_size_name(u"B0"); },
             u"A4_Roll_(210_x_297_MM)", u"P0", 2, 1, 0},
            {"wrong source",
             [](KT_Plotter_Configuration& c) { c.get_media_configuration()->set_media_source_name(u"P0"); },
             u"A3_Manual_(297_x_420_MM)", u"P3", 2, 1, 0},
            {"no copies", [](KT_Plotter_Configuration& c) { c.get_media_configuration()->set_number_of_copies(0); },
             u"A3_Manual_(297_x_420_MM)", u"P3", 1, 1, 0},
            {"entry out of range",
             [](KT_Plotter_Configuration& c) { c.get_res_color_mem_configuration()->set_indices(7, 0); },
             u"A3_Manual_(297_x_420_MM)", u"P3", 2, 0, 1},
            {"resolution out of range",
             [](KT_Plotter_Configuration& c) { c.get_res_color_mem_configuration()->set_indices(1, 1); },
             u"A3_Manual_(297_x_420_MM)", u"P3", 2, 0, 1},
            {"no media part", [](KT_Plotter_Configuration& c) { c.set_media_configuration(nullptr); },
             u"A4_Roll_(210_x_297_MM)", u"P0", 1, 1, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            KT_Smart_Pointer<KT_Std_Plotter_Configuration> cfg = sample_configuration(*caps);
            c.spoil(*cfg);
            // Only the untouched configuration is valid as it stands.
            EXPECT_EQ(validator.is_valid(cfg.get(), caps.get()), std::string(c.what) == "nothing wrong");
            // get_validated must always give a configuration that passes the validator, whatever
            // was spoiled.
            std::unique_ptr<KT_Plotter_Configuration> valid(cfg->get_validated(caps.get()));
            ASSERT_NE(valid, nullptr);
            EXPECT_TRUE(validator.is_valid(valid.get(), caps.get()));
            KT_Smart_Pointer<KT_Media_Configuration> media = valid->get_media_configuration();
            EXPECT_EQ(text(media->get_media_size_name()), c.size);
            EXPECT_EQ(text(media->get_media_source_name()), c.source);
            EXPECT_EQ(media->get_number_of_copies(), c.copies);
            KT_Smart_Pointer<KT_ResColorMem_Configuration> rcm = valid->get_res_color_mem_configuration();
            EXPECT_EQ(rcm->get_res_color_mem_index(), c.entry);
            EXPECT_EQ(rcm->get_resolution_index(), c.resolution);
            ASSERT_NE(rcm->get_rescolormem_settings().get(), nullptr);
            // The settings follow the chosen entry: depth 2 for Mono and 256 for Color.
            EXPECT_EQ(rcm->get_rescolormem_settings()->get_color_depth(), c.entry == 1 ? 2 : 256);
        }
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(PlotterConfiguration, ValidatedAndDefaultAnswerNullAtEveryFailingAllocation)
{
    Heap_Check heap;
    KT_Smart_Pointer<KT_Std_Plotter_Capabilities> caps = plotcfg_test::sample_capabilities();
    KT_Smart_Pointer<KT_Std_Plotter_Configuration> cfg = sample_configuration(*caps);
    cfg->get_media_configuration()->set_media_size_name(u"B0");  // so that validation replaces it
    const long baseline = KT_Host_Allocator::live_allocations();
    using Make = KT_Plotter_Configuration* (KT_Plotter_Configuration::*)(const KT_Plotter_Capabilities*) const;
    // Both methods share the signature of Make and go through the same fault loop; because of the
    // B0 size, get_validated has to build a replacement media part and cannot simply copy.
    for (Make make : {Make(&KT_Plotter_Configuration::get_validated), Make(&KT_Plotter_Configuration::get_default)}) {
        bool succeeded = false;
        for (unsigned long n = 1; !succeeded && n < 1000; ++n) {
            KT_Host_Allocator::fail_allocation(n);
            KT_Plotter_Configuration* made = nullptr;
            // Calls the chosen member function on the configuration.
            EXPECT_NO_THROW(made = (cfg.get()->*make)(caps.get()));
            const bool fired = KT_Host_Allocator::pending_fault() == 0;
            KT_Host_Allocator::fail_allocation(0);
            EXPECT_EQ(made == nullptr, fired) << "at allocation " << n;
            succeeded = made != nullptr;
            if (made) {
                // Whatever survives a failed allocation must still be a valid configuration.
                EXPECT_TRUE(KT_Plotter_Validator().is_valid(made, caps.get()));
            }
            delete made;
            EXPECT_EQ(KT_Host_Allocator::live_allocations(), baseline) << "at allocation " << n;
        }
        EXPECT_TRUE(succeeded);
    }
}

// --- definition --------------------------------------------------------------------------------

struct Counted_Meta : KT_Meta_Capabilities {
    // Counts destructor runs; the test resets it before use.
    static inline int destroyed = 0;
    ~Counted_Meta() override { ++destroyed; }
};

TEST(PlotterDefinition, SettersTakeOwnershipAndTheShoeboxIsCopied)
{
    Heap_Check heap;
    Counted_Meta::destroyed = 0;
    {
        // The handler is shared: the definition hands back the same pointer it was given.
        KT_Smart_Pointer<KT_Error_Handler> handler(new KT_Error_Handler());
        KT_Std_Plotter_Definition definition(handler);
        EXPECT_EQ(definition.get_error_handler().get(), handler.get());
        EXPECT_EQ(definition.get_meta_capabilities(), nullptr);
        EXPECT_EQ(definition.get_plotter_capabilities(), nullptr);
        EXPECT_EQ(definition.get_plotter_configuration(), nullptr);
        EXPECT_EQ(definition.get_shoebox(), nullptr);

        auto* first = new Counted_Meta();
        // The meta, capabilities and configuration setters take ownership of what they are given.
        definition.set_meta_capabilities(first);
        EXPECT_EQ(definition.get_meta_capabilities().get(), first);
        // Replacing the meta capabilities frees the old object at once; the second is freed with
        // the definition, so the count is 2 at the end.
        definition.set_meta_capabilities(new Counted_Meta());
        EXPECT_EQ(Counted_Meta::destroyed, 1) << "the replaced object is freed";

        definition.set_plotter_capabilities(new KT_Std_Plotter_Capabilities());
        definition.set_plotter_configuration(new KT_Std_Plotter_Configuration());

        KT_Plancor_Shoebox plancor;
        plancor.set_directory(u"c:\\");
        plancor.set_plot_file_name(u"C:\\plots\\page1.prn");
        KT_Shoebox shoebox;
        shoebox.set_plancor_shoebox(&plancor);
        // The shoebox, given by address, is copied, so later changes to the local plancor and
        // shoebox do not reach the definition.
        definition.set_shoebox(&shoebox);
        EXPECT_NE(definition.get_shoebox().get(), &shoebox);
        plancor.set_plot_file_name(u"other");
        // The local shoebox takes the renamed plancor, yet the definition's copy keeps the first
        // file name.
        shoebox.set_plancor_shoebox(&plancor);
        EXPECT_EQ(text(definition.get_shoebox()->get_plancor_shoebox()->get_plot_file_name()), u"C:\\plots\\page1.prn");
        EXPECT_EQ(text(definition.get_shoebox()->get_plancor_shoebox()->get_directory()), u"c:\\");
    }
    EXPECT_EQ(Counted_Meta::destroyed, 2);
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(PlotterDefinition, StandardAnswers)
{
    Heap_Check heap;
    {
        KT_Std_Plotter_Definition definition;
        // The standard definition offers none of the optional interfaces: each answers false or
        // null.
        EXPECT_FALSE(definition.Custom_Config_UI_Available());
        EXPECT_FALSE(definition.CustomConfigure(nullptr));
        EXPECT_FALSE(definition.DevmodeConfigure(nullptr));
        EXPECT_FALSE(definition.Longplot_UI_Available());
        EXPECT_FALSE(definition.LongplotUI(nullptr));
        KT_String file(u"keep");
        KT_String topic;
        // A false answer leaves the file text as it was.
        EXPECT_FALSE(definition.get_driver_hints_helpfile(file, topic));
        EXPECT_EQ(text(file.get_text()), u"keep");
        KT_Smart_Pointer<KT_Palette> palette(new KT_Palette());
        palette->set_entry(0, 0x00FF0000u);
        const LONG stamp = palette->get_change_stamp();
        // A false answer leaves the change stamp of the palette as it was, so the palette was not
        // written.
        EXPECT_FALSE(definition.get_true_device_colors(palette));
        EXPECT_EQ(palette->get_change_stamp(), stamp);
        EXPECT_EQ(definition.get_bidi_capabilities(), nullptr);
        EXPECT_EQ(definition.get_bidi_configuration(), nullptr);
        // A validator and a class factory are always there, and the factory can make a shoebox.
        EXPECT_NE(definition.get_plotter_validator(), nullptr);
        KT_Smart_Pointer<KT_Plotter_Class_Factory> factory = definition.get_class_factory();
        ASSERT_NE(factory.get(), nullptr);
        std::unique_ptr<KT_Shoebox> shoebox(factory->KD_Create_Shoebox());
        EXPECT_NE(shoebox, nullptr);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(PlotterDefinition, SetShoeboxThatCannotCopyThrowsKTError100)
{
    Heap_Check heap;
    {
        KT_Std_Plotter_Definition definition;
        const KT_Shoebox shoebox;
        // The first allocation is the copy of the shoebox; failing it must throw message 100 with
        // detail "shoebox" and leave the definition without one.
        KT_Host_Allocator::fail_allocation(1);
        try {
            definition.set_shoebox(&shoebox);
            ADD_FAILURE() << "no exception";
        } catch (const KT_Error& e) {
            EXPECT_EQ(e.get_message_id(), 100);
            EXPECT_EQ(text(e.get_detail()), u"shoebox");
        }
        KT_Host_Allocator::fail_allocation(0);
        EXPECT_EQ(definition.get_shoebox(), nullptr);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

// --- meta capabilities, model and family -----------------------------------------------------

TEST(MetaCapabilities, KeepCopiesAndCloneDeeply)
{
    // Meta capabilities and their family and model parts keep copies of what they are given and
    // clone deeply.
    Heap_Check heap;
    {
        KT_Family family;
        family.set_family_id(0);
        family.set_name(u"ZANTO");
        family.set_info(u"ZANTO large-format ink-jet printers");
        KT_Model model;
        for (int i = 0; i < KT_Model::comment_count; ++i)
            model.set_comment(i, u"");
        // The test expects comment 6 to stay empty after this call.
        model.set_comment(6, u"ignored");
        model.set_os_version(u"2,10,0");
        model.set_languages(u"4B00409");
        model.set_model_kind(1);
        model.set_model_options(0);
        // Adds the pairs (5, 3), (5, 4), (5, 7), (5, 8) and (5, 4) again; the repeat is kept once,
        // leaving four entries with 8 at index 3.
        for (LONG feature : {3, 4, 7, 8, 4})
            model.add_feature(5, feature);
        model.set_name(u"ZANTO MR36x58x");

        KT_Meta_Capabilities meta;
        meta.set_driver_version(u"1.00");
        meta.set_meta_flags(0);
        meta.set_driver_path(u"/opt/kavel/lib/kdx/zanto_mr36x58x_en15_32_12.kdx");
        meta.set_maker_text(u" - by ZANTO");
        meta.set_family(&family);
        meta.set_model(&model);
        // The family was copied when it was set, so this rename does not reach meta.
        family.set_name(u"changed");
        EXPECT_EQ(text(meta.get_family()->get_name()), u"ZANTO");

        std::unique_ptr<KT_Meta_Capabilities> copy(meta.clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->get_model().get(), meta.get_model().get());
        meta.get_model()->set_name(u"other");
        KT_Smart_Pointer<KT_Model> copied = copy->get_model();
        EXPECT_EQ(text(copied->get_name()), u"ZANTO MR36x58x");
        EXPECT_EQ(text(copied->get_languages()), u"4B00409");
        EXPECT_EQ(text(copied->get_comment(6)), u"");
        ASSERT_EQ(copied->get_features().size(), 4u) << "a repeated pair is kept once";
        EXPECT_EQ(copied->get_features()[3].feature, 8);
        EXPECT_TRUE(copied->has_feature(5, 7));
        // Group 4 was never added.
        EXPECT_FALSE(copied->has_feature(4, 5));
        EXPECT_EQ(text(copy->get_maker_text()), u" - by ZANTO");
        EXPECT_EQ(text(copy->get_family()->get_info()), u"ZANTO large-format ink-jet printers");
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(MetaCapabilities, TextSetterThatCannotCopyThrowsAndKeepsTheOldText)
{
    Heap_Check heap;
    {
        KT_Meta_Capabilities meta;
        meta.set_driver_path(u"/a.kdx");
        KT_Host_Allocator::fail_allocation(1);
        // The new text cannot be copied, so the setter throws KT_Error and keeps the old path.
        EXPECT_THROW(meta.set_driver_path(u"/b.kdx"), KT_Error);
        KT_Host_Allocator::fail_allocation(0);
        EXPECT_EQ(text(meta.get_driver_path()), u"/a.kdx");
    }
    EXPECT_EQ(heap.leaked(), 0);
}

// --- shoeboxes ----------------------------------------------------------------------------------

TEST(Shoebox, CopiesBorrowTheSamePlotStatus)
{
    Heap_Check heap;
    {
        // The plancor shoebox borrows the plot status pointer; the test only compares this address
        // and never reads an object through it.
        auto* status = reinterpret_cast<KT_Plot_Status*>(static_cast<std::uintptr_t>(0x1000));
        KT_Plancor_Shoebox plancor;
        plancor.set_plot_status(status);
        KT_Shoebox shoebox;
        shoebox.set_plancor_shoebox(&plancor);
        std::unique_ptr<KT_Shoebox> copy(shoebox.clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->get_plancor_shoebox().get(), shoebox.get_plancor_shoebox().get());
        // The clone copies the plancor shoebox object but hands on the same status pointer.
        EXPECT_EQ(copy->get_plancor_shoebox()->get_plot_status(), status);
        // A file name that was never set reads back as empty.
        EXPECT_EQ(text(copy->get_plancor_shoebox()->get_plot_file_name()), u"");
    }
    EXPECT_EQ(heap.leaked(), 0);
}

// --- error handler -------------------------------------------------------------------------------

struct Collecting_Handler : KT_Error_Handler {
    // Collects the text of each report in call order.
    std::vector<std::string> shown;

protected:
    // Overrides report to keep the text instead of showing it; it is called once for each record.
    void report(const Record& record) noexcept override { shown.push_back(record.text); }
};

TEST(ErrorHandler, RecordsAndReportsInOrder)
{
    Collecting_Handler handler;
    EXPECT_EQ(handler.get_worst_severity(), 0);
    handler.handle_message(KT_Error_Handler::severity_warning, u"paper low");
    const KT_Severe_Error severe(nullptr, 102, u"RASTER_Driver::establish_configuration", u"raster", u"rev");
    // handle_exception records the exception's severity, message id, location and detail.
    handler.handle_exception(severe);
    const KT_Error error(nullptr, 100, u"rasterpldef", u"m_cf", u"rev");
    handler.handle_exception(error);

    ASSERT_EQ(handler.get_record_count(), 3);
    EXPECT_EQ(handler.get_record(0)->text, "paper low");
    EXPECT_EQ(handler.get_record(1)->severity, 4);
    EXPECT_EQ(handler.get_record(1)->message_id, 102);
    EXPECT_EQ(handler.get_record(1)->location, u"RASTER_Driver::establish_configuration");
    EXPECT_EQ(handler.get_record(2)->detail, u"m_cf");
    // An index at or past the record count gives null.
    EXPECT_EQ(handler.get_record(3), nullptr);
    // The worst severity is the highest one recorded, here the severe error's 4.
    EXPECT_EQ(handler.get_worst_severity(), 4);
    ASSERT_EQ(handler.shown.size(), 3u);
    // The text reported for an exception is its what() text.
    EXPECT_EQ(handler.shown[2], std::string(error.what()));

    // Clearing sets both the record count and the worst severity back to 0.
    handler.clear_records();
    EXPECT_EQ(handler.get_record_count(), 0);
    EXPECT_EQ(handler.get_worst_severity(), 0);
}

}  // namespace
