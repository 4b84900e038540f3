/*
 * Builds and drives the test host for the driver's plotter definition. It writes a DRC file into a
 * runtime tree, loads the driver from that tree, binds its exports and makes its class factory.
 * The driver's calls run through capture, which turns each result or thrown exception into an
 * Outcome that tests compare field by field, and describe renders an Outcome for failure messages.
 * LoadedDriver keeps the module loaded for as long as its factory exists. The two expect_empty
 * helpers check every part of a freshly made definition.
 */
#include "driver_host.h"

#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace plotdef_test {

// Reads the file in binary, so tests compare and edit its exact bytes. If the file cannot be
// opened, the stream gives nothing and the result is empty.
std::string built_drc_text()
{
    std::ifstream in(KV_TEST_DRC_PATH, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces only the first occurrence. It throws when `from` is absent, so a test never runs
// silently on unchanged text.
std::string edited_drc_text(const std::string& from, const std::string& to)
{
    std::string text = built_drc_text();
    std::size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("the DRC file has no " + from);
    return text.replace(at, from.size(), to);
}

// The file keeps the built file's name, so the driver finds it where it looks. The truncating open
// overwrites a copy already there, which lets a test change the file between two creations.
fs::path put_drc(const RuntimeTree& tree, const std::string& sub_folder, const std::string* text)
{
    fs::path dir = sub_folder.empty() ? tree.kdx_dir() : tree.kdx_dir() / sub_folder;
    fs::create_directories(dir);
    fs::path target = dir / fs::path(KV_TEST_DRC_PATH).filename();
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << (text ? *text : built_drc_text());
    return target;
}

// Every path test passes its own nest folder name here; the other callers use the default.
std::unique_ptr<RuntimeTree> standard_tree(const std::string& nest)
{
    auto tree = std::make_unique<RuntimeTree>(nest);
    tree->put_resource_module("en-US");
    put_drc(*tree, "en-US");
    return tree;
}

// The three steps run in order, and the first failure records its text and stops. factory_ then
// stays null and factory() answers null. resource_path_ is set first, so resource_module() still
// answers after a failed load.
LoadedDriver::LoadedDriver(const RuntimeTree& tree)
{
    resource_path_ = tree.kdx_dir() / "en-US" / fs::path(KV_TEST_RESOURCE_PATH).filename();
    module_ = LoadLibraryW(startup_test::wide(tree.driver_path()).c_str());
    if (!module_) {
        failure_ = "the driver did not load, error " + std::to_string(GetLastError());
        return;
    }
    if (!binding_.bind(module_)) {
        failure_ = "missing exports:";
        for (const std::string& name : binding_.missing())
            failure_ += " " + name;
        return;
    }
    factory_ = std::make_unique<kavel::DriverFactory>(binding_);
    // create() returning false is reported as an allocation failure of the factory.
    if (!factory_->create())
        failure_ = "no memory for the factory";
}

// The factory was made by the module's exported constructor. It must be destroyed while the module
// is still mapped, so it is reset before FreeLibrary.
LoadedDriver::~LoadedDriver()
{
    factory_.reset();
    if (module_)
        FreeLibrary(module_);
}

HMODULE LoadedDriver::resource_module() const
{
    // GetModuleHandleW takes no reference and answers null if the driver has not loaded this
    // resource module.
    return GetModuleHandleW(startup_test::wide(resource_path_).c_str());
}

namespace {

// Null strings from the exception become empty, so comparisons against expected texts never touch
// null. The trace labels are copied in the order the exception lists them.
void record(const KT_Exception& error, Outcome& outcome)
{
    outcome.module = error.get_module();
    outcome.message_id = error.get_message_id();
    outcome.severity = error.severity();
    outcome.location = error.get_location() ? error.get_location() : u"";
    outcome.detail = error.get_detail() ? error.get_detail() : u"";
    outcome.revision = error.get_revision() ? error.get_revision() : u"";
    for (int i = 0; i < error.get_trace_count(); ++i)
        outcome.trace.emplace_back(error.get_trace(i));
}

}  // namespace

// The by-reference catch comes before the pointer catch. When an exception escapes, answer stays
// null and kind records how it was thrown. A pointer exception is deleted once recorded, and a
// null one only sets the kind. ThrewOther carries no details.
Outcome capture(const std::function<void*()>& call)
{
    Outcome outcome;
    try {
        outcome.answer = call();
    } catch (KT_Exception& error) {
        outcome.kind = Outcome::ThrewByValue;
        record(error, outcome);
    } catch (KT_Exception* error) {
        outcome.kind = Outcome::ThrewPointer;
        if (error) {
            record(*error, outcome);
            delete error;
        }
    } catch (...) {
        outcome.kind = Outcome::ThrewOther;
    }
    return outcome;
}

// Renders an Outcome for failure messages. For example: KT_Exception* 202 "detail" at
// PM_Object::load <- KT_RASTER_Plotter_Definition::initMetaCaps.
std::string describe(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Answered: return outcome.answer ? "an object" : "null";
    case Outcome::ThrewOther: return "a foreign exception";
    default: break;
    }
    std::string text = outcome.kind == Outcome::ThrewPointer ? "KT_Exception* " : "KT_Exception ";
    text += std::to_string(outcome.message_id) + " \"" + kvwin::to_utf8(outcome.detail) + "\" at "
        + kvwin::to_utf8(outcome.location);
    for (const std::u16string& label : outcome.trace)
        text += " <- " + kvwin::to_utf8(label);
    return text;
}

// An ASSERT here returns only from this helper, and the calling test goes on. IO settings are
// checked from 0 up to max_setting inclusive.
void expect_empty_capabilities(const KT_Plotter_Capabilities& caps)
{
    auto media = caps.get_media_capabilities();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->get_media_source_list().get_count(), 0u);
    EXPECT_EQ(media->get_media_size_list().get_count(), 0u);
    EXPECT_EQ(media->get_media_description_list().get_count(), 0u);
    auto io = caps.get_io_capabilities();
    ASSERT_TRUE(io);
    for (LONG setting = 0; setting <= KT_Plotter_IO_Capabilities::max_setting; ++setting)
        EXPECT_EQ(io->get_io_setting(setting), 0) << setting;
    ASSERT_TRUE(caps.get_phys_pen_capabilities());
    EXPECT_EQ(caps.get_phys_pen_capabilities()->get_pen_count(), 0);
    ASSERT_TRUE(caps.get_raster_capabilities());
    EXPECT_FALSE(caps.get_raster_capabilities()->get_supports_raster_images());
    ASSERT_TRUE(caps.get_linetype_capabilities());
    EXPECT_EQ(caps.get_linetype_capabilities()->get_linetype_count(), 0);
    ASSERT_TRUE(caps.get_res_color_mem_capabilities());
    EXPECT_EQ(caps.get_res_color_mem_capabilities()->get_res_color_mem_count(), 0);
    ASSERT_TRUE(caps.get_init_term_capabilities());
    EXPECT_FALSE(caps.get_init_term_capabilities()->get_supports_init_term());
    ASSERT_TRUE(caps.get_custom_capabilities());
    EXPECT_EQ(caps.get_custom_capabilities()->get_count(), 0);
}

void expect_empty_configuration(const KT_Plotter_Configuration& cfg)
{
    auto media = cfg.get_media_configuration();
    ASSERT_TRUE(media);
    EXPECT_STREQ(kvwin::to_utf8(media->get_media_size_name()).c_str(), "");
    // An empty configuration still holds one copy, not zero.
    EXPECT_EQ(media->get_number_of_copies(), 1);
    ASSERT_TRUE(cfg.get_io_configuration());
    EXPECT_STREQ(kvwin::to_utf8(cfg.get_io_configuration()->get_port_name()).c_str(), "");
    ASSERT_TRUE(cfg.get_phys_pen_configuration());
    EXPECT_EQ(cfg.get_phys_pen_configuration()->get_pen_count(), 0);
    ASSERT_TRUE(cfg.get_res_color_mem_configuration());
    EXPECT_EQ(cfg.get_res_color_mem_configuration()->get_res_color_mem_index(), 0);
    EXPECT_FALSE(cfg.get_res_color_mem_configuration()->get_rescolormem_settings());
    ASSERT_TRUE(cfg.get_init_term_configuration());
    ASSERT_TRUE(cfg.get_custom_configuration());
    EXPECT_EQ(cfg.get_custom_configuration()->get_count(), 0);
}

}  // namespace plotdef_test
