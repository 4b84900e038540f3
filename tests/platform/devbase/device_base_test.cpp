// The device base: renderer options, the device option table, plotter options, the standard
// answers of KT_Device_Data and KT_Plotter_Device_Data, the host's "_all" bookkeeping, the
// ownership rules of the error handler and the definition, and the slot order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "kavel/device_data.h"
#include "kavel/object.h"
#include "kavel/spmem_pool.h"
#include "plotcfg/document_info.h"
#include "plotcfg/plotter_definition.h"
#include "plotcfg/plotter_device_data.h"

namespace {

// ---- renderer options -------------------------------------------------------------------

TEST(DevbaseRendererOptions, NewSetHasTheDefaultsAndNothingSet)
{
    // A default-built set answers every default value while no field is marked as set.
    const KT_Renderer_Options options;
    EXPECT_EQ(options.buffer_depth(), 32);
    EXPECT_EQ(options.pixel_aspect(), 1.0);
    EXPECT_EQ(options.window_origin(), KT_Int_XY(0, 0));
    EXPECT_EQ(options.window_size(), KT_Int_XY(0, 0));
    EXPECT_EQ(options.color_system(), KT_Renderer_Options::color_system_rgb32);
    EXPECT_EQ(options.pattern_scale(), 1.0f);
    EXPECT_EQ(options.palette().get_size(), 0);
    EXPECT_EQ(options.bitonal_format(), (KT_Bitonal_Format{1, 1}));
    EXPECT_EQ(options.get_set_fields(), 0u);
}

// Each case builds fresh options and sets one field, so the mark word must equal exactly that
// field's bit. The palette argument is used only by the palette case.
TEST(DevbaseRendererOptions, EachSetterMarksOnlyItsOwnField)
{
    KT_Palette palette;
    ASSERT_TRUE(palette.set_entry(0, 0xFF102030u));
    struct Case {
        const char* name;
        void (*set)(KT_Renderer_Options&, const KT_Palette&);
        std::uint32_t field;
    };
    const Case cases[] = {
        {"buffer depth", [](KT_Renderer_Options& o, const KT_Palette&) { o.set_buffer_depth(8); },
         KT_Renderer_Options::field_buffer_depth},
        {"pixel aspect", [](KT_Renderer_Options& o, const KT_Palette&) { o.set_pixel_aspect(2.0); },
         KT_Renderer_Options::field_pixel_aspect},
        {"window origin",
         [](KT_Renderer_Options& o, const KT_Palette&) {
             o.set_window_origin({3, 4});
         },
         KT_Renderer_Options::field_window_origin},
        {"window size",
         [](KT_Renderer_Options& o, const KT_Palette&) {
             o.set_window_size({32767, 32767});
         },
         KT_Renderer_Options::field_window_size},
        {"colour system", [](KT_Renderer_Options& o, const KT_Palette&) { o.set_color_system(0); },
         KT_Renderer_Options::field_color_system},
        {"pattern scale", [](KT_Renderer_Options& o, const KT_Palette&) { o.set_pattern_scale(180.0f); },
         KT_Renderer_Options::field_pattern_scale},
        {"palette", [](KT_Renderer_Options& o, const KT_Palette& p) { o.set_palette(p); },
         KT_Renderer_Options::field_palette},
        {"bitonal format", [](KT_Renderer_Options& o, const KT_Palette&) { o.set_bitonal_format(3); },
         KT_Renderer_Options::field_bitonal_format},
    };
    for (const Case& c : cases) {
        KT_Renderer_Options options;
        c.set(options, palette);
        EXPECT_EQ(options.get_set_fields(), c.field) << c.name;
        EXPECT_TRUE(options.is_set(c.field)) << c.name;
    }
}

TEST(DevbaseRendererOptions, SettersStoreTheirValues)
{
    KT_Renderer_Options options;
    options.set_buffer_depth(8);
    options.set_pixel_aspect(1.5);
    options.set_window_origin({-2, 7});
    options.set_window_size({2985, 4209});
    options.set_color_system(2);
    options.set_pattern_scale(180.0f);
    options.set_bitonal_format(3);
    EXPECT_EQ(options.buffer_depth(), 8);
    EXPECT_EQ(options.pixel_aspect(), 1.5);
    EXPECT_EQ(options.window_origin(), KT_Int_XY(-2, 7));
    EXPECT_EQ(options.window_size(), KT_Int_XY(2985, 4209));
    EXPECT_EQ(options.color_system(), 2);
    EXPECT_EQ(options.pattern_scale(), 180.0f);
    EXPECT_EQ(options.bitonal_format().format, 3);
    EXPECT_EQ(options.bitonal_format().bits_per_pixel, 1);

    // clear drops the marks and also puts the values back to their defaults.
    options.clear();
    EXPECT_EQ(options.get_set_fields(), 0u);
    EXPECT_EQ(options.buffer_depth(), 32);
    EXPECT_EQ(options.window_size(), KT_Int_XY(0, 0));
}

// merge_under copies from the initial set only the fields not marked in the current set. The
// current set's own marks stay as they were.
TEST(DevbaseRendererOptions, MergeUnderFillsOnlyTheFieldsNotSet)
{
    KT_Palette palette;
    ASSERT_TRUE(palette.set_entry(5, 0xFF0000FFu));
    KT_Renderer_Options initial;
    initial.set_buffer_depth(8);
    initial.set_pixel_aspect(1.0);
    initial.set_window_size({32767, 32767});
    initial.set_palette(palette);
    initial.set_color_system(0);

    KT_Renderer_Options current;
    current.set_color_system(2);
    current.set_window_size({2985, 4209});
    current.set_pattern_scale(180.0f);
    current.merge_under(initial);

    EXPECT_EQ(current.color_system(), 2);                         // set here: kept
    EXPECT_EQ(current.window_size(), KT_Int_XY(2985, 4209));      // set here: kept
    EXPECT_EQ(current.pattern_scale(), 180.0f);                   // set here: kept
    EXPECT_EQ(current.buffer_depth(), 8);                         // from the initial set
    // The palette arrives by sharing the same data pointer, not as a copy of the entries.
    EXPECT_EQ(current.palette().get_data(), palette.get_data());  // shared, not copied
    EXPECT_EQ(current.palette().get_entry(5), 0xFF0000FFu);
    // Marks stay those of the current set.
    EXPECT_FALSE(current.is_set(KT_Renderer_Options::field_buffer_depth));
    EXPECT_TRUE(current.is_set(KT_Renderer_Options::field_window_size));

    // Every field is either marked or comes from itself, so nothing changes.
    current.merge_under(current);  // merging with itself changes nothing
    EXPECT_EQ(current.color_system(), 2);
}

// set_palette shares the device palette's data. A later write to the device palette gives it its
// own copy, so the options keep the old entry.
TEST(DevbaseRendererOptions, KeptPaletteIsNotChangedByLaterWritesOfTheDevicePalette)
{
    KT_Palette device_palette;
    ASSERT_TRUE(device_palette.set_entry(0, 0xFF404080u));
    KT_Renderer_Options options;
    options.set_palette(device_palette);
    ASSERT_EQ(options.palette().get_data(), device_palette.get_data());

    ASSERT_TRUE(device_palette.set_entry(0, 0xFFFFFFFFu));  // shared: copy on write
    EXPECT_EQ(options.palette().get_entry(0), 0xFF404080u);
    EXPECT_EQ(device_palette.get_entry(0), 0xFFFFFFFFu);
}

// ---- option tables ----------------------------------------------------------------------

TEST(DevbaseOptionTable, RowsAreAddedOnceAndReadBackByExactName)
{
    // An empty table has no rows, and any index out of range answers null.
    KT_Option_Table table;
    EXPECT_EQ(table.get_count(), 0);
    EXPECT_EQ(table.get_entry(0), nullptr);

    EXPECT_TRUE(table.add_option(u"Hardware_Fill", 1));
    EXPECT_TRUE(table.add_option(u"Max_Band_Rows", 2));
    // A duplicate name is refused and the first row's value stays. Empty and null names are
    // refused too.
    EXPECT_FALSE(table.add_option(u"Hardware_Fill", 7));  // duplicate: the first stays
    EXPECT_FALSE(table.add_option(u"", 1));
    EXPECT_FALSE(table.add_option(nullptr, 1));
    ASSERT_EQ(table.get_count(), 2);
    EXPECT_EQ(table.get_entry(0)->name, u"Hardware_Fill");
    EXPECT_EQ(table.get_entry(1)->name, u"Max_Band_Rows");
    EXPECT_EQ(table.get_entry(2), nullptr);
    EXPECT_EQ(table.get_entry(-1), nullptr);

    // Lookup is exact and case-sensitive. An unknown or null name answers the caller's fallback,
    // the second argument.
    EXPECT_EQ(table.get_option(u"Hardware_Fill", -1), 1);
    EXPECT_EQ(table.get_option(u"hardware_fill", -1), -1);  // case counts
    EXPECT_EQ(table.get_option(nullptr, -9), -9);

    // set_option changes only the current value of a known row; the default stays 2 until
    // reset_to_defaults brings it back.
    EXPECT_TRUE(table.set_option(u"Max_Band_Rows", 64));
    EXPECT_FALSE(table.set_option(u"Unknown", 3));
    EXPECT_EQ(table.get_option(u"Max_Band_Rows", 0), 64);
    EXPECT_EQ(table.get_entry(1)->default_value, 2);

    table.reset_to_defaults();
    EXPECT_EQ(table.get_option(u"Max_Band_Rows", 0), 2);
}

TEST(DevbasePlotterOptions, FatDotsAreSquaresUntilSwitchedOff)
{
    KT_Plotter_Options options;
    EXPECT_TRUE(options.fat_dots_as_squares());
    options.set_fat_dots_as_squares(false);
    EXPECT_FALSE(options.fat_dots_as_squares());
}

// ---- the device bases -------------------------------------------------------------------

// A device that counts what the host's operations call.
class Counting_Device : public KT_Plotter_Device_Data {
public:
    // Always puts 100 x 200 into the current options, then answers establish_answer, so
    // establish_all's merge and failure paths can be watched.
    std::int32_t establish_configuration() override
    {
        ++establish_calls;
        m_current_renderer_options.set_window_size({100, 200});
        return establish_answer;
    }
    // Records the document and can throw, to test what begin_picture_all keeps when the device
    // fails.
    void begin_picture(KT_Document_Info* document) override
    {
        last_document = document;
        ++begin_calls;
        if (throw_in_begin)
            throw std::runtime_error("begin");
    }
    void end_picture() override
    {
        ++end_calls;
        if (throw_in_end)
            throw std::runtime_error("end");
    }
    void update(std::int32_t reason) override { last_update = reason; }

    // Access for the tests.
    using KT_Device_Data::m_initial_renderer_options;

    // Counters and switches that the tests set and read directly.
    int establish_calls = 0;
    std::int32_t establish_answer = 0;
    int begin_calls = 0;
    int end_calls = 0;
    bool throw_in_begin = false;
    bool throw_in_end = false;
    std::int32_t last_update = -1;
    KT_Document_Info* last_document = nullptr;
};

TEST(DevbaseDeviceData, StandardAnswersOfAFreshDevice)
{
    KT_Plotter_Device_Data* device = new KT_Plotter_Device_Data();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->query_reserved(), 0);
    // A fresh device answers its initial options as its renderer options, and its own empty option
    // table as the device options.
    EXPECT_EQ(device->get_renderer_options(), device->get_initial_renderer_options());
    EXPECT_EQ(device->get_renderer_options(), &device->get_initial_options());
    EXPECT_EQ(device->get_device_options(), &device->get_option_table());
    EXPECT_EQ(device->get_device_options()->get_count(), 0);
    EXPECT_EQ(device->establish_configuration(), 0);
    EXPECT_EQ(device->get_definition(), nullptr);
    EXPECT_FALSE(device->get_error_handler());
    EXPECT_TRUE(device->get_plotter_options().fat_dots_as_squares());
    EXPECT_FALSE(device->is_preplot_pass());
    EXPECT_FALSE(device->can_alpha_blend());
    EXPECT_EQ(device->truetype_text_info(), 0);
    EXPECT_TRUE(device->get_tessellate_text_to_triangles());
    EXPECT_FALSE(device->get_plot_transparency());
    EXPECT_TRUE(device->get_standard_actions());
    EXPECT_EQ(device->get_count(), 0);  // interlocked count of the renderer data
    delete device;
}

TEST(DevbaseDeviceData, BoundsAndTransparencyAreKept)
{
    KT_Plotter_Device_Data device;
    const KT_Float_Rect bounds{{1.0f, 2.0f}, {300.5f, 400.25f}};
    const KT_Float_Rect viewport{{0.0f, 0.0f}, {10.0f, 20.0f}};
    device.set_true_bounds(bounds);
    device.set_current_viewport_bounds(viewport);
    device.set_plot_transparency(true);
    EXPECT_EQ(device.get_true_bounds(), bounds);
    EXPECT_EQ(device.get_current_viewport_bounds(), viewport);
    EXPECT_TRUE(device.get_plot_transparency());
}

// With answer 0, establish_all calls the device once and then fills the unset current fields from
// the initial set. The device's 100 x 200 stays, and the initial depth 8 fills the gap. A nonzero
// answer such as 5 is passed back unmerged, so the depth stays at the default 32.
TEST(DevbaseDeviceData, EstablishAllSettlesTheCurrentOptionsOnlyAfterSuccess)
{
    Counting_Device device;
    device.m_initial_renderer_options.set_buffer_depth(8);
    device.m_initial_renderer_options.set_window_size({32767, 32767});

    EXPECT_EQ(device.establish_all(), 0);
    EXPECT_EQ(device.establish_calls, 1);
    const KT_Renderer_Options& current = device.get_current_renderer_options();
    EXPECT_EQ(current.window_size(), KT_Int_XY(100, 200));  // the device's own value wins
    EXPECT_EQ(current.buffer_depth(), 8);                   // gap filled from the initial set

    Counting_Device failing;
    failing.establish_answer = 5;
    failing.m_initial_renderer_options.set_buffer_depth(8);
    EXPECT_EQ(failing.establish_all(), 5);
    EXPECT_EQ(failing.get_current_renderer_options().buffer_depth(), 32);  // not settled
}

// Each begin_picture_all counts a picture, even one whose begin throws; after a throw, no picture
// is left open. end_picture_all closes the picture even when end throws.
TEST(DevbaseDeviceData, PictureBookkeepingOfTheAllOperations)
{
    Counting_Device device;
    KT_Document_Info info(u"C:\\dwg\\Plan-A.dwg");
    KT_Document_Info* const document = &info;
    device.begin_picture_all(document);
    EXPECT_TRUE(device.is_picture_open());
    EXPECT_EQ(device.get_picture_count(), 1);
    EXPECT_EQ(device.last_document, document);
    device.end_picture_all();
    EXPECT_FALSE(device.is_picture_open());
    EXPECT_EQ(device.end_calls, 1);

    device.throw_in_begin = true;
    EXPECT_THROW(device.begin_picture_all(nullptr), std::runtime_error);
    EXPECT_FALSE(device.is_picture_open());
    EXPECT_EQ(device.get_picture_count(), 2);

    device.throw_in_begin = false;
    device.throw_in_end = true;
    device.begin_picture_all(nullptr);
    EXPECT_THROW(device.end_picture_all(), std::runtime_error);
    EXPECT_FALSE(device.is_picture_open());

    // update_all keeps the reason and passes the same value to the device's update.
    device.update_all(42);
    EXPECT_EQ(device.get_last_update_reason(), 42);
    EXPECT_EQ(device.last_update, 42);
}

// The band is the whole window. It is the initial set's size (32767 x 32767) while the current set
// has none, and then the current size (2985 x 4209). Only band 0 exists, starting at 0,0; other
// indices answer false and leave the rectangle untouched.
TEST(DevbaseDeviceData, OneBandCoversTheWholeWindow)
{
    Counting_Device device;
    device.m_initial_renderer_options.set_window_size({32767, 32767});
    KT_Int_XY band{1, 1};
    EXPECT_FALSE(device.get_banding_requirements(band));
    EXPECT_EQ(band, KT_Int_XY(32767, 32767));  // the starting window until the device sets one

    device.get_current_renderer_options().set_window_size({2985, 4209});
    EXPECT_FALSE(device.get_banding_requirements(band));
    EXPECT_EQ(band, KT_Int_XY(2985, 4209));

    KT_Int_Rect rectangle{{9, 9}, {9, 9}};
    EXPECT_TRUE(device.get_banding_rectangle(0, rectangle));
    EXPECT_EQ(rectangle, (KT_Int_Rect{{0, 0}, {2985, 4209}}));
    const KT_Int_Rect before = rectangle;
    EXPECT_FALSE(device.get_banding_rectangle(1, rectangle));
    EXPECT_FALSE(device.get_banding_rectangle(-1, rectangle));
    EXPECT_EQ(rectangle, before);
}

// An error handler that tells when it is destroyed.
class Probe_Handler : public KT_Error_Handler {
public:
    // Sets the caller's flag when destroyed; the flag must outlive the handler.
    explicit Probe_Handler(bool* destroyed) : m_destroyed(destroyed) {}
    ~Probe_Handler() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

// set_error_handler takes a share: the count is 2 while the local pointer lives, and the device
// alone keeps the handler alive afterwards. Replacing it releases the old one, destroying it as
// the last share. Deleting the device releases the second.
TEST(DevbasePlotterDevice, SetErrorHandlerReplacesAndReleasesTheOldOne)
{
    bool first_gone = false;
    bool second_gone = false;
    auto* device = new KT_Plotter_Device_Data();
    ASSERT_NE(device, nullptr);
    {
        KT_Smart_Pointer<KT_Error_Handler> first(new Probe_Handler(&first_gone));
        device->set_error_handler(first);
        EXPECT_EQ(SPMP()->reference_count(first.get()), 2);
    }
    EXPECT_FALSE(first_gone);  // the device holds it
    device->set_error_handler(KT_Smart_Pointer<KT_Error_Handler>(new Probe_Handler(&second_gone)));
    EXPECT_TRUE(first_gone);
    EXPECT_FALSE(second_gone);
    delete device;  // the base destructor releases the handler
    EXPECT_TRUE(second_gone);
}

// Each call builds a distinct new definition carrying the device's handler and no configuration,
// which the caller deletes. The device's own definition stays null. While the allocator is set to
// fail, the call answers null.
TEST(DevbasePlotterDevice, GetPlotterDefinitionAnswersANewDefinitionTheCallerOwns)
{
    KT_Plotter_Device_Data device;
    KT_Smart_Pointer<KT_Error_Handler> handler(new KT_Error_Handler());
    device.set_error_handler(handler);

    KT_Plotter_Definition* first = device.get_plotter_definition();
    KT_Plotter_Definition* second = device.get_plotter_definition();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->get_error_handler().get(), handler.get());
    EXPECT_FALSE(first->get_plotter_configuration());
    delete first;
    delete second;
    EXPECT_EQ(device.get_error_handler().get(), handler.get());
    EXPECT_EQ(device.get_definition(), nullptr);

    KT_Host_Allocator::fail_allocation(1);
    EXPECT_EQ(device.get_plotter_definition(), nullptr);
    KT_Host_Allocator::fail_allocation(0);
}

// A definition that tells when it is destroyed.
class Probe_Definition : public KT_Std_Plotter_Definition {
public:
    // Sets the caller's flag when destroyed, to show whether anyone deletes the definition.
    explicit Probe_Definition(bool* destroyed) : m_destroyed(destroyed) {}
    ~Probe_Definition() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

// The device only stores the pointer. Clearing it, setting it again and destroying the device must
// all leave the stack-held definition alive.
TEST(DevbasePlotterDevice, TheBaseNeverDeletesTheDefinition)
{
    bool destroyed = false;
    Probe_Definition definition(&destroyed);
    {
        KT_Plotter_Device_Data device;
        device.set_plotter_definition(&definition);
        EXPECT_EQ(device.get_definition(), &definition);
        device.set_plotter_definition(nullptr);
        device.set_plotter_definition(&definition);
    }
    EXPECT_FALSE(destroyed);
}

// While the allocator fails, new answers null and the count of live allocations is unchanged, so
// no partial device is left behind.
TEST(DevbasePlotterDevice, AFailedAllocationBuildsNothing)
{
    const long live = KT_Host_Allocator::live_allocations();
    KT_Host_Allocator::fail_allocation(1);
    KT_Plotter_Device_Data* device = new KT_Plotter_Device_Data();
    KT_Host_Allocator::fail_allocation(0);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);
}

// ---- slot order -------------------------------------------------------------------------

#if defined(__x86_64__) || defined(__i386__)
// The Itanium C++ ABI stores a pointer to a virtual member as 1 + the byte offset of its
// entry in the virtual table. The virtual destructor takes the first two entries (complete
// and deleting), so the host's slot n (n >= 1) is entry n + 1.
template <class M>
long table_entry(M member)
{
    // Mirrors the two-word member pointer: a function address or 1 + a vtable byte offset,
    // followed by the this-adjustment. The static_assert rejects any other layout.
    struct Raw {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof(M) == sizeof(Raw));
    std::memcpy(&raw, &member, sizeof raw);
    // An even value is a plain function address rather than a virtual slot. It answers -1, which
    // makes slot -2 and fails every check.
    if ((raw.pointer & 1u) == 0)
        return -1;
    // Traced on 64 bits: offset 16 is stored as 17, and (17 - 1) / 8 gives entry 2, which slot
    // turns into 1.
    return static_cast<long>((raw.pointer - 1) / sizeof(void*));
}

template <class M>
long slot(M member)
{
    // Entry n + 1 holds slot n, because the destructor's two entries come first.
    return table_entry(member) - 1;
}

// Adds one virtual after the base's, so its slot is the first one past the base table.
class Driver_Like : public KT_Plotter_Device_Data {
public:
    virtual void own_first_operation() {}
};

// Each host operation must stay at its fixed position. Reordering, adding or removing a virtual in
// the base moves these numbers and fails the test.
TEST(DevbaseSlotOrder, TheHostOperationsSitInTheirSlots)
{
    using D = KT_Plotter_Device_Data;
    EXPECT_EQ(slot(&D::query_reserved), 1);
    EXPECT_EQ(slot(&D::get_renderer_options), 2);
    EXPECT_EQ(slot(&D::get_initial_renderer_options), 3);
    EXPECT_EQ(slot(&D::optimize_current_options), 4);
    EXPECT_EQ(slot(&D::optimize_current_renderer_options), 5);
    EXPECT_EQ(slot(&D::get_device_options), 6);
    EXPECT_EQ(slot(&D::establish_configuration), 7);
    EXPECT_EQ(slot(&D::establish_all), 8);
    EXPECT_EQ(slot(&D::begin_picture), 9);
    EXPECT_EQ(slot(&D::begin_picture_all), 10);
    EXPECT_EQ(slot(&D::end_picture), 11);
    EXPECT_EQ(slot(&D::end_picture_all), 12);
    EXPECT_EQ(slot(&D::update), 13);
    EXPECT_EQ(slot(&D::update_all), 14);
    EXPECT_EQ(slot(&D::notify_reserved), 15);
    EXPECT_EQ(slot(&D::set_plotter_definition), 16);
    EXPECT_EQ(slot(&D::set_error_handler), 17);
    EXPECT_EQ(slot(&D::get_plotter_definition), 18);
    EXPECT_EQ(slot(&D::get_banding_requirements), 19);
    EXPECT_EQ(slot(&D::get_banding_rectangle), 20);
    EXPECT_EQ(slot(&D::is_preplot_pass), 21);
    EXPECT_EQ(slot(&D::can_alpha_blend), 22);
    EXPECT_EQ(slot(&D::truetype_text_info), 23);
    EXPECT_EQ(slot(&D::set_true_bounds), 24);
    EXPECT_EQ(slot(&D::set_current_viewport_bounds), 25);
    EXPECT_EQ(slot(&D::get_tessellate_text_to_triangles), 26);
    EXPECT_EQ(slot(&D::set_plot_transparency), 27);
    EXPECT_EQ(slot(&D::get_plot_transparency), 28);
    // A driver's own operations begin at slot 29.
    EXPECT_EQ(slot(&Driver_Like::own_first_operation), 29);
}
#endif

}  // namespace
