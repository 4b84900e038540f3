// Start-up of the driver module: where it finds its language resource module, what it shows
// when there is none, and that unloading frees it. Each case loads the real driver from its
// own copy of the runtime tree.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "language_setting.h"
#include "runtime_tree.h"

namespace startup_test {
namespace {

constexpr const char16_t* kNotFoundText = u"DLL not found: ZANTO_MR36X58X_en15_32_12Res.dll";

class DriverStartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        kvwin::headless_backend().clear();
        set_language(u"en-US");  // the default, whatever the environment says
    }
    void TearDown() override { restore_language(); }

    // Resource modules loaded from this case's tree.
    std::vector<fs::path> resource_modules_in(const RuntimeTree& tree)
    {
        std::vector<fs::path> in_tree;
        for (const fs::path& p : loaded_resource_modules()) {
            std::string s = p.lexically_normal().string();
            if (s.rfind(tree.root().string(), 0) == 0) {
                in_tree.push_back(p);
            }
        }
        return in_tree;
    }
};

struct PlacementCase {
    const char* name;
    std::optional<std::u16string> language;  // nothing: the default, "en-US"
    std::vector<std::string> placed;         // folders that get a resource module
    std::optional<std::string> used;         // the folder whose module is loaded; nothing: refused

    friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
};

const PlacementCase kPlacements[] = {
    {"LanguageFolder", std::nullopt, {"en-US"}, "en-US"},
    {"BesideDriver", std::nullopt, {""}, ""},
    {"BothPlacesTheSubFolderWins", std::nullopt, {"", "en-US"}, "en-US"},
    {"Neither", std::nullopt, {}, std::nullopt},
    {"OnlyAnotherLanguage", std::nullopt, {"de-DE"}, std::nullopt},
    {"ConfiguredLanguage", u"de-DE", {"", "de-DE", "en-US"}, "de-DE"},
    {"EmptyLanguageBesideDriver", u"", {""}, ""},
    {"EmptyLanguageIgnoresTheDefaultFolder", u"", {"en-US"}, std::nullopt},
};

class DriverPlacement : public DriverStartUp, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(DriverPlacement, LoadsTheRightResourceModuleOrRefuses)
{
    const PlacementCase& c = GetParam();
    if (c.language) {
        set_language(*c.language);
    }
    RuntimeTree tree;
    std::vector<fs::path> placed;
    for (const std::string& folder : c.placed) {
        placed.push_back(tree.put_resource_module(folder));
    }

    SetLastError(0);
    HMODULE driver = LoadLibraryW(wide(tree.driver_path()).c_str());
    auto boxes = kvwin::headless_backend().message_boxes();

    if (!c.used) {
        EXPECT_EQ(driver, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kNotFoundText);
        EXPECT_EQ(boxes[0].style & MB_TYPEMASK, MB_OK);
        EXPECT_EQ(boxes[0].caption, u"zanto_mr36x58x_en15_32_12");
        EXPECT_TRUE(resource_modules_in(tree).empty());
        return;
    }

    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(boxes.empty());
    std::vector<fs::path> loaded = resource_modules_in(tree);
    ASSERT_EQ(loaded.size(), 1u);
    fs::path expected = c.used->empty() ? tree.kdx_dir() : tree.kdx_dir() / *c.used;
    expected /= fs::path(KV_TEST_RESOURCE_PATH).filename();
    EXPECT_TRUE(fs::equivalent(loaded[0], expected)) << loaded[0] << " is not " << expected;

    EXPECT_TRUE(FreeLibrary(driver));
    EXPECT_TRUE(resource_modules_in(tree).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverPlacement, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverStartUp, UnloadingFreesTheResourceModuleOnce)
{
    RuntimeTree tree;
    fs::path resource = tree.put_resource_module("en-US");
    // The test holds its own reference: after the driver goes, exactly that one must remain.
    HMODULE own = LoadLibraryW(wide(resource).c_str());
    ASSERT_NE(own, nullptr);

    HMODULE driver = LoadLibraryW(wide(tree.driver_path()).c_str());
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(FreeLibrary(driver));
    EXPECT_EQ(GetModuleHandleW(wide(resource).c_str()), own);

    EXPECT_TRUE(FreeLibrary(own));
    EXPECT_EQ(GetModuleHandleW(wide(resource).c_str()), nullptr);
}

TEST_F(DriverStartUp, ReloadAfterUnloadStartsAgain)
{
    RuntimeTree tree;
    tree.put_resource_module("en-US");
    for (int round = 0; round < 2; ++round) {
        HMODULE driver = LoadLibraryW(wide(tree.driver_path()).c_str());
        ASSERT_NE(driver, nullptr) << "round " << round;
        EXPECT_EQ(resource_modules_in(tree).size(), 1u);
        EXPECT_TRUE(FreeLibrary(driver));
        EXPECT_TRUE(resource_modules_in(tree).empty());
    }
    EXPECT_TRUE(kvwin::headless_backend().message_boxes().empty());
}

TEST_F(DriverStartUp, APathTooLongForTheBuffersIsRefusedNotCut)
{
    // A driver path of more than 260 characters cannot be held; the driver must not try a cut or
    // relative path (which the loader would take from somewhere else) and refuses instead.
    std::string nest;
    while (nest.size() < 280) {
        nest += "long-folder-name-for-the-path/";
    }
    RuntimeTree tree(nest);
    tree.put_resource_module("en-US");
    tree.put_resource_module("");
    HMODULE driver = LoadLibraryW(wide(tree.driver_path()).c_str());
    EXPECT_EQ(driver, nullptr);
    auto boxes = kvwin::headless_backend().message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kNotFoundText);
    EXPECT_TRUE(resource_modules_in(tree).empty());
    if (driver != nullptr) {
        FreeLibrary(driver);
    }
}

}  // namespace
}  // namespace startup_test
