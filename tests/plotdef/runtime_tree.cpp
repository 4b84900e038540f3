/*
 * Builds a throwaway runtime tree under a unique temporary folder, optionally nested deeper:
 * lib/kdx is created, each .so file of the platform library folder is linked into lib, and the
 * driver is copied into lib/kdx. The destructor removes the whole temporary folder. Helpers place
 * the resource module, list loaded modules whose path ends in Res.dll, and widen paths.
 */
#include "runtime_tree.h"

#include <stdlib.h>

#include <stdexcept>
#include <vector>

namespace startup_test {

RuntimeTree::RuntimeTree(const std::string& nest)
{
    std::string pattern = (fs::temp_directory_path() / "kv-startup-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX inside the string, so pattern then holds the created
    // name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    temp_ = pattern;
    // root_ lies below temp_, so removing temp_ also removes any nest folders.
    root_ = nest.empty() ? temp_ : temp_ / nest;
    fs::create_directories(kdx_dir());
    // Links to the platform libraries, so that the driver finds them as in the real tree.
    for (const fs::directory_entry& e : fs::directory_iterator(KV_TEST_LIB_DIR)) {
        if (e.is_regular_file() && e.path().extension() == ".so") {
            fs::create_symlink(e.path(), root_ / "lib" / e.path().filename());
        }
    }
    fs::copy_file(KV_TEST_DRIVER_PATH, driver_path());
}

RuntimeTree::~RuntimeTree()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    fs::remove_all(temp_, ec);
}

fs::path RuntimeTree::driver_path() const
{
    return kdx_dir() / fs::path(KV_TEST_DRIVER_PATH).filename();
}

fs::path RuntimeTree::put_resource_module(const std::string& sub_folder)
{
    fs::path dir = sub_folder.empty() ? kdx_dir() : kdx_dir() / sub_folder;
    fs::create_directories(dir);
    fs::path target = dir / fs::path(KV_TEST_RESOURCE_PATH).filename();
    fs::copy_file(KV_TEST_RESOURCE_PATH, target, fs::copy_options::overwrite_existing);
    return target;
}

std::vector<fs::path> loaded_resource_modules()
{
    HMODULE modules[256] = {};
    DWORD needed = 0;
    std::vector<fs::path> found;
    if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof(modules), &needed)) {
        return found;
    }
    // needed can exceed the buffer, so at most 256 handles are read.
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 256; ++i) {
        WCHAR path[1024] = {};
        DWORD n = GetModuleFileNameW(modules[i], path, 1024);
        std::string p = kvwin::to_utf8(std::u16string_view(path, n));
        // 7 is the length of "Res.dll".
        if (p.size() >= 7 && p.compare(p.size() - 7, 7, "Res.dll") == 0) {
            found.emplace_back(p);
        }
    }
    return found;
}

std::u16string wide(const fs::path& p)
{
    return kvwin::from_utf8(p.string());
}

}  // namespace startup_test
