// A private copy of the runtime tree for one test: lib/ with links to the platform libraries,
// lib/kdx/ with a copy of the driver, and the language resource module wherever the case puts
// it. Removed again when the test ends.
#pragma once

#include <filesystem>
#include <string>

#include <windows.h>

namespace startup_test {

namespace fs = std::filesystem;

class RuntimeTree {
public:
    // nest: folders between the temporary folder and the tree (to make long paths).
    explicit RuntimeTree(const std::string& nest = "");
    ~RuntimeTree();
    RuntimeTree(const RuntimeTree&) = delete;
    RuntimeTree& operator=(const RuntimeTree&) = delete;

    const fs::path& root() const { return root_; }
    fs::path kdx_dir() const { return root_ / "lib" / "kdx"; }
    fs::path driver_path() const;
    // The resource module in a sub-folder of the driver's folder ("" = beside the driver).
    fs::path put_resource_module(const std::string& sub_folder);

private:
    fs::path temp_;
    fs::path root_;
};

// The process's modules (loaded through LoadLibraryW) whose file name ends in "Res.dll".
std::vector<fs::path> loaded_resource_modules();

std::u16string wide(const fs::path& p);

}  // namespace startup_test
