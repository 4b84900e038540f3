// The texts and version information the driver module and its language resource module carry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "res/resource.h"

namespace {

// Pairs a string-table id with the exact UTF-16 text expected for it.
struct StringCase {
    UINT id;
    const char16_t* text;
};

// Texts that other parts of the driver and the host read; the rest are carried unread.
const StringCase kLanguageStrings[] = {
    {IDS_MAKER_FORMAT, u" - by %s"},
    {IDS_ERR_MEMORY_ALLOCATION, u"INTERNAL ERROR - Memory allocation"},
    {IDS_ERR_UNEXPECTED_NULL, u"INTERNAL ERROR - Unexpected NULL pointer"},
    {IDS_ERR_DEVICE_INIT, u"INTERNAL ERROR - Device initialization failure"},
    {IDS_ERR_DRIVER_INIT, u"INTERNAL ERROR - Driver initialization failure"},
    {IDS_ERR_FILE_WRITER_LOAD, u"Image Engine File Writer DLL load failure"},
    {IDS_ERR_MAIN_IMAGE_CREATE, u"Image Engine main image creation failure"},
    {IDS_ERR_IMAGE_INVALID, u"Image Engine: Image is invalid"},
    {IDS_ERR_WRITE_CONTEXT, u"Image Engine make write context failure"},
    {IDS_ERR_PALETTE_INSTALL, u"Kavel palette install failure"},
    {IDS_ERR_COLOR_SYSTEM, u"Invalid color system or palette depth"},
};

// Texts carried only by the driver module; the language module must answer empty for each id.
const StringCase kDriverOnlyStrings[] = {
    {IDS_CUSTOM_PROPERTIES_TITLE, u" Driver - by ZANTO : Custom Properties"},
    {IDS_COLOR_WHITE, u"White"},
    {IDS_COLOR_RED, u"Red"},
    {IDS_COLOR_YELLOW, u"Yellow"},
    {IDS_COLOR_GREEN, u"Green"},
    {IDS_COLOR_CYAN, u"Cyan"},
    {IDS_COLOR_BLUE, u"Blue"},
    {IDS_COLOR_MAGENTA, u"Magenta"},
    {IDS_COLOR_BLACK, u"Black"},
    {IDS_OTHER_COLORS, u"Other Colors"},
};

// LoadStringW returns the count of characters copied and 0 for a missing id, so an absent string
// comes back empty; at most 4095 characters fit with the terminator.
std::u16string load(HMODULE m, UINT id)
{
    WCHAR buffer[4096] = {};
    int n = LoadStringW(m, id, buffer, 4096);
    return std::u16string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Both modules are loaded once for the whole suite from build-time paths; a failed load leaves its
// handle null, which each test asserts first.
class Modules : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        resource_ = LoadLibraryW(kvwin::from_utf8(KV_TEST_RESOURCE_PATH).c_str());
        driver_ = LoadLibraryW(kvwin::from_utf8(KV_TEST_DRIVER_PATH).c_str());
    }
    static void TearDownTestSuite()
    {
        if (driver_ != nullptr)
            FreeLibrary(driver_);
        if (resource_ != nullptr)
            FreeLibrary(resource_);
    }
    static HMODULE resource_;
    static HMODULE driver_;
};
HMODULE Modules::resource_ = nullptr;
HMODULE Modules::driver_ = nullptr;

TEST_F(Modules, BothCarryTheMakerErrorAndDetailTexts)
{
    ASSERT_NE(resource_, nullptr);
    ASSERT_NE(driver_, nullptr);
    for (const StringCase& c : kLanguageStrings) {
        EXPECT_EQ(load(resource_, c.id), c.text) << "language module, string " << c.id;
        EXPECT_EQ(load(driver_, c.id), c.text) << "driver module, string " << c.id;
    }
    // Every id 100..117 exists in both.
    for (UINT id = 100; id <= 117; ++id) {
        EXPECT_FALSE(load(resource_, id).empty()) << id;
        EXPECT_FALSE(load(driver_, id).empty()) << id;
    }
}

TEST_F(Modules, ColourNamesAndTitleOnlyInTheDriverModule)
{
    ASSERT_NE(resource_, nullptr);
    ASSERT_NE(driver_, nullptr);
    for (const StringCase& c : kDriverOnlyStrings) {
        EXPECT_EQ(load(driver_, c.id), c.text) << c.id;
        // Relies on load() turning a missing id into an empty string.
        EXPECT_EQ(load(resource_, c.id), u"") << c.id;
    }
}

// Reads one value from the 040904B0 string table of the version block; a failed or empty lookup
// yields <missing> so the mismatch shows in the message.
std::u16string query_string(const std::vector<BYTE>& info, const std::u16string& key)
{
    LPVOID value = nullptr;
    UINT length = 0;
    std::u16string path = u"\\StringFileInfo\\040904B0\\" + key;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || value == nullptr || length == 0) {
        return u"<missing>";
    }
    // The returned length counts the terminating null, so one character is dropped.
    return std::u16string(static_cast<const WCHAR*>(value), length - 1);
}

TEST(DriverVersion, KeysValuesAndTheOneTranslation)
{
    std::u16string file = kvwin::from_utf8(KV_TEST_DRIVER_PATH);
    DWORD handle = 0;
    // handle is an out value handed on to GetFileVersionInfoW.
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), handle, size, info.data()));

    LPVOID translations = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), u"\\VarFileInfo\\Translation", &translations, &length));
    // Four bytes means exactly one translation entry.
    ASSERT_EQ(length, 4u);
    // Read as one little-endian DWORD, the entry's two 16-bit words appear in the reverse order of
    // the 040904B0 table name used by query_string.
    EXPECT_EQ(*static_cast<const DWORD*>(translations), 0x04B00409u);

    const std::pair<const char16_t*, const char16_t*> keys[] = {
        {u"CompanyName", u"ZANTO"},
        {u"InternalName", u"ZANTO"},
        {u"FileDescription", u"Kavel Raster Printer Driver"},
        {u"FileVersion", u"12.0.0.0.0"},
        {u"ProductVersion", u"12.0.0.0.0"},
        {u"ProductName", u"Kavel"},
        {u"OriginalFilename", u"zanto_mr36x58x_en15_32_12.kdx"},
        {u"ModulePlatform", u"1"},
        {u"ModuleType", u"00000001"},
    };
    for (const auto& [key, value] : keys) {
        EXPECT_EQ(query_string(info, key), value) << kvwin::to_utf8(key);
    }
}

}  // namespace
