// The modules loaded the way the driver loads them: LoadLibraryW by full path (which starts
// them through their entry point) and GetProcAddress by name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "module_harness.h"

namespace pm_test {
namespace {

// Copies each char into one char16_t of the same value, with no multibyte conversion, so the path
// reaches LoadLibraryW exactly as its 8-bit text reads.
std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The driver's form of the path: the program's folder and "drv\" with Windows separators.
std::u16string module_path(const char* file)
{
    // Joins KV_TEST_BIN_DIR, "/drv\\" and the file name, so the path mixes both separators in the
    // same way as JobRecords::set_folder builds the folder.
    return wide(std::string(KV_TEST_BIN_DIR) + "/drv\\" + file);
}

TEST(PrintModuleLoadLibrary, EntryPointsRunAJob)
{
    HMODULE module_handle = LoadLibraryW(module_path(kPrintModuleFileA).c_str());
    ASSERT_NE(module_handle, nullptr);
    // Only the four entry points called below are taken as typed pointers; BandOut, ResetJob and
    // TerminatePageEx are only checked to exist, because the bands go through send_page, which
    // calls BandOut through module() and not through this handle.
    auto init_job = print_module_entry<InitJobProc>(GetProcAddress(module_handle, kInitJobName));
    auto init_page = print_module_entry<InitPageProc>(GetProcAddress(module_handle, kInitPageName));
    auto terminate_page = print_module_entry<TerminatePageProc>(GetProcAddress(module_handle, kTerminatePageName));
    auto destroy_job = print_module_entry<DestroyJobProc>(GetProcAddress(module_handle, kDestroyJobName));
    ASSERT_NE(init_job, nullptr);
    ASSERT_NE(init_page, nullptr);
    ASSERT_NE(GetProcAddress(module_handle, kBandOutName), nullptr);
    ASSERT_NE(GetProcAddress(module_handle, kResetJobName), nullptr);
    ASSERT_NE(GetProcAddress(module_handle, kTerminatePageExName), nullptr);
    EXPECT_EQ(GetProcAddress(module_handle, "DllMain"), nullptr);

    // Script counts and the sink are reset through the harness's module(), because the write
    // callback in JobRecords delivers into the shared sink().
    module().script_reset();
    sink().clear();
    JobRecords records(kMatteColor360, 3, 2);
    std::int32_t job = 0;
    ASSERT_EQ(init_job(&job, &records.setup, &records.modules), 0) << module().last_refusal();
    ASSERT_EQ(init_page(job, &records.color), 0);
    ASSERT_EQ(send_page(job, random_page(3, 2, 13)), 0);
    ASSERT_EQ(terminate_page(job), 0);
    ASSERT_EQ(destroy_job(job), 0);
    EXPECT_TRUE(decode(sink().bytes).ok);
    // FreeLibrary answers non-zero on success, which EXPECT_TRUE checks.
    EXPECT_TRUE(FreeLibrary(module_handle));
}

TEST(PrintModuleLoadLibrary, SiblingsStart)
{
    // Each sibling is only loaded and freed again; the test passes if loading by full path
    // succeeds.
    for (const char* file : {kFirstSiblingFileA, kSecondSiblingFileA, kColor10SiblingFileA}) {
        SCOPED_TRACE(file);
        HMODULE sibling = LoadLibraryW(module_path(file).c_str());
        ASSERT_NE(sibling, nullptr);
        EXPECT_TRUE(FreeLibrary(sibling));
    }
}

}  // namespace
}  // namespace pm_test
