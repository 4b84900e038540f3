// The plotter definition made through the driver's exported class factory: what it reads from
// the DRC file, every way its construction fails, long driver paths, and that nothing of a
// failed or finished definition stays on the host heap.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "driver_host.h"
#include "language_setting.h"

namespace plotdef_test {
namespace {

// Every test runs with the English language setting, no armed allocation fault, and a fresh error
// handler. The DRC and path suites inherit this setup.
class PlotterDefinition : public ::testing::Test {
protected:
    void SetUp() override
    {
        startup_test::set_language(u"en-US");
        // Passing 0 disarms the allocation fault. This clears any fault a previous test left
        // armed.
        KT_Host_Allocator::fail_allocation(0);
        // handler_ holds the fixture's own reference. The tests compare reference counts against
        // this baseline.
        handler_ = new KT_Error_Handler();
        ASSERT_TRUE(handler_);
    }
    void TearDown() override
    {
        // Disarming again means a test that stops midway through the fault loop leaves no armed
        // fault for the next test.
        KT_Host_Allocator::fail_allocation(0);
        startup_test::restore_language();
    }

    // The factory call runs inside capture, so an exception becomes an Outcome instead of ending
    // the test. Callers first assert that driver.failure() is empty, because factory() is null
    // otherwise.
    Outcome create_definition(const LoadedDriver& driver)
    {
        return capture([&] { return driver.factory()->KD_Create_Plotter_Definition(handler_); });
    }

    KT_Smart_Pointer<KT_Error_Handler> handler_;
};

TEST_F(PlotterDefinition, ReadsFamilyAndModelFromTheDrcFileAndStartsEmpty)
{
    auto tree = standard_tree();
    LoadedDriver driver(*tree);
    ASSERT_EQ(driver.failure(), "");
    // This snapshot is taken after the driver and factory are made, so the last check counts only
    // the blocks the definition allocated.
    const long live = KT_Host_Allocator::live_allocations();

    Outcome made = create_definition(driver);
    ASSERT_EQ(made.kind, Outcome::Answered) << describe(made);
    ASSERT_NE(made.answer, nullptr);
    {
        // The inner block scopes the owning pointer. Leaving it releases the definition before the
        // reference-count and heap checks that follow.
        KT_Smart_Pointer<KT_Plotter_Definition> definition(static_cast<KT_Plotter_Definition*>(made.answer));

        auto meta = definition->get_meta_capabilities();
        ASSERT_TRUE(meta);
        EXPECT_EQ(text(meta->get_driver_version()), "1.00");
        EXPECT_EQ(meta->get_meta_flags(), 0);
        EXPECT_EQ(text(meta->get_driver_path()), tree->driver_path().string());
        EXPECT_EQ(text(meta->get_maker_text()), " - by ZANTO");

        auto family = meta->get_family();
        ASSERT_TRUE(family);
        EXPECT_EQ(family->get_family_id(), 0);
        EXPECT_EQ(text(family->get_name()), "ZANTO");
        EXPECT_EQ(text(family->get_info()), "ZANTO large-format ink-jet printers");

        auto model = meta->get_model();
        ASSERT_TRUE(model);
        EXPECT_EQ(text(model->get_name()), "ZANTO MR36x58x");
        EXPECT_EQ(text(model->get_info()), "MR36x58x roll-fed large-format ink-jet printer, 360 and 720 dpi");
        EXPECT_EQ(model->get_model_id(), 0);
        EXPECT_EQ(model->get_model_revision(), 0);
        // Every comment slot of the model must be empty text.
        for (int i = 0; i < KT_Model::comment_count; ++i)
            EXPECT_EQ(text(model->get_comment(i)), "") << i;
        // "platform,major,minor" of the running system.
        const std::string os = text(model->get_os_version());
        // Values depend on the running system, so only the shape is checked. For example,
        // "10,0,19041" passes: only digits and commas, and exactly two commas.
        int commas = 0;
        for (char ch : os) {
            commas += ch == ',';
            EXPECT_TRUE(ch == ',' || std::isdigit(static_cast<unsigned char>(ch))) << os;
        }
        EXPECT_EQ(commas, 2) << os;
        // This comes from the driver module's version translations, in the form the languages test
        // checks.
        EXPECT_EQ(text(model->get_languages()), "4B00409");
        EXPECT_EQ(model->get_model_kind(), 1);
        EXPECT_EQ(model->get_model_options(), 0);
        const std::vector<KT_Model::Feature>& features = model->get_features();
        ASSERT_EQ(features.size(), 4u);
        // Each row is a {group, feature} pair, and the features must appear in this order.
        const LONG expected[4][2] = {{5, 3}, {5, 4}, {5, 7}, {5, 8}};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(features[i].group, expected[i][0]) << i;
            EXPECT_EQ(features[i].feature, expected[i][1]) << i;
        }

        auto caps = definition->get_plotter_capabilities();
        ASSERT_TRUE(caps);
        expect_empty_capabilities(*caps);
        auto cfg = definition->get_plotter_configuration();
        ASSERT_TRUE(cfg);
        expect_empty_configuration(*cfg);

        auto shoebox = definition->get_shoebox();
        ASSERT_TRUE(shoebox);
        auto plancor = shoebox->get_plancor_shoebox();
        ASSERT_TRUE(plancor);
        // These shoebox defaults do not come from the DRC file.
        EXPECT_EQ(text(plancor->get_directory()), "c:\\");
        EXPECT_EQ(text(plancor->get_plot_file_name()), "");

        // The definition shares the fixture's handler rather than holding its own.
        EXPECT_EQ(definition->get_error_handler().get(), handler_.get());
        EXPECT_TRUE(definition->Custom_Config_UI_Available());
        // The creator's own reference is gone; the definition keeps one.
        EXPECT_EQ(SPMP()->reference_count(handler_.get()), 2);
    }
    // With the definition released, only the fixture's reference remains.
    EXPECT_EQ(SPMP()->reference_count(handler_.get()), 1);
    // A successful creation records nothing through the handler.
    EXPECT_EQ(handler_->get_record_count(), 0);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);
}

// ---------------------------------------------------------------------------------------------
// Every way the DRC reading fails.

struct DrcFailure {
    // Also used as the gtest case name, so it must hold only letters, digits and underscores.
    const char* name;
    const char* folder;  // where the DRC file goes: "en-US" or "" (beside the driver)
    const char* drc;     // its text; null: the built file
    // How capture saw the failure: thrown by value from the definition's own checks, or as a
    // pointer from the property-file library.
    Outcome::Kind kind;
    int message_id;
    // For a by-value case this is the definition's throw site; for a pointer case it is the
    // library's load location.
    const char16_t* location;
    const char16_t* detail;  // null: not checked (the property-file library's own text)
};

// Adjacent string literals concatenate, so the macro takes only a literal. For example,
// DIR_WITH("{}") gives {"file_type": 5, "root": {"DPIA_directory": {}}}.
#define DIR_WITH(members) R"({"file_type": 5, "root": {"DPIA_directory": )" members "}}"

// The first case writes the built file only beside the driver, so the language folder holds none.
// The last two break the file itself, so the library's load throws before the definition checks
// anything.
const DrcFailure kDrcFailures[] = {
    {"OnlyBesideTheDriver", "", nullptr, Outcome::ThrewByValue, 103, kInitMetaCaps, u"DRC File"},
    {"DirectoryWithoutChild", "en-US", DIR_WITH("{}"), Outcome::ThrewByValue, 103, kInitMetaCaps, u"node_name"},
    {"FirstChildIsAProperty", "en-US", DIR_WITH(R"({"M": "ZANTO|X"})"), Outcome::ThrewByValue, 103, kInitMetaCaps,
     u"node_name"},
    {"NoDirectoryNode", "en-US", R"({"file_type": 5, "root": {"media": {}}})", Outcome::ThrewByValue, 100,
     kFileLocation, u"pIter"},
    {"DirectoryIsAProperty", "en-US", DIR_WITH(R"("ZANTO|X")"), Outcome::ThrewByValue, 100, kFileLocation, u"pIter"},
    {"DescriptorNoCompoundText", "en-US", DIR_WITH(R"({"M": {"descriptor": "ZANTO MR36x58x", "info": "a|b"}})"),
     Outcome::ThrewByValue, 103, kInitMetaCaps, u"descriptor"},
    {"DescriptorWithTwoBars", "en-US", DIR_WITH(R"({"M": {"descriptor": "a|b|c", "info": "a|b"}})"),
     Outcome::ThrewByValue, 103, kInitMetaCaps, u"descriptor"},
    {"DescriptorNotText", "en-US", DIR_WITH(R"({"M": {"descriptor": 12, "info": "a|b"}})"), Outcome::ThrewByValue, 103,
     kInitMetaCaps, u"descriptor"},
    {"InfoMissing", "en-US", DIR_WITH(R"({"M": {"descriptor": "a|b"}})"), Outcome::ThrewByValue, 103, kInitMetaCaps,
     u"descriptor"},
    {"InfoNoCompoundText", "en-US", DIR_WITH(R"({"M": {"descriptor": "a|b", "info": "ends in \\"}})"),
     Outcome::ThrewByValue, 103, kInitMetaCaps, u"descriptor"},
    {"Truncated", "en-US", R"({"file_type": 5, "root": {"DPIA_directory": {)", Outcome::ThrewPointer, 202,
     u"PM_Object::load", nullptr},
    {"OtherFileType", "en-US", R"({"file_type": 3, "root": {"DPIA_directory": {"M": {}}}})", Outcome::ThrewPointer, 203,
     u"PM_Object::load", nullptr},
};

// gtest prints a parameter through this in failure messages, showing the case name instead of the
// struct's raw bytes.
void PrintTo(const DrcFailure& c, std::ostream* out)
{
    *out << c.name;
}

class PlotterDefinitionDrc : public PlotterDefinition, public ::testing::WithParamInterface<DrcFailure> {};

TEST_P(PlotterDefinitionDrc, FailsWithItsErrorAndLeavesNothingBehind)
{
    const DrcFailure& c = GetParam();
    RuntimeTree tree;
    tree.put_resource_module("en-US");
    // The copy gives put_drc a pointer to pass. A null drc stays null, so the built file is
    // written instead.
    std::string drc_text = c.drc ? c.drc : "";
    put_drc(tree, c.folder, c.drc ? &drc_text : nullptr);
    LoadedDriver driver(tree);
    // The driver must still load with a broken DRC file, because the file is read only when a
    // definition is created.
    ASSERT_EQ(driver.failure(), "");

    const long live = KT_Host_Allocator::live_allocations();
    // Both counts are taken just before the call, so any leak or lost reference is charged to the
    // failed creation alone.
    const int handler_references = SPMP()->reference_count(handler_.get());
    Outcome outcome = create_definition(driver);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live) << describe(outcome);
    // Every reference to the error handler taken on the way was given back.
    EXPECT_EQ(SPMP()->reference_count(handler_.get()), handler_references);

    // This is an ASSERT because the kind decides which of the fields below carry meaning.
    ASSERT_EQ(outcome.kind, c.kind) << describe(outcome);
    EXPECT_EQ(outcome.message_id, c.message_id) << describe(outcome);
    EXPECT_EQ(outcome.location, c.location) << describe(outcome);
    EXPECT_EQ(outcome.severity, 2);
    if (c.kind == Outcome::ThrewByValue) {
        EXPECT_EQ(outcome.detail, c.detail) << describe(outcome);
        // A by-value exception names the language resource module the driver loaded, together with
        // the fixed revision text.
        EXPECT_EQ(outcome.module, driver.resource_module());
        EXPECT_EQ(outcome.revision, kRevision);
        EXPECT_TRUE(outcome.trace.empty()) << describe(outcome);
    } else {
        // The library's exception, passed on with the definition's label added.
        ASSERT_EQ(outcome.trace.size(), 1u) << describe(outcome);
        // The definition adds its own label to the library's exception. The detail must name the
        // DRC file that failed.
        EXPECT_EQ(outcome.trace[0], kInitMetaCaps);
        EXPECT_NE(kvwin::to_utf8(outcome.detail).find("zanto_mr36x58x_en15_32_12.DRC"), std::string::npos)
            << describe(outcome);
    }
    // Failures reach the caller only as exceptions, never as handler records.
    EXPECT_EQ(handler_->get_record_count(), 0);
}

// Names each instance after its case, such as
// Cases/PlotterDefinitionDrc.Truncated/OnlyBesideTheDriver.
INSTANTIATE_TEST_SUITE_P(Cases, PlotterDefinitionDrc, ::testing::ValuesIn(kDrcFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Driver paths around the sizes of the path buffer (64 characters, doubled as needed).

class PlotterDefinitionPath : public PlotterDefinition, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PlotterDefinitionPath, ReadsTheWholeDriverPath)
{
    const std::size_t wanted = GetParam();
    // The tree's driver path is <temporary folder>/kv-startup-XXXXXX/<nest>/lib/kdx/<driver>.
    const std::size_t fixed = (fs::temp_directory_path() / "kv-startup-XXXXXX").string().size() + 1
        + std::string("lib/kdx/").size() + fs::path(KV_TEST_DRIVER_PATH).filename().string().size();
    // The nest needs at least one character plus its separator, hence fixed + 2. For example, with
    // fixed 40 and wanted 64, nest is 64 - 40 - 1 = 23 characters.
    if (wanted < fixed + 2)
        GTEST_SKIP() << "the temporary folder's path is too long for a driver path of " << wanted;
    const std::size_t nest = wanted - fixed - 1;  // one folder name and its separator
    auto tree = standard_tree(std::string(nest, 'p'));
    // Confirms the length arithmetic held before any result relies on it.
    ASSERT_EQ(tree->driver_path().string().size(), wanted);
    LoadedDriver driver(*tree);
    ASSERT_EQ(driver.failure(), "");

    Outcome made = create_definition(driver);
    ASSERT_EQ(made.kind, Outcome::Answered) << describe(made);
    ASSERT_NE(made.answer, nullptr);
    KT_Smart_Pointer<KT_Plotter_Definition> definition(static_cast<KT_Plotter_Definition*>(made.answer));
    // The path must come back whole, not cut at a buffer size such as 64 or 128.
    EXPECT_EQ(text(definition->get_meta_capabilities()->get_driver_path()), tree->driver_path().string());
    EXPECT_EQ(text(definition->get_meta_capabilities()->get_model()->get_name()), "ZANTO MR36x58x");
}

// The longest path the driver's start-up accepts is 259 characters.
INSTANTIATE_TEST_SUITE_P(Lengths, PlotterDefinitionPath,
                         ::testing::Values(std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{127},
                                           std::size_t{128}, std::size_t{129}, std::size_t{255}, std::size_t{256},
                                           std::size_t{257}, std::size_t{259}));

// ---------------------------------------------------------------------------------------------

TEST_F(PlotterDefinition, TwoDefinitionsEachReadTheDrcFileAndEachFreeTheirOwnObjects)
{
    auto tree = standard_tree();
    LoadedDriver driver(*tree);
    ASSERT_EQ(driver.failure(), "");
    // Taken after the driver and factory exist, so each difference counts only a definition's own
    // blocks.
    const long before = KT_Host_Allocator::live_allocations();

    Outcome first = create_definition(driver);
    ASSERT_NE(first.answer, nullptr) << describe(first);
    const long after_first = KT_Host_Allocator::live_allocations();

    // The second definition reads the file again: it sees what the file says now.
    const std::string renamed = edited_drc_text("ZANTO|ZANTO MR36x58x", "ZANTO|ZANTO MR44");
    // Overwrites the language-folder file in place. The first definition already exists, so only
    // the second can see the new name.
    put_drc(*tree, "en-US", &renamed);
    Outcome second = create_definition(driver);
    ASSERT_NE(second.answer, nullptr) << describe(second);
    const long after_second = KT_Host_Allocator::live_allocations();

    auto* one = static_cast<KT_Plotter_Definition*>(first.answer);
    auto* two = static_cast<KT_Plotter_Definition*>(second.answer);
    // The first definition keeps the old name: its model was read once, at creation.
    EXPECT_EQ(text(one->get_meta_capabilities()->get_model()->get_name()), "ZANTO MR36x58x");
    EXPECT_EQ(text(two->get_meta_capabilities()->get_model()->get_name()), "ZANTO MR44");

    // Each holds the same number of host blocks (its factory among them) and frees them all.
    EXPECT_EQ(after_second - after_first, after_first - before);
    // Each object is freed through its virtual destructor. After the first is freed, exactly the
    // second's blocks must remain.
    host_delete(one);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), before + (after_second - after_first));
    host_delete(two);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), before);
}

TEST_F(PlotterDefinition, ItsClassFactoryIsTheDriversOwn)
{
    auto tree = standard_tree();
    LoadedDriver driver(*tree);
    ASSERT_EQ(driver.failure(), "");
    Outcome made = create_definition(driver);
    ASSERT_EQ(made.kind, Outcome::Answered) << describe(made);
    ASSERT_NE(made.answer, nullptr);
    KT_Smart_Pointer<KT_Plotter_Definition> definition(static_cast<KT_Plotter_Definition*>(made.answer));

    // The factory it answers makes the driver's definitions (model from the DRC file), where
    // a standard factory would make an empty one.
    KT_Smart_Pointer<KT_Plotter_Class_Factory> factory = definition->get_class_factory();
    ASSERT_TRUE(factory);
    // A definition from the answered factory reads its model from the DRC file just as the first
    // one did.
    KT_Smart_Pointer<KT_Plotter_Definition> another(factory->KD_Create_Plotter_Definition(handler_));
    ASSERT_TRUE(another);
    ASSERT_TRUE(another->get_meta_capabilities());
    ASSERT_TRUE(another->get_meta_capabilities()->get_model());
    EXPECT_EQ(text(another->get_meta_capabilities()->get_model()->get_name()), "ZANTO MR36x58x");
    // Asked again, it answers the same factory.
    EXPECT_EQ(definition->get_class_factory().get(), factory.get());
}

TEST_F(PlotterDefinition, EveryRefusedAllocationFailsCleanlyWithItsOwnError)
{
    auto tree = standard_tree();
    LoadedDriver driver(*tree);
    ASSERT_EQ(driver.failure(), "");
    // Only by-value exceptions that name this module count as the driver's own throw sites.
    const HMODULE resource = driver.resource_module();

    // Errors of the driver's own throw sites: location, detail, id.
    std::set<std::u16string> seen;
    bool succeeded = false;
    // n picks which host allocation is refused, counting from 1. The loop ends at the first n the
    // creation never reaches, or at the 2000 bound.
    for (unsigned long n = 1; n < 2000 && !succeeded; ++n) {
        const long live = KT_Host_Allocator::live_allocations();
        KT_Host_Allocator::fail_allocation(n);
        Outcome outcome = create_definition(driver);
        // A fault still pending means the call made fewer than n allocations, so it ran unhindered
        // and must have answered.
        const bool fired = KT_Host_Allocator::pending_fault() == 0;
        // Disarmed before any check, so the helper calls and deletes below are not refused.
        KT_Host_Allocator::fail_allocation(0);
        if (!fired) {
            ASSERT_NE(outcome.answer, nullptr) << describe(outcome);
            host_delete(static_cast<KT_Plotter_Definition*>(outcome.answer));
            succeeded = true;
        } else if (n == 1) {
            EXPECT_EQ(outcome.kind, Outcome::Answered) << describe(outcome);
            EXPECT_EQ(outcome.answer, nullptr);
        } else {
            // Never an object handed over half made, and never a foreign exception from the
            // driver's own steps.
            EXPECT_TRUE(outcome.threw_kt()) << "allocation " << n << ": " << describe(outcome);
            if (outcome.answer)
                host_delete(static_cast<KT_Plotter_Definition*>(outcome.answer));
            if (outcome.kind == Outcome::ThrewByValue && outcome.module == resource) {
                EXPECT_EQ(outcome.severity, 2);
                // Each site is keyed as "location detail id", for example "rasterpldef m_cf 100",
                // so repeats collapse into one entry.
                seen.insert(outcome.location + u" " + outcome.detail + u" "
                            + kvwin::from_utf8(std::to_string(outcome.message_id)));
            }
        }
        // After every attempt, failed or not, the heap must be back at its count from before.
        EXPECT_EQ(KT_Host_Allocator::live_allocations(), live) << "allocation " << n << ": " << describe(outcome);
    }
    // The loop must have reached a count the creation did not need; otherwise the 2000 bound cut
    // it short.
    ASSERT_TRUE(succeeded);

    const std::u16string capabilities = u"KT_RASTER_Plotter_Capabilities::KT_RASTER_Plotter_Capabilities";
    // Every listed throw site must have been hit by at least one refused allocation.
    for (const std::u16string& expected :
         {std::u16string(u"rasterpldef m_cf 100"), std::u16string(kInitMetaCaps) + u" pmeta_pmodel_pfamily 100",
          std::u16string(u"rasterpldef buffer 100"), std::u16string(u"rasterpldef pIter 100"),
          std::u16string(kInitMetaCaps) + u" descriptor 103",
          // The capabilities step fails like its configuration twin instead of handing over
          // a definition without capabilities.
          std::u16string(u"rasterpldef plotter_caps 100"), capabilities + u" pCF 100",
          capabilities + u" pMediaCaps 100", capabilities + u" pCustomCaps 100",
          std::u16string(u"rasterpldef plotter_config 100"), std::u16string(u"rasterplcfg pCF 100"),
          std::u16string(u"KT_RASTER_Plotter_Configuration::KT_RASTER_Plotter_Configuration pCustomCfg 100"),
          // Likewise the two shoeboxes.
          std::u16string(u"rasterpldef plancor_shoebox 100"), std::u16string(u"rasterpldef shoebox 100"),
          // The working texts live on the host heap too: their refusals are the definition's
          // own errors, never an exception of the standard library.
          std::u16string(kInitMetaCaps) + u" maker text 100", std::u16string(kInitMetaCaps) + u" DRC File 103",
          std::u16string(kInitMetaCaps) + u" driverlocale 103"}) {
        // In a set, a count of 1 just means the site was seen.
        EXPECT_EQ(seen.count(expected), 1u) << kvwin::to_utf8(expected);
    }
}

}  // namespace
}  // namespace plotdef_test
