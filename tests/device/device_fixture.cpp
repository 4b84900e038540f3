/*
 * Loads the built driver once and gives the device tests their host side: definitions made by the
 * driver's factory and filled by its capabilities loader, devices made through the export, and a
 * record of whatever a call into the driver throws. Each DeviceTest gets a new handler, a loaded
 * definition and a bare device with nothing set, and deletes the device afterwards. The setters
 * edit the host's definition only, while the device works from the definition it was last given,
 * so a change reaches it only when set_plotter_definition runs again, as set_up_device and
 * establish do. Those two keep the order the device needs: handler first, then definition, then
 * establish_configuration.
 */
#include "device_fixture.h"

#include <stdexcept>

#include "host/device_session.h"
#include "host/driver_binding.h"
#include "host/plotter_config.h"
#include "tests/support/loaded_driver.h"

namespace device_test {

namespace {

// The driver with its class factory, made once it is loaded.
struct LoadedDriver : test_support::LoadedDriver {
    // Null until the constructor runs; if the factory cannot be created the constructor throws, so
    // no LoadedDriver is kept without a working factory.
    kavel::DriverFactory* factory = nullptr;

    LoadedDriver()
    {
        factory = new kavel::DriverFactory(binding);
        if (!factory->create())
            throw std::runtime_error("no factory");
    }
};

// Built on the first call; if its constructor throws, the static stays uninitialised and the next
// call tries the load again.
LoadedDriver& driver()
{
    // Never unloaded: host objects made by the driver may outlive a test's own objects.
    static LoadedDriver* loaded = new LoadedDriver();
    return *loaded;
}

}  // namespace

HMODULE driver_module()
{
    return driver().module;
}

HMODULE resource_module()
{
    // Called only for its side effect of loading the driver before the resource module is asked
    // for.
    driver();
    return test_support::loaded_resource_module();
}

KT_Smart_Pointer<KT_Plotter_Definition> loaded_definition(const KT_Smart_Pointer<KT_Error_Handler>& handler)
{
    kavel::DriverFactory& factory = *driver().factory;
    // The loader is owned only for this call; the short-circuit below skips Load when either
    // object was not made.
    KT_Smart_Pointer<KT_Plotter_Definition> definition(factory->KD_Create_Plotter_Definition(handler));
    KT_Owning_Pointer<KT_Caps_Loader> loader(factory->KD_Create_Caps_Loader(handler));
    if (!definition || !loader || !loader->Load(definition, KT_Caps_Loader::Load_All))
        throw std::runtime_error("the definition was not loaded");
    return definition;
}

RASTER_Driver* create_device()
{
    // The export hands back its base interface; the cast assumes the driver made a RASTER_Driver,
    // and a null result stays null.
    return static_cast<RASTER_Driver*>(driver().create());
}

Thrown capture(const std::function<void()>& call)
{
    Thrown thrown;
    // Null text pointers in the exception become empty strings, so tests can compare against u""
    // without a null check.
    auto record = [&thrown](const KT_Exception& error) {
        thrown.host_exception = true;
        thrown.message_id = error.get_message_id();
        thrown.severity = error.severity();
        thrown.module = error.get_module();
        thrown.location = error.get_location() ? error.get_location() : u"";
        thrown.detail = error.get_detail() ? error.get_detail() : u"";
        thrown.revision = error.get_revision() ? error.get_revision() : u"";
    };
    // Driver errors may arrive as a thrown object or a thrown pointer; a pointer is read and then
    // deleted here, and any other exception sets only threw, leaving host_exception false.
    try {
        call();
    } catch (KT_Exception& error) {
        thrown.threw = true;
        record(error);
    } catch (KT_Exception* error) {
        thrown.threw = true;
        if (error) {
            record(*error);
            delete error;
        }
    } catch (...) {
        thrown.threw = true;
    }
    return thrown;
}

void DeviceTest::SetUp()
{
    // The device is made without a handler or definition, so construction tests see its raw state
    // and other tests call set_up_device or establish themselves.
    handler_ = KT_Smart_Pointer<KT_Error_Handler>(new KT_Error_Handler());
    definition_ = loaded_definition(handler_);
    device_ = create_device();
    ASSERT_NE(device_, nullptr);
}

void DeviceTest::TearDown()
{
    delete device_;
    device_ = nullptr;
}

void DeviceTest::reset()
{
    // Rebuilding through TearDown and SetUp gives each table row a new handler, definition and
    // device, so edits from one row do not carry into the next.
    TearDown();
    SetUp();
}

void DeviceTest::configure(const std::string& json_text)
{
    kavel::apply_plotter_config_text(json_text, *definition_);
}

namespace {

KT_Smart_Pointer<KT_Custom_Configurations> custom_part(KT_Plotter_Definition& definition)
{
    return definition.get_plotter_configuration()->get_custom_configuration();
}

void set_item(KT_Plotter_Definition& definition, const WCHAR* name, const KT_Custom_Data& value)
{
    KT_Smart_Pointer<KT_Custom_Configurations> custom = custom_part(definition);
    KT_Smart_Pointer<KT_Custom_Config_Item> item = custom->find_config_item(name);
    // An existing item keeps its place and only gets the new value; an unknown name is appended.
    // The ASSERTs return from this helper only, and the test goes on after recording the failure.
    if (item) {
        ASSERT_TRUE(item->set_config_value(&value));
    } else {
        ASSERT_TRUE(custom->add_config_item(name, &value));
    }
}

}  // namespace

void DeviceTest::set_long(const WCHAR* name, LONG value)
{
    set_item(*definition_, name, KT_Std_Long_Custom_Data(value));
}

void DeviceTest::set_bool(const WCHAR* name, bool value)
{
    set_item(*definition_, name, KT_Std_Boolean_Custom_Data(value));
}

void DeviceTest::remove_item(const WCHAR* name)
{
    KT_Smart_Pointer<KT_Custom_Configurations> custom = custom_part(*definition_);
    KT_Custom_Configurations rest;
    // Every item whose name differs is added, in its old order, to a new collection that then
    // becomes the custom part; all items with the name are dropped, and an absent name leaves the
    // items as they were.
    for (int i = 0; i < custom->get_count(); ++i) {
        KT_Smart_Pointer<KT_Custom_Config_Item> item = custom->get_config_item(i);
        if (std::u16string_view(item->get_name()) != name) {
            ASSERT_TRUE(rest.add_config_item(item->get_name(), item->get_config_value().get()));
        }
    }
    definition_->get_plotter_configuration()->set_custom_configuration(&rest);
}

void DeviceTest::remove_all_items()
{
    KT_Custom_Configurations none;
    definition_->get_plotter_configuration()->set_custom_configuration(&none);
}

void DeviceTest::set_bounds(float x_min, float x_max, float y_min, float y_max)
{
    definition_->get_plotter_configuration()->get_media_configuration()->set_printable_bounds(
        KT_Media_Bounds{x_min, x_max, y_min, y_max});
}

void DeviceTest::set_units(BYTE units)
{
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition_->get_plotter_configuration();
    KT_Smart_Pointer<KT_Media_Capabilities> media = definition_->get_plotter_capabilities()->get_media_capabilities();
    // The units live on the media description that the configured media size names, both found by
    // name through the capabilities.
    KT_Smart_Pointer<KT_Media_Size> size =
        media->find_media_size(configuration->get_media_configuration()->get_media_size_name());
    ASSERT_TRUE(size);
    KT_Smart_Pointer<KT_Media_Description> description =
        media->find_media_description(size->get_media_description_name());
    ASSERT_TRUE(description);
    description->set_units(units);
}

namespace {

KT_Smart_Pointer<KT_ResColorMem_Configuration> configured_choice(KT_Plotter_Definition& definition)
{
    return definition.get_plotter_configuration()->get_res_color_mem_configuration();
}

// The resolution-and-colour entry the configuration chooses; null when there is none.
KT_Smart_Pointer<KT_ResColorMem> configured_entry(KT_Plotter_Definition& definition)
{
    return definition.get_plotter_capabilities()->get_res_color_mem_capabilities()->get_res_color_mem(
        configured_choice(definition)->get_res_color_mem_index());
}

}  // namespace

void DeviceTest::set_resolution_xy(float x, float y)
{
    KT_Smart_Pointer<KT_ResColorMem> entry = configured_entry(*definition_);
    ASSERT_TRUE(entry);
    // The configured resolution index selects within the configured entry, so both indices must
    // match the loaded capabilities or the asserts stop the helper.
    KT_Smart_Pointer<KT_Resolution> resolution =
        entry->get_resolution(configured_choice(*definition_)->get_resolution_index());
    ASSERT_TRUE(resolution);
    resolution->set_resolution_xy(x, y);
}

void DeviceTest::set_color_system(LONG kind)
{
    KT_Smart_Pointer<KT_ResColorMem> entry = configured_entry(*definition_);
    ASSERT_TRUE(entry);
    entry->set_color_system_kind(kind);
}

void DeviceTest::set_up_device()
{
    // The device refuses a definition until the handler has made its plotter output, so this order
    // cannot be swapped.
    device_->set_error_handler(handler_);
    device_->set_plotter_definition(definition_.get());
}

void DeviceTest::establish()
{
    set_up_device();
    ASSERT_EQ(device_->establish_configuration(), 0);
}

}  // namespace device_test
