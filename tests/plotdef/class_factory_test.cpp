// The driver's class factory and the capabilities and configuration it makes, through the real
// driver module bound by its exported names. The host heap's fault switch refuses each
// allocation in turn to walk every failure path of the creators and constructors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "allocation_trace.h"
#include "driver_host.h"
#include "language_setting.h"

namespace plotdef_test {
namespace {

// Each test starts with the driver loaded without failure text and the host heap's fault switch
// off, and TearDown switches it off again so a test that stops early leaves no refusal armed for
// the next.
class ClassFactory : public SharedDriverSuite {
protected:
    void SetUp() override
    {
        ASSERT_EQ(driver_->failure(), "");
        KT_Host_Allocator::fail_allocation(0);
    }
    void TearDown() override { KT_Host_Allocator::fail_allocation(0); }
};

// Both sets of texts, all null and all given, must give the same empty capabilities; the live
// count of host blocks matching its start shows host_delete freed everything each creation made.
TEST_F(ClassFactory, CapabilitiesCreatorIgnoresItsTextsAndMakesEightEmptyParts)
{
    const long live = KT_Host_Allocator::live_allocations();
    const char16_t* texts[][3] = {{nullptr, nullptr, nullptr}, {u"Family", u"Model", u"My plotter"}};
    for (const auto& t : texts) {
        KT_Plotter_Capabilities* caps = factory().KD_Create_Plotter_Capabilities(t[0], t[1], t[2]);
        ASSERT_NE(caps, nullptr);
        expect_empty_capabilities(*caps);
        host_delete(caps);
    }
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);
}

TEST_F(ClassFactory, ConfigurationCreatorIgnoresItsTextsAndMakesSixEmptyParts)
{
    const long live = KT_Host_Allocator::live_allocations();
    // Empty strings join null and real text, and all three must give the same empty configuration.
    const char16_t* texts[][3] = {{nullptr, nullptr, nullptr}, {u"", u"", u""}, {u"Family", u"Model", u"Mine"}};
    for (const auto& t : texts) {
        KT_Plotter_Configuration* cfg = factory().KD_Create_Plotter_Configuration(t[0], t[1], t[2]);
        ASSERT_NE(cfg, nullptr);
        expect_empty_configuration(*cfg);
        host_delete(cfg);
    }
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);
}

// One factory creator as a test parameter: create calls it on a factory with an error handler,
// which only the definition and caps loader creators pass on.
struct CreatorCase {
    const char* name;
    std::function<void*(KT_Plotter_Class_Factory&, KT_Smart_Pointer<KT_Error_Handler>)> create;
    // The made object's KT_Object side, through which the host may free it.
    std::function<KT_Object*(void*)> object_side;
};

// The made object arrives as void*, so it is first cast back to the creator's own type and only
// then converted with dynamic_cast to its KT_Object base; a direct cast from void* would be right
// only if that base sat at the start of the object.
template <class T>
KT_Object* object_side_of(void* made)
{
    return dynamic_cast<KT_Object*>(static_cast<T*>(made));
}

// The capabilities and configuration entries leave the handler unused, hence the unnamed auto
// parameter.
const CreatorCase kCreators[] = {
    {"Capabilities",
     [](KT_Plotter_Class_Factory& f, auto) -> void* { return f.KD_Create_Plotter_Capabilities(u"a", u"b", u"c"); },
     object_side_of<KT_Plotter_Capabilities>},
    {"Configuration",
     [](KT_Plotter_Class_Factory& f, auto) -> void* { return f.KD_Create_Plotter_Configuration(u"a", u"b", u"c"); },
     object_side_of<KT_Plotter_Configuration>},
    {"Definition", [](KT_Plotter_Class_Factory& f, auto eh) -> void* { return f.KD_Create_Plotter_Definition(eh); },
     object_side_of<KT_Plotter_Definition>},
    {"CapsLoader", [](KT_Plotter_Class_Factory& f, auto eh) -> void* { return f.KD_Create_Caps_Loader(eh); },
     object_side_of<KT_Caps_Loader>},
};

// Lets gtest print a parameter by its name.
void PrintTo(const CreatorCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClassFactoryCreator : public ClassFactory, public ::testing::WithParamInterface<CreatorCase> {};

// fail_allocation(1) refuses the next host allocation, the object itself, so the creator must
// answer null without throwing, leave no host block behind and record no error in the handler.
TEST_P(ClassFactoryCreator, AnswersNullWithoutThrowingWhenTheHostHeapRefusesTheObject)
{
    const CreatorCase& c = GetParam();
    KT_Smart_Pointer<KT_Error_Handler> handler(new KT_Error_Handler());
    ASSERT_TRUE(handler);
    const long live = KT_Host_Allocator::live_allocations();

    KT_Host_Allocator::fail_allocation(1);
    Outcome outcome = capture([&] { return c.create(factory(), handler); });
    // 0 here shows the armed refusal was used rather than left for a later allocation.
    EXPECT_EQ(KT_Host_Allocator::pending_fault(), 0u);
    EXPECT_EQ(outcome.kind, Outcome::Answered) << describe(outcome);
    EXPECT_EQ(outcome.answer, nullptr);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);
    EXPECT_EQ(handler->get_record_count(), 0);

    // And the same creator works once the heap has room again; the host may free the object
    // through its KT_Object side, whose deleting destructor frees the whole object once.
    void* made = c.create(factory(), handler);
    ASSERT_NE(made, nullptr);
    KT_Object* object = c.object_side(made);
    ASSERT_NE(object, nullptr);
    // One delete through the KT_Object base must bring the live count back to its start.
    delete object;
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);
}

// Each instance is named by its case's name.
INSTANTIATE_TEST_SUITE_P(Creators, ClassFactoryCreator, ::testing::ValuesIn(kCreators),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Refusing each allocation of the capabilities and configuration constructors in turn.

struct PartsCase {
    // Which factory method a case calls, and what its errors must carry: the revision text, the
    // locations of the constructor's and the factory's errors, the prefix of host setter errors,
    // and the expected order of both kinds.
    const char* name;
    bool capabilities;
    const char16_t* revision;
    const char16_t* label;             // the constructor's location and trace label
    const char16_t* factory_location;  // location of the "pCF" error
    const char* setter_prefix;         // location of the host setters' errors
    // Error details in the order the refusals produce them, the factory's own first.
    std::vector<std::u16string> details;
    // Setter names without the prefix, in order.
    std::vector<std::string> setters;
};

// For the configuration the factory's error carries a location other than the constructor label;
// for the capabilities both are the same.
const PartsCase kParts[] = {
    {"Capabilities",
     true,
     u"$Workfile: rasterplcaps $ $Revision: 5 $",
     u"KT_RASTER_Plotter_Capabilities::KT_RASTER_Plotter_Capabilities",
     u"KT_RASTER_Plotter_Capabilities::KT_RASTER_Plotter_Capabilities",
     "KT_Std_Plotter_Capabilities::",
     {u"pCF", u"pMediaCaps", u"pIOCaps", u"pPhysPenCaps", u"pRasterCaps", u"pLinetypeCaps", u"pRCMCaps",
      u"pInitTermCaps", u"pCustomCaps"},
     {"set_media_capabilities", "set_io_capabilities", "set_phys_pen_capabilities", "set_raster_capabilities",
      "set_linetype_capabilities", "set_res_color_mem_capabilities", "set_init_term_capabilities",
      "set_custom_capabilities"}},
    {"Configuration",
     false,
     u"$Workfile: rasterplcfg $ $Revision: 5 $",
     u"KT_RASTER_Plotter_Configuration::KT_RASTER_Plotter_Configuration",
     u"rasterplcfg",
     "KT_Std_Plotter_Configuration::",
     {u"pCF", u"pMediaCfg", u"pIOCfg", u"pPhysPenCfg", u"pRCMCfg", u"pInitTermCfg", u"pCustomCfg"},
     {"set_media_configuration", "set_io_configuration", "set_phys_pen_configuration",
      "set_res_color_mem_configuration", "set_init_term_configuration", "set_custom_configuration"}},
};

void PrintTo(const PartsCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClassFactoryParts : public ClassFactory, public ::testing::WithParamInterface<PartsCase> {};

// The events after the refused allocation: no further allocation, and every block the call
// made is freed, the last made first.
void expect_unwound_in_reverse(const std::vector<Heap_Event>& events, const std::string& where)
{
    // Blocks made and not yet freed, newest last. Made A then B, refused, then freed B and A
    // passes; freeing A before B fails the order.
    std::vector<const void*> made;
    bool refused = false;
    for (const Heap_Event& e : events) {
        switch (e.kind) {
        case Heap_Event::Allocated:
            // Nothing may be allocated once the refusal happened.
            EXPECT_FALSE(refused) << where << ": something was made after the refused allocation";
            made.push_back(e.block);
            break;
        case Heap_Event::Refused: refused = true; break;
        case Heap_Event::Freed:
            // ASSERT leaves this function at once, since no later free could match either.
            ASSERT_FALSE(made.empty()) << where << ": freed a block it did not make";
            EXPECT_EQ(e.block, made.back()) << where << ": not freed in reverse order";
            made.pop_back();
            break;
        }
    }
    EXPECT_TRUE(refused) << where;
    // Every block made before the refusal must have been freed by the time the call ended.
    EXPECT_TRUE(made.empty()) << where << ": " << made.size() << " blocks left";
}

// fail_allocation(n) arms a refusal for the n-th host allocation, as this loop relies on. Pass n =
// 1, 2 and so on refuse one allocation each; the first pass whose refusal never fires made fewer
// than n allocations and succeeded, which ends the loop.
TEST_P(ClassFactoryParts, EveryRefusedAllocationIsAnErrorThatLeavesNothingBehind)
{
    const PartsCase& c = GetParam();
    // Probed once; when false the trace sees nothing and the release order check below is skipped.
    const bool traced = Allocation_Trace::active();
    const HMODULE resource = driver_->resource_module();
    ASSERT_NE(resource, nullptr);

    std::vector<std::u16string> part_errors;  // details of the constructor's own errors, in order
    std::vector<std::string> setter_errors;   // setters whose errors arrived, in order
    bool succeeded = false;
    // The bound of 200 stops the loop if creation never succeeds; succeeded then stays false and
    // fails the check after the loop.
    for (unsigned long n = 1; n < 200 && !succeeded; ++n) {
        const std::string where = std::string(c.name) + ", allocation " + std::to_string(n);
        const long live = KT_Host_Allocator::live_allocations();
        Outcome outcome;
        {
            Allocation_Trace trace;
            KT_Host_Allocator::fail_allocation(n);
            outcome = capture([&]() -> void* {
                if (c.capabilities)
                    return factory().KD_Create_Plotter_Capabilities(nullptr, nullptr, nullptr);
                return factory().KD_Create_Plotter_Configuration(nullptr, nullptr, nullptr);
            });
            // A fault still pending means the creation made fewer allocations than n.
            const bool fired = KT_Host_Allocator::pending_fault() == 0;
            // Disarmed before any checking, so host_delete and the rest of the pass cannot be
            // refused.
            KT_Host_Allocator::fail_allocation(0);
            if (!fired) {
                ASSERT_EQ(outcome.kind, Outcome::Answered) << where;
                ASSERT_NE(outcome.answer, nullptr) << where;
                if (c.capabilities) {
                    expect_empty_capabilities(*static_cast<KT_Plotter_Capabilities*>(outcome.answer));
                    host_delete(static_cast<KT_Plotter_Capabilities*>(outcome.answer));
                } else {
                    expect_empty_configuration(*static_cast<KT_Plotter_Configuration*>(outcome.answer));
                    host_delete(static_cast<KT_Plotter_Configuration*>(outcome.answer));
                }
                succeeded = true;
                continue;
            }
            // Refusing the first allocation, the object itself, gives null and no exception, as in
            // the creator test.
            if (n == 1) {
                EXPECT_EQ(outcome.kind, Outcome::Answered) << where << ": " << describe(outcome);
                EXPECT_EQ(outcome.answer, nullptr) << where;
            } else if (traced && outcome.kind == Outcome::ThrewByValue && outcome.trace.empty()) {
                expect_unwound_in_reverse(trace.events(), where);
            }
        }
        // Every pass, failed or not, must leave the live count of host blocks as it found it.
        EXPECT_EQ(KT_Host_Allocator::live_allocations(), live) << where << ": " << describe(outcome);
        if (n == 1)
            continue;

        // Every later refusal must surface as a by-value exception with message id 100.
        ASSERT_EQ(outcome.kind, Outcome::ThrewByValue) << where << ": " << describe(outcome);
        EXPECT_EQ(outcome.message_id, 100) << where;
        const std::string location = kvwin::to_utf8(outcome.location);
        // rfind at position 0 is a starts-with test on the location.
        if (location.rfind(c.setter_prefix, 0) == 0) {
            // A host setter's error, with the constructor's label added once.
            ASSERT_EQ(outcome.trace.size(), 1u) << where << ": " << describe(outcome);
            EXPECT_EQ(outcome.trace[0], c.label) << where;
            const std::string setter = location.substr(std::string(c.setter_prefix).size());
            // Consecutive refusals inside the same setter give one entry: several refusals all
            // reporting set_io_capabilities add it once.
            if (setter_errors.empty() || setter_errors.back() != setter)
                setter_errors.push_back(setter);
            continue;
        }
        // The constructor's own errors come with no trace, from the driver's resource module, at
        // severity 2 and with the case's revision text.
        EXPECT_TRUE(outcome.trace.empty()) << where << ": " << describe(outcome);
        EXPECT_EQ(outcome.module, resource) << where;
        EXPECT_EQ(outcome.revision, c.revision) << where;
        EXPECT_EQ(outcome.severity, 2) << where;
        // Only the factory's error, detail pCF, uses the factory location; each part's error uses
        // the constructor label.
        const std::u16string& expected_location = outcome.detail == u"pCF" ? c.factory_location : c.label;
        EXPECT_EQ(outcome.location, expected_location) << where << ": " << describe(outcome);
        // Same collapsing as for setters, so each part appears once however many refusals it
        // takes.
        if (part_errors.empty() || part_errors.back() != outcome.detail)
            part_errors.push_back(outcome.detail);
    }
    // The loop must have ended with a creation that worked.
    EXPECT_TRUE(succeeded);
    // Each part in its order, the factory first; then each setter's copy in its order.
    EXPECT_EQ(part_errors, c.details);
    EXPECT_EQ(setter_errors, c.setters);
    if (!traced)
        GTEST_LOG_(INFO) << "the host heap's calls are bound inside the library: release order not observed";
}

INSTANTIATE_TEST_SUITE_P(Constructors, ClassFactoryParts, ::testing::ValuesIn(kParts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plotdef_test
