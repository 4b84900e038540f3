// The driver module's export table, read from the built file: exactly the names the host binds
// and nothing else.
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <stdio.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <windows.h>

#include "host/driver_binding.h"

namespace {

// The names the host binds by, as the compiler writes them.
const std::set<std::string> kExports = {
    "KT_RASTER_Plotter_Class_Factory::KT_RASTER_Plotter_Class_Factory()",
    "RASTER_DRC_Caps_Loader::RASTER_DRC_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler>)",
    "RASTER_DRC_Caps_Loader::RASTER_DRC_Caps_Loader()",
    "KT_RASTER_Plotter_Class_Factory::~KT_RASTER_Plotter_Class_Factory()",
    "KT_RASTER_Plotter_Definition::CustomConfigure(HWND__*)",
    "KT_RASTER_Plotter_Definition::Custom_Config_UI_Available()",
    "KT_RASTER_Plotter_Class_Factory::KD_Create_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler>) const",
    "KT_RASTER_Plotter_Class_Factory::KD_Create_Plotter_Capabilities(char16_t const*, char16_t const*, char16_t "
    "const*) const",
    "KT_RASTER_Plotter_Class_Factory::KD_Create_Plotter_Configuration(char16_t const*, char16_t const*, char16_t "
    "const*) const",
    "KT_RASTER_Plotter_Class_Factory::KD_Create_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler>) const",
    "RASTER_DRC_Caps_Loader::Load(KT_Smart_Pointer<KT_Plotter_Definition>, KT_Caps_Loader::Load_Policy)",
    "KT_RASTER_Plotter_Definition::get_driver_hints_helpfile(KT_String&, KT_String&)",
    "KT_RASTER_Plotter_Definition::get_true_device_colors(KT_Smart_Pointer<KT_Palette>) const",
    "KD_Create_Plotter_Device",
};

// __cxa_demangle returns a malloc'ed buffer, which std::free releases. A plain C name fails to
// demangle and comes back unchanged, as KD_Create_Plotter_Device does.
std::string demangle(const std::string& symbol)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : symbol;
}

// Defined symbols of the dynamic symbol table (nm -D --defined-only), as symbol names.
std::set<std::string> exported_symbols(const std::string& file)
{
    std::set<std::string> symbols;
    // Single quotes keep a path with spaces as one argument to nm.
    std::string command = "nm -D --defined-only '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return symbols;
    }
    char line[4096];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream in(line);
        std::string address, kind, name;
        // Each line reads as address, type letter and symbol name. A line that does not split into
        // three fields is skipped.
        if (in >> address >> kind >> name) {
            symbols.insert(name);
        }
    }
    // A nonzero pclose status means nm failed, and the symbol set would be incomplete.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return symbols;
}

// Compares demangled names, so each kExports entry reads as the compiler writes the declaration.
TEST(DriverExportTable, HoldsExactlyTheHostsNames)
{
    std::set<std::string> symbols = exported_symbols(KV_TEST_DRIVER_PATH);
    ASSERT_FALSE(symbols.empty());
    std::set<std::string> names;
    for (const std::string& s : symbols) {
        names.insert(demangle(s));
    }
    EXPECT_EQ(names, kExports);
    // No entry point and no other plain name either.
    EXPECT_EQ(symbols.count("DllMain"), 0u);
}

// One export can list several mangled symbols, as a constructor's complete and base variants do.
// Each must be present and demangle to the export's name.
TEST(DriverExportTable, HostBindsEveryExportedName)
{
    std::set<std::string> bound;
    std::set<std::string> symbols = exported_symbols(KV_TEST_DRIVER_PATH);
    for (const kavel::DriverExport& e : kavel::driver_exports()) {
        bound.insert(e.name);
        for (const char* symbol : e.symbols) {
            EXPECT_EQ(symbols.count(symbol), 1u) << symbol;
            EXPECT_EQ(demangle(symbol), e.name);
        }
    }
    EXPECT_EQ(bound, kExports);
}

TEST(DriverExportTable, HostRefusesAModuleWithoutTheNames)
{
    // The language resource module exports none of them.
    HMODULE other = LoadLibraryW(kvwin::from_utf8(KV_TEST_RESOURCE_PATH).c_str());
    ASSERT_NE(other, nullptr);
    kavel::DriverBinding binding;
    // The binding fails and lists every export as missing, with the constructor left unbound.
    EXPECT_FALSE(binding.bind(other));
    EXPECT_EQ(std::set<std::string>(binding.missing().begin(), binding.missing().end()), kExports);
    EXPECT_EQ(binding.factory_constructor(), nullptr);
    FreeLibrary(other);
}

}  // namespace
