// The device object: the export, construction, the small operations, the error handler and
// plotter output, and the caller's plotter definition.
#include <string>

#include "device_fixture.h"
#include "host/device_session.h"

namespace device_test {
namespace {

using DeviceConstruction = DeviceTest;

// A device straight from the export, with no handler or definition, already answers queries: the
// current options pointer is the same object both initial-options accessors return, holding depth
// 8, aspect 1.0, origin 0,0 and a 32767 by 32767 window. update and notify_reserved are called on
// this bare device only to show that the abort flag stays at zero afterwards.
TEST_F(DeviceConstruction, AFreshDeviceAnswersItsOptionsAndSlots)
{
    EXPECT_EQ(device_->query_reserved(), 0);
    KT_Renderer_Options* options = device_->get_renderer_options();
    EXPECT_EQ(options, device_->get_initial_renderer_options());
    EXPECT_EQ(options, &device_->get_initial_options());
    EXPECT_EQ(options->buffer_depth(), 8);
    EXPECT_EQ(options->pixel_aspect(), 1.0);
    EXPECT_EQ(options->window_origin(), KT_Int_XY(0, 0));
    EXPECT_EQ(options->window_size(), KT_Int_XY(32767, 32767));
    EXPECT_EQ(device_->get_device_options(), &device_->get_option_table());
    device_->update(5);
    device_->notify_reserved();
    EXPECT_EQ(device_->abort_requested(), 0);
}

// The device replaces the standard action set with its own: each of the five listed actions must
// be enabled, have a function, name the device as owner and carry no user data, while the three
// image actions in the second list stay disabled.
TEST_F(DeviceConstruction, InstallsItsFiveActionsAndSwitchesTheStandardOnesOff)
{
    EXPECT_FALSE(device_->get_standard_actions());
    for (int action : {kActionPolytriangle, kActionDot, kActionDcImage, kActionDciImage, kActionClear}) {
        const KT_Renderer_Action* record = device_->get_action(action);
        ASSERT_NE(record, nullptr);
        // Streaming the action number makes a failure inside the loop say which action broke.
        EXPECT_EQ(record->enabled, 1) << action;
        EXPECT_NE(record->function, nullptr) << action;
        EXPECT_EQ(record->owner, static_cast<KT_Renderer_Data*>(device_)) << action;
        EXPECT_EQ(record->user_data, nullptr) << action;
    }
    for (int action : {kActionRgb32Image, kActionIndex8Image, kActionBitonalImage})
        EXPECT_EQ(device_->get_action(action)->enabled, 0) << action;
}

TEST_F(DeviceConstruction, MembersStartAtTheirFirstValues)
{
    // These values hold before any handler or definition is given: no plotter output, sequence
    // number 1, raster format and data type 3, an empty palette and no definition.
    EXPECT_EQ(device_->m_plotter_io.get(), nullptr);
    EXPECT_EQ(device_->m_plot_status, nullptr);
    EXPECT_EQ(device_->m_sequence_number, 1);
    EXPECT_EQ(device_->m_ie_file_type.get_length(), 0);
    EXPECT_EQ(device_->m_media_unit, 0);
    EXPECT_EQ(device_->m_dpi, 0);
    EXPECT_EQ(device_->m_back_color, 0u);
    EXPECT_EQ(device_->m_raster_format, 3);
    EXPECT_EQ(device_->m_raster_data_type, 3);
    EXPECT_EQ(device_->m_color_system, 0);
    EXPECT_EQ(device_->m_palette.get_size(), 0);
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
    EXPECT_EQ(device_->get_definition(), nullptr);
    // Item-fed members hold what the dialog shows for a missing item: 0, thickness 1.
    EXPECT_EQ(device_->m_device_id, 0);
    EXPECT_EQ(device_->m_cartridge, 0);
    EXPECT_EQ(device_->m_color_correct_mode, 0);
    EXPECT_EQ(device_->m_paper_kind_pk_mono, 0);
    EXPECT_EQ(device_->m_gamma_mode_720, 0);
    EXPECT_EQ(device_->m_paper_thick_360, 1);
    EXPECT_EQ(device_->m_paper_thick_720, 1);
    EXPECT_EQ(device_->m_media_index, -1) << "no media size row before the first lookup";
}

TEST(DeviceConstructionFaults, TheExportAnswersNullWhenTheHostHeapIsFull)
{
    delete create_device();  // loads the driver outside the measured part
    // The baseline is taken after the driver is loaded, so only the export's own allocations are
    // counted; fail_allocation(1) makes the first following allocation fail, and 0 switches
    // failing off before any assertion allocates.
    const long live = KT_Host_Allocator::live_allocations();
    KT_Host_Allocator::fail_allocation(1);
    RASTER_Driver* device = create_device();
    KT_Host_Allocator::fail_allocation(0);
    EXPECT_EQ(device, nullptr);
    // The export must return null and give back everything it had allocated before the failure,
    // leaving the count at the baseline.
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);
}

TEST_F(DeviceConstruction, DeletingADeviceWithoutDefinitionFreesEverything)
{
    const long live = KT_Host_Allocator::live_allocations();
    RASTER_Driver* device = create_device();
    ASSERT_NE(device, nullptr);
    // Giving the handler makes the plotter output, so the delete must free that too even though no
    // definition was ever set.
    device->set_error_handler(handler_);
    delete device;
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);
}

TEST_F(DeviceConstruction, SetErrorHandlerTwiceReplacesHandlerAndPlotterOutput)
{
    device_->set_error_handler(handler_);
    // Holding the first plotter output keeps it alive, so the new one cannot reuse its address and
    // the inequality below shows that a second object was made.
    KT_Smart_Pointer<KT_Plotter_IO> first = device_->m_plotter_io;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_error_handler().get(), handler_.get());

    KT_Smart_Pointer<KT_Error_Handler> second(new KT_Error_Handler());
    device_->set_error_handler(second);
    EXPECT_EQ(device_->get_error_handler().get(), second.get());
    ASSERT_TRUE(device_->m_plotter_io);
    EXPECT_NE(device_->m_plotter_io.get(), first.get());
    EXPECT_EQ(device_->m_plotter_io->get_error_handler().get(), second.get());
}

TEST_F(DeviceConstruction, SetErrorHandlerReportsAFactoryOrPlotterOutputThatCannotBeMade)
{
    device_->set_error_handler(handler_);
    KT_Plotter_IO* first = device_->m_plotter_io.get();

    KT_Smart_Pointer<KT_Error_Handler> second(new KT_Error_Handler());
    KT_Host_Allocator::fail_allocation(1);
    // Failing the first allocation stops the factory; by then the handler is already replaced, and
    // the old plotter output is kept.
    Thrown no_factory = capture([&] { device_->set_error_handler(second); });
    KT_Host_Allocator::fail_allocation(0);
    EXPECT_EQ(no_factory.message_id, 100);
    EXPECT_EQ(no_factory.location, u"raster");
    EXPECT_EQ(no_factory.detail, u"pCF");
    EXPECT_EQ(no_factory.revision, u"$Workfile: raster $ $Revision: 37 $");
    EXPECT_EQ(no_factory.module, resource_module());
    EXPECT_EQ(device_->m_plotter_io.get(), first) << "the plotter output stays";
    EXPECT_EQ(device_->get_error_handler().get(), second.get()) << "the new handler stays";

    // Failing the second allocation lets the factory through but not the plotter output, which is
    // then left null rather than keeping the previous one.
    KT_Host_Allocator::fail_allocation(2);
    Thrown no_output = capture([&] { device_->set_error_handler(handler_); });
    KT_Host_Allocator::fail_allocation(0);
    EXPECT_EQ(no_output.message_id, 100);
    EXPECT_EQ(no_output.detail, u"m_plotter_io");
    EXPECT_EQ(device_->m_plotter_io.get(), nullptr);
}

TEST_F(DeviceConstruction, SetPlotterDefinitionBeforeTheErrorHandlerIsRefused)
{
    // A definition given before any handler has no plotter output to work with; it is refused with
    // an exception naming set_error_handler, and nothing is stored.
    Thrown thrown = capture([&] { device_->set_plotter_definition(definition_.get()); });
    EXPECT_TRUE(thrown.host_exception);
    EXPECT_EQ(thrown.severity, 2);
    EXPECT_EQ(thrown.message_id, 101);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::set_error_handler");
    EXPECT_EQ(thrown.detail, u"m_plotter_io");
    EXPECT_EQ(device_->get_definition(), nullptr);
}

TEST_F(DeviceConstruction, GetPlotterDefinitionMakesANewEmptyDefinitionEachTime)
{
    establish();
    KT_Plotter_Definition* a = device_->get_plotter_definition();
    KT_Plotter_Definition* b = device_->get_plotter_definition();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Each returned definition is a fresh object the caller deletes, with no custom items but
    // bound to the device's handler, and never the device's own definition.
    EXPECT_NE(a, device_->get_definition());
    EXPECT_EQ(a->get_plotter_configuration()->get_custom_configuration()->get_count(), 0);
    EXPECT_EQ(a->get_error_handler().get(), handler_.get());
    delete a;
    delete b;
    // The device's own definition is untouched.
    EXPECT_GT(device_->get_definition()->get_plotter_configuration()->get_custom_configuration()->get_count(), 0);
    // Establishing again after both deletes still succeeds, so the definitions handed out were not
    // the device's own.
    EXPECT_EQ(device_->establish_configuration(), 0);

    KT_Host_Allocator::fail_allocation(1);
    // When allocation fails the call throws rather than returning null; deleting the result keeps
    // the test free of leaks either way, since deleting null does nothing.
    Thrown thrown = capture([&] { delete device_->get_plotter_definition(); });
    KT_Host_Allocator::fail_allocation(0);
    EXPECT_EQ(thrown.message_id, 101);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::get_plotter_definition");
    EXPECT_EQ(thrown.detail, u"raster");
}

TEST_F(DeviceConstruction, TheHostSessionRunsTheCallOrderThroughTheBase)
{
    // establish_device gives the handler, then the definition, then establishes, and returns the
    // establish result; the default loaded configuration gives 360 dpi.
    EXPECT_EQ(kavel::establish_device(*device_, handler_, *definition_), 0);
    EXPECT_NE(device_->get_definition(), nullptr);
    EXPECT_NE(device_->get_definition(), definition_.get()) << "the device keeps its own copy";
    EXPECT_EQ(device_->m_dpi, 360);
}

}  // namespace
}  // namespace device_test
