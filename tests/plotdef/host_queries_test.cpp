// The capabilities loader and the definition's answers to the host, through the real driver:
// the loader made by the factory and by the exported constructors, the help file, and the true
// device colours for each colour system.
#include <gtest/gtest.h>

#include <string>

#include "driver_host.h"
#include "language_setting.h"
#include "pmutil/drc_caps_loader.h"

namespace plotdef_test {
namespace {

// Each test gets a fresh error handler and a plotter definition made by the shared driver's
// factory, so capabilities stay empty until a test loads them.
class HostQueries : public SharedDriverSuite {
protected:
    void SetUp() override
    {
        // Stops before the factory is touched when the shared driver failed to start; the string
        // holds the reason.
        ASSERT_EQ(driver_->failure(), "");
        handler_ = new KT_Error_Handler();
        KT_Plotter_Definition* made = driver_->factory()->KD_Create_Plotter_Definition(handler_);
        ASSERT_NE(made, nullptr);
        definition_ = made;
    }
    void TearDown() override
    {
        // Releases the definition before the handler it was made with, so the fixture holds
        // neither between tests.
        definition_ = nullptr;
        handler_ = nullptr;
    }

    LONG io_setting() const
    {
        // I/O setting number 5 reads 0 on a fresh definition and 4 once a loader has run.
        return definition_->get_plotter_capabilities()->get_io_capabilities()->get_io_setting(5);
    }
    std::size_t media_sizes() const
    {
        // 0 before loading, 67 from the test DRC file.
        return definition_->get_plotter_capabilities()->get_media_capabilities()->get_media_size_list().get_count();
    }

    // Loads everything and configures the resolution-and-colour entry `entry`.
    void load_and_configure(int entry)
    {
        // A failing ASSERT inside this helper only returns from the helper, so the calling test
        // keeps running.
        KT_Owning_Pointer<KT_Caps_Loader> loader(factory().KD_Create_Caps_Loader(handler_));
        ASSERT_TRUE(loader);
        ASSERT_TRUE(loader->Load(definition_, KT_Caps_Loader::Load_All));
        auto rcm = definition_->get_plotter_configuration()->get_res_color_mem_configuration();
        ASSERT_TRUE(rcm);
        // Selects entry `entry` with 0 as the second index; this helper makes no range check,
        // which the out-of-range case with 17 relies on.
        rcm->set_indices(entry, 0);
    }
    KT_Smart_Pointer<KT_Error_Handler> handler_;
    KT_Smart_Pointer<KT_Plotter_Definition> definition_;
};

// Entries of the DRC file's resolution-and-colour list.
constexpr int kPaletteColor = 0;
// The loaded list has five entries, indices 0 to 4; index 3 is not used by these tests.
constexpr int kTrueColor = 1;
constexpr int kMonochrome = 2;
constexpr int kTrueGrayscale = 4;

TEST_F(HostQueries, LoaderFillsTheCapabilitiesAndSetsTheIoSetting)
{
    KT_Owning_Pointer<KT_Caps_Loader> loader(factory().KD_Create_Caps_Loader(handler_));
    ASSERT_TRUE(loader);
    // Starting from 0 shows that the change to 4 comes from the loader.
    EXPECT_EQ(io_setting(), 0);
    EXPECT_TRUE(loader->Load(definition_, KT_Caps_Loader::Load_All));
    EXPECT_EQ(io_setting(), 4);
    EXPECT_EQ(media_sizes(), 67u);
    EXPECT_EQ(definition_->get_plotter_capabilities()->get_res_color_mem_capabilities()->get_res_color_mem_count(), 5);
    // The configuration's defaults and custom items come with it.
    EXPECT_GT(definition_->get_plotter_configuration()->get_custom_configuration()->get_count(), 0);
    // Loading the whole file records nothing in the handler.
    EXPECT_EQ(handler_->get_record_count(), 0);
}

TEST_F(HostQueries, LoaderThatLoadsNothingAnswersFalseAndLeavesTheIoSettingAlone)
{
    KT_Owning_Pointer<KT_Caps_Loader> loader(factory().KD_Create_Caps_Loader(handler_));
    ASSERT_TRUE(loader);
    // Load_None answers false and leaves no I/O setting and no media sizes behind.
    EXPECT_FALSE(loader->Load(definition_, KT_Caps_Loader::Load_None));
    EXPECT_EQ(io_setting(), 0);
    EXPECT_EQ(media_sizes(), 0u);
    // An empty definition pointer also answers false.
    EXPECT_FALSE(loader->Load(KT_Smart_Pointer<KT_Plotter_Definition>(), KT_Caps_Loader::Load_All));
}

TEST_F(HostQueries, LoaderMadeByEitherExportedConstructorLoads)
{
    // Both constructors run on host memory of the host loader's size (the driver's loader adds
    // no data), and the object is then freed through its virtual destructor.
    using Default_Constructor = void (*)(void*);
    using Handler_Constructor = void (*)(void*, KT_Smart_Pointer<KT_Error_Handler>*);
    const FARPROC by_default = driver_->symbol("_ZN22RASTER_DRC_Caps_LoaderC1Ev");
    const FARPROC with_handler =
        driver_->symbol("_ZN22RASTER_DRC_Caps_LoaderC1E16KT_Smart_PointerI16KT_Error_HandlerE");
    ASSERT_NE(by_default, nullptr);
    ASSERT_NE(with_handler, nullptr);
    for (int variant = 0; variant < 2; ++variant) {
        // Raw block from the host object allocator, sized for the host loader class; host_delete
        // below frees it through the virtual destructor.
        void* memory = KT_Object::operator new(sizeof(PM_DRC_Caps_Loader));
        ASSERT_NE(memory, nullptr);
        if (variant == 0) {
            reinterpret_cast<Default_Constructor>(by_default)(memory);
        } else {
            // A class argument with a copy constructor is passed as the address of the
            // caller's copy, which the caller destroys after the call.
            KT_Smart_Pointer<KT_Error_Handler> argument(handler_);
            reinterpret_cast<Handler_Constructor>(with_handler)(memory, &argument);
        }
        // The constructed object is used through its base-class pointer at the start of the block.
        KT_Caps_Loader* loader = static_cast<KT_Caps_Loader*>(memory);
        // Loading only media still sets the I/O setting to 4 and fills all 67 sizes.
        EXPECT_TRUE(loader->Load(definition_, KT_Caps_Loader::Load_Media)) << variant;
        EXPECT_EQ(io_setting(), 4) << variant;
        EXPECT_EQ(media_sizes(), 67u) << variant;
        // Deleting the loader must lower the live count by exactly one, the block allocated above.
        const long live = KT_Host_Allocator::live_allocations();
        host_delete(loader);
        EXPECT_EQ(KT_Host_Allocator::live_allocations(), live - 1) << variant;
    }
}

TEST_F(HostQueries, LoaderPassesTheHostLoadersErrorsOn)
{
    // A DRC file that no longer reads: the host loader's exception arrives unchanged.
    RuntimeTree tree;
    // A private tree with a valid DRC file lets the driver start and the definition be made before
    // the file is broken.
    tree.put_resource_module("en-US");
    put_drc(tree, "en-US");
    LoadedDriver driver(tree);
    ASSERT_EQ(driver.failure(), "");
    KT_Smart_Pointer<KT_Plotter_Definition> definition(driver.factory()->KD_Create_Plotter_Definition(handler_));
    ASSERT_TRUE(definition);
    const std::string broken = R"({"file_type": 5, "root": {)";
    // Overwrites the DRC file with cut-off JSON after start-up, so only the later Load reads the
    // broken text.
    put_drc(tree, "en-US", &broken);
    KT_Owning_Pointer<KT_Caps_Loader> loader(driver.factory()->KD_Create_Caps_Loader(handler_));
    ASSERT_TRUE(loader);
    // capture wants a pointer, so true maps to the loader's address and false to null.
    Outcome outcome =
        capture([&]() -> void* { return loader->Load(definition, KT_Caps_Loader::Load_All) ? loader.get() : nullptr; });
    EXPECT_EQ(outcome.kind, Outcome::ThrewPointer) << describe(outcome);
    // 202 is the host loader's own id; the driver did not swap in one of its ids.
    EXPECT_EQ(outcome.message_id, 202);
    EXPECT_TRUE(outcome.trace.empty()) << describe(outcome);
    // The failed load leaves the I/O setting at its initial 0.
    EXPECT_EQ(definition->get_plotter_capabilities()->get_io_capabilities()->get_io_setting(5), 0);
}

TEST_F(HostQueries, HelpFileAndTopicAndTheCustomDialog)
{
    // Preset so the check shows the call replaces the value rather than keeping it.
    KT_String file(u"old");
    KT_String topic;
    EXPECT_TRUE(definition_->get_driver_hints_helpfile(file, topic));
    EXPECT_EQ(text(file.get_text()), "drv_zanto_mr36x58x_en.chm");
    EXPECT_EQ(text(topic.get_text()), "html/menu01");
    // Before any capabilities or configuration were loaded.
    EXPECT_TRUE(definition_->Custom_Config_UI_Available());
}

KT_Smart_Pointer<KT_Palette> new_palette()
{
    return KT_Smart_Pointer<KT_Palette>(new KT_Palette());
}

TEST_F(HostQueries, BitonalEntryMakesPaletteEntryZeroOpaqueBlack)
{
    load_and_configure(kMonochrome);
    KT_Smart_Pointer<KT_Palette> palette = new_palette();
    ASSERT_TRUE(palette->set_entry(0, 0x00FFFFFFu));
    ASSERT_TRUE(palette->set_entry(1, 0x00123456u));
    const LONG stamp = palette->get_change_stamp();

    EXPECT_TRUE(definition_->get_true_device_colors(palette));
    EXPECT_EQ(palette->get_entry(0), 0xFF000000u);
    // Two writes: the test's set_entry and the driver's.
    EXPECT_EQ(palette->get_entry_record(0)->writes, 2u);
    // Entry 1 keeps its value and single write.
    EXPECT_EQ(palette->get_entry(1), 0x00123456u);  // exactly entry 0
    EXPECT_EQ(palette->get_entry_record(1)->writes, 1u);
    EXPECT_NE(palette->get_change_stamp(), stamp);
}

TEST_F(HostQueries, BitonalEntryGrowsAnEmptyPalette)
{
    load_and_configure(kMonochrome);
    KT_Smart_Pointer<KT_Palette> palette = new_palette();
    EXPECT_TRUE(definition_->get_true_device_colors(palette));
    // The driver's write to entry 0 grows an empty palette to one entry.
    EXPECT_EQ(palette->get_size(), 1);
    EXPECT_EQ(palette->get_entry(0), 0xFF000000u);
}

TEST_F(HostQueries, ColourEntriesLeaveThePaletteAlone)
{
    for (int entry : {kPaletteColor, kTrueColor, kTrueGrayscale}) {
        // Reloads and reconfigures the same definition for each entry in turn.
        load_and_configure(entry);
        KT_Smart_Pointer<KT_Palette> palette = new_palette();
        ASSERT_TRUE(palette->set_entry(0, 0x00ABCDEFu));
        const LONG stamp = palette->get_change_stamp();
        EXPECT_FALSE(definition_->get_true_device_colors(palette)) << entry;
        EXPECT_EQ(palette->get_entry(0), 0x00ABCDEFu) << entry;
        EXPECT_EQ(palette->get_entry_record(0)->writes, 1u) << entry;
        EXPECT_EQ(palette->get_change_stamp(), stamp) << entry;
    }
}

TEST_F(HostQueries, APaletteSharedWithAnotherHolderIsCopiedBeforeTheWrite)
{
    load_and_configure(kMonochrome);
    KT_Palette other;
    ASSERT_TRUE(other.set_entry(0, 0x00FFFFFFu));
    KT_Smart_Pointer<KT_Palette> palette(new KT_Palette(other));
    // The copy starts out sharing the other palette's data block.
    ASSERT_EQ(palette->get_data(), other.get_data());
    const LONG other_stamp = other.get_change_stamp();

    EXPECT_TRUE(definition_->get_true_device_colors(palette));
    EXPECT_EQ(palette->get_entry(0), 0xFF000000u);
    // The write gave this palette its own block; the other keeps its value, write count and stamp.
    EXPECT_NE(palette->get_data(), other.get_data());
    EXPECT_EQ(other.get_entry(0), 0x00FFFFFFu);
    EXPECT_EQ(other.get_entry_record(0)->writes, 1u);
    EXPECT_EQ(other.get_change_stamp(), other_stamp);
}

TEST_F(HostQueries, NoPaletteOrNoEntryToLookAtAnswersFalse)
{
    // Nothing loaded yet: no resolution-and-colour entries.
    KT_Smart_Pointer<KT_Palette> palette = new_palette();
    // With nothing loaded there is no entry to inspect, so false and the palette is not grown.
    EXPECT_FALSE(definition_->get_true_device_colors(palette));
    EXPECT_EQ(palette->get_size(), 0);
    EXPECT_FALSE(definition_->get_true_device_colors(KT_Smart_Pointer<KT_Palette>()));

    // A configured entry the capabilities do not have.
    load_and_configure(17);
    EXPECT_FALSE(definition_->get_true_device_colors(palette));
    EXPECT_EQ(palette->get_size(), 0);
}

TEST_F(HostQueries, APaletteThatCannotBeCopiedIsNotReportedAsSet)
{
    load_and_configure(kMonochrome);
    KT_Palette other;
    ASSERT_TRUE(other.set_entry(0, 0x00FFFFFFu));
    KT_Smart_Pointer<KT_Palette> palette(new KT_Palette(other));
    // Refuses the next host allocation, the copy the shared palette needs before its write.
    KT_Host_Allocator::fail_allocation(1);  // the copy of the shared data
    const bool answer = definition_->get_true_device_colors(palette);
    // pending_fault at 0 shows the refusal was actually consumed.
    const bool fired = KT_Host_Allocator::pending_fault() == 0;
    // Disarms the fault before any ASSERT can leave the test, so a refusal never spills into later
    // tests.
    KT_Host_Allocator::fail_allocation(0);
    ASSERT_TRUE(fired);
    // When the palette cannot be detached the answer is false and neither holder's entry 0
    // changes.
    EXPECT_FALSE(answer);
    EXPECT_EQ(other.get_entry(0), 0x00FFFFFFu);
    EXPECT_EQ(palette->get_entry(0), 0x00FFFFFFu);
}

}  // namespace
}  // namespace plotdef_test
