// The tests' host: a private runtime tree with the driver, its language resource module and
// its DRC file, the driver loaded with LoadLibraryW and bound by its exported names exactly as
// kavel binds it, and the driver's class factory made through the exported constructor.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "host/driver_binding.h"
#include "kavel/object.h"
#include "plotcfg/plotcfg.h"
#include "language_setting.h"
#include "runtime_tree.h"

namespace plotdef_test {

namespace fs = std::filesystem;
using startup_test::RuntimeTree;

inline constexpr const char16_t* kRevision = u"$Workfile: rasterpldef $ $Revision: 24 $";
inline constexpr const char16_t* kInitMetaCaps = u"KT_RASTER_Plotter_Definition::initMetaCaps";
inline constexpr const char16_t* kFileLocation = u"rasterpldef";

// The built DRC file's text.
std::string built_drc_text();
// The built DRC file's text with `from` replaced by `to` (`from` must be there).
std::string edited_drc_text(const std::string& from, const std::string& to);

// Puts a DRC file into a sub-folder of the tree's driver folder ("" = beside the driver);
// `text` null: a copy of the built one.
fs::path put_drc(const RuntimeTree& tree, const std::string& sub_folder, const std::string* text = nullptr);

// The driver loaded from a tree, bound, with its class factory.
class LoadedDriver {
public:
    explicit LoadedDriver(const RuntimeTree& tree);
    ~LoadedDriver();
    LoadedDriver(const LoadedDriver&) = delete;
    LoadedDriver& operator=(const LoadedDriver&) = delete;

    // Empty when the driver loaded, bound and made its factory; else what went wrong.
    const std::string& failure() const { return failure_; }
    HMODULE module() const { return module_; }
    const kavel::DriverBinding& binding() const { return binding_; }
    KT_Plotter_Class_Factory* factory() const { return factory_ ? factory_->get() : nullptr; }
    // The language resource module the driver loaded (the module its exceptions name).
    HMODULE resource_module() const;
    // An exported symbol of the driver.
    FARPROC symbol(const char* name) const { return GetProcAddress(module_, name); }

private:
    HMODULE module_ = nullptr;
    kavel::DriverBinding binding_;
    std::unique_ptr<kavel::DriverFactory> factory_;
    std::string failure_;
    fs::path resource_path_;
};

// A tree with the resource module and the built DRC file in the language folder.
std::unique_ptr<RuntimeTree> standard_tree(const std::string& nest = "");

// A test suite whose tests share one driver, loaded in English from a standard tree.
class SharedDriverSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        startup_test::set_language(u"en-US");
        tree_ = standard_tree().release();
        driver_ = new LoadedDriver(*tree_);
    }
    static void TearDownTestSuite()
    {
        delete driver_;
        delete tree_;
        driver_ = nullptr;
        tree_ = nullptr;
        startup_test::restore_language();
    }

    static KT_Plotter_Class_Factory& factory() { return *driver_->factory(); }

    inline static RuntimeTree* tree_ = nullptr;
    inline static LoadedDriver* driver_ = nullptr;
};

// A driver's text as UTF-8, for comparisons and messages.
inline std::string text(const WCHAR* t)
{
    return kvwin::to_utf8(t);
}

// What a call into the driver did: answered a pointer, or threw.
struct Outcome {
    enum Kind { Answered, ThrewByValue, ThrewPointer, ThrewOther } kind = Answered;
    void* answer = nullptr;
    HINSTANCE module = nullptr;
    int message_id = 0;
    int severity = 0;
    std::u16string location;
    std::u16string detail;
    std::u16string revision;
    std::vector<std::u16string> trace;

    bool threw_kt() const { return kind == ThrewByValue || kind == ThrewPointer; }
};

// Runs `call` and records what it did; a pointer exception is deleted after it is recorded.
Outcome capture(const std::function<void*()>& call);

std::string describe(const Outcome& outcome);

// Checks (gtest) that every part is there and empty: eight for capabilities, six for a
// configuration.
void expect_empty_capabilities(const KT_Plotter_Capabilities& caps);
void expect_empty_configuration(const KT_Plotter_Configuration& cfg);

// Frees an object the driver made, through its virtual destructor (as the host does).
template <class T>
void host_delete(T* object)
{
    delete object;
}

}  // namespace plotdef_test
