// Module loading with DLL start-up, lookups and the bare-name search.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "probe.h"

namespace {

const std::string kModuleDir = KV_TEST_MODULE_DIR;
const std::string kSearchDir = KV_TEST_SEARCH_DIR;

// Joins folder and file name with a forward slash and converts the UTF-8 result to UTF-16 for the
// W functions.
std::u16string module_path(const std::string& dir, const char* name)
{
    return kvwin::from_utf8(dir + "/" + name);
}

// GetProcAddress returns a FARPROC; copying its bits with memcpy gives the caller's exact
// function-pointer type without a cast between function-pointer types, and a missing export still
// comes back as a null F that tests can ASSERT on.
template <typename F>
F proc(HMODULE module, const char* name)
{
    FARPROC p = GetProcAddress(module, name);
    F f = nullptr;
    std::memcpy(&f, &p, sizeof f);
    return f;
}

// The first call passes no buffer and only learns the byte count; the second fills a vector sized
// to needed / sizeof(HMODULE), so three loaded images give 3 * sizeof(HMODULE) bytes and three
// handles.
std::vector<HMODULE> process_modules()
{
    DWORD needed = 0;
    EXPECT_TRUE(EnumProcessModules(GetCurrentProcess(), nullptr, 0, &needed));
    std::vector<HMODULE> modules(needed / sizeof(HMODULE));
    EXPECT_TRUE(EnumProcessModules(GetCurrentProcess(), modules.data(), needed, &needed));
    return modules;
}

// Resetting the probe in SetUp makes every test's attach and detach counts start from zero,
// whatever earlier tests loaded.
class Win32Modules : public ::testing::Test {
protected:
    void SetUp() override { probe_reset(); }
};

// Loading one path twice returns the same handle and raises a reference count: the first
// FreeLibrary only drops it to one, so there is no detach and the name still resolves; the second
// free detaches and unloads, after which the stale handle is rejected.
TEST_F(Win32Modules, LoadTwiceFreeTwiceAttachesAndDetachesOnce)
{
    const auto path = module_path(kModuleDir, "counting.dll");
    HMODULE first = LoadLibraryW(path.c_str());
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryW(path.c_str());
    EXPECT_EQ(first, second);
    EXPECT_EQ(probe_count("counting", DLL_PROCESS_ATTACH), 1);
    auto value = proc<int (*)()>(first, "counting_value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 42);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(probe_count("counting", DLL_PROCESS_DETACH), 0);
    EXPECT_EQ(GetModuleHandleW(u"counting.dll"), first);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(probe_count("counting", DLL_PROCESS_DETACH), 1);
    EXPECT_EQ(probe_count("counting", DLL_PROCESS_ATTACH), 1);
    EXPECT_EQ(GetModuleHandleW(u"counting.dll"), nullptr);
    // Clearing the error first proves that ERROR_MOD_NOT_FOUND comes from this FreeLibrary and not
    // from an earlier call.
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Win32Modules, ModuleIsReloadedAfterTheLastFree)
{
    const auto path = module_path(kModuleDir, "counting.dll");
    // Each round loads and fully frees, so the next load must attach again: after round 1 both
    // counts are 1, after round 2 both are 2.
    for (int round = 1; round <= 2; ++round) {
        HMODULE m = LoadLibraryW(path.c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(FreeLibrary(m));
        EXPECT_EQ(probe_count("counting", DLL_PROCESS_ATTACH), round);
        EXPECT_EQ(probe_count("counting", DLL_PROCESS_DETACH), round);
    }
}

TEST_F(Win32Modules, ModulesStillLoadedAreDetachedAtProcessExit)
{
    const auto path = module_path(kModuleDir, "counting.dll");
    // The block runs in a child process that exits with the module still loaded; the detach at
    // exit gets a non-null reserved argument, which makes counting.dll print the line matched
    // here, and exit code 3 marks a failed load so it cannot pass.
    EXPECT_EXIT(
        {
            if (LoadLibraryW(path.c_str()) == nullptr) {
                std::exit(3);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "counting: detached at process exit");
}

TEST_F(Win32Modules, RefusedAttachFailsTheLoadAndDetaches)
{
    // refusing.dll returns FALSE on attach, so the load yields null with ERROR_DLL_INIT_FAILED,
    // yet its entry point is still called once for detach and nothing stays in the module list.
    const auto path = module_path(kModuleDir, "refusing.dll");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(probe_count("refusing", DLL_PROCESS_ATTACH), 1);
    EXPECT_EQ(probe_count("refusing", DLL_PROCESS_DETACH), 1);
    EXPECT_EQ(GetModuleHandleW(u"refusing.dll"), nullptr);
    EXPECT_EQ(process_modules().size(), 1u);  // only the program
}

TEST_F(Win32Modules, ModuleWithoutEntryPointJustLoads)
{
    // Without an entry point there are no probe calls, but exports resolve and the module frees
    // normally.
    HMODULE m = LoadLibraryW(module_path(kModuleDir, "noentry.dll").c_str());
    ASSERT_NE(m, nullptr);
    auto value = proc<int (*)()>(m, "noentry_value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 5);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(Win32Modules, MissingOrBrokenModules)
{
    // Three failures that must be told apart: no such file, a file that exists but is not a
    // module, and a null name.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(module_path(kModuleDir, "absent.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    SetLastError(0);
    // Going two folders up reaches a plain text file, so the error is ERROR_BAD_EXE_FORMAT rather
    // than ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(LoadLibraryW(module_path(kModuleDir + "/../..", "CMakeCache.txt").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
}

TEST_F(Win32Modules, GetProcAddressSeesOnlyTheModulesOwnExports)
{
    // Lookups see only names the module itself exports: neither its entry point, nor a symbol of
    // the probe library it links to, nor any ordinal.
    HMODULE m = LoadLibraryW(module_path(kModuleDir, "counting.dll").c_str());
    ASSERT_NE(m, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, "DllMain"), nullptr);  // the entry point is not exported
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(m, "probe_record"), nullptr);               // belongs to a dependency
    EXPECT_EQ(GetProcAddress(m, reinterpret_cast<LPCSTR>(1)), nullptr);  // ordinals
    // Its version script exports one name; the resources are found all the same.
    EXPECT_EQ(GetProcAddress(m, "KvResourceDirectory"), nullptr);
    EXPECT_NE(FindResourceW(m, MAKEINTRESOURCEW(1), RT_VERSION), nullptr);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(Win32Modules, EnumProcessModulesListsProgramThenLoadedModules)
{
    // Loading a before b fixes the expected order: the program first, then modules in load order.
    HMODULE a = LoadLibraryW(module_path(kModuleDir, "noentry.dll").c_str());
    HMODULE b = LoadLibraryW(module_path(kModuleDir, "counting.dll").c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const auto modules = process_modules();
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[0], GetModuleHandleW(nullptr));
    EXPECT_EQ(modules[1], a);
    EXPECT_EQ(modules[2], b);
    // A one-handle buffer still succeeds: only the first slot is written, and needed reports bytes
    // for all three so a caller can grow the buffer and retry.
    DWORD needed = 0;
    HMODULE one[1] = {};
    EXPECT_TRUE(EnumProcessModules(GetCurrentProcess(), one, sizeof one, &needed));
    EXPECT_EQ(needed, 3 * sizeof(HMODULE));
    EXPECT_EQ(one[0], modules[0]);
    FreeLibrary(b);
    FreeLibrary(a);
}

TEST_F(Win32Modules, ModuleFileNameOfModuleAndProgram)
{
    HMODULE m = LoadLibraryW(module_path(kModuleDir, "noentry.dll").c_str());
    ASSERT_NE(m, nullptr);
    // The reported names are fully resolved paths, compared against realpath of the module file
    // and, for a null handle, of /proc/self/exe; once the module is freed its handle yields 0 and
    // ERROR_MOD_NOT_FOUND.
    char16_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(m, buffer, MAX_PATH);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath((kModuleDir + "/noentry.dll").c_str(), resolved), nullptr);
    EXPECT_EQ(kvwin::to_utf8(std::u16string(buffer, n)), resolved);
    ASSERT_NE(realpath("/proc/self/exe", resolved), nullptr);
    const DWORD p = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    EXPECT_EQ(kvwin::to_utf8(std::u16string(buffer, p)), resolved);
    FreeLibrary(m);
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(m, buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Win32Modules, ModuleFileNameTruncation)
{
    char16_t full[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, full, MAX_PATH);
    // More than four characters are needed so that the size-4 case truncates.
    ASSERT_GT(length, 4u);
    // size is the buffer size passed, answer the expected return, kept the characters left before
    // the terminator, error the last error; with size equal to length the call returns length but
    // keeps length - 1 characters plus a terminator.
    struct Case {
        DWORD size;
        DWORD answer;
        std::size_t kept;
        DWORD error;
    };
    const Case cases[] = {
        {length + 1, length, length, 0},      {length, length, length - 1, ERROR_INSUFFICIENT_BUFFER},
        {4, 4, 3, ERROR_INSUFFICIENT_BUFFER}, {1, 1, 0, ERROR_INSUFFICIENT_BUFFER},
        {0, 0, 0, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        char16_t buffer[MAX_PATH];
        // Pre-filling with '#' shows that a zero size writes nothing, and that a truncating call
        // still ends the string within its size, since u16string(buffer) stops at the terminator.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, c.size), c.answer);
        EXPECT_EQ(GetLastError(), c.error);
        if (c.size > 0) {
            EXPECT_EQ(std::u16string(buffer), std::u16string(full, c.kept));
        } else {
            EXPECT_EQ(buffer[0], u'#');
        }
    }
}

TEST_F(Win32Modules, BareNameIsSearchedBesideTheLoadingModuleNotTheCurrentFolder)
{
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(kSearchDir.c_str()), 0);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"neighbour.dll"), nullptr);  // only in the current folder
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // Restoring the working folder before going on keeps it from leaking into later tests.
    ASSERT_EQ(chdir(previous), 0);

    HMODULE loader = LoadLibraryW(module_path(kSearchDir, "loader.dll").c_str());
    ASSERT_NE(loader, nullptr);
    auto load = proc<HMODULE (*)(LPCWSTR)>(loader, "loader_load");
    ASSERT_NE(load, nullptr);
    HMODULE neighbour = load(u"neighbour.dll");
    ASSERT_NE(neighbour, nullptr);
    HMODULE plain = load(u"neighbour");  // no extension: ".dll" is added
    EXPECT_EQ(plain, neighbour);
    HMODULE again = load(u"NEIGHBOUR.DLL");  // module names compare without regard to case
    EXPECT_EQ(again, neighbour);
    EXPECT_EQ(GetModuleHandleW(u"NEIGHBOUR.DLL"), neighbour);  // loaded names compare without case
    auto value = proc<int (*)()>(neighbour, "neighbour_value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 9);
    // Three loads of the same module took three references, so each is freed separately, and the
    // loader last.
    FreeLibrary(again);
    FreeLibrary(plain);
    FreeLibrary(neighbour);
    FreeLibrary(loader);
}

TEST_F(Win32Modules, DriveLetterAndBackslashesAreMapped)
{
    // A drive prefix and backslashes are added to an absolute path; the module must load and be
    // found by this same Windows-form name.
    std::u16string path = u"C:" + module_path(kModuleDir, "noentry.dll");
    for (auto& c : path) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    HMODULE m = LoadLibraryW(path.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetModuleHandleW(path.c_str()), m);
    FreeLibrary(m);
}

}  // namespace
