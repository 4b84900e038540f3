/*
 * Gives the device base tests a private folder plus whole-file read, write and exists helpers, and
 * builds plotter definitions from an Output_Setup. Scratch_Folder makes a unique folder under the
 * temporary path when constructed and removes it with all its contents when destroyed.
 * make_definition fills a Plancor shoebox and an IO configuration from the setup, then attaches
 * the shoebox and a new standard configuration to a new definition that the caller deletes.
 */
#include "devbase_test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "plotcfg/plotter_configuration.h"
#include "plotcfg/plotter_parts.h"
#include "plotcfg/shoebox.h"
#include "win32/text.h"

namespace devbase_test {

Scratch_Folder::Scratch_Folder()
{
    // mkdtemp needs the pattern to end in XXXXXX and replaces them in place. A failure throws, so
    // no object exists without its folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "devbase-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

Scratch_Folder::~Scratch_Folder()
{
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// Names are sorted and joined by single spaces, for example "a.plt b.txt". An empty folder gives
// an empty string.
std::string Scratch_Folder::listing() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

std::string read_file(const std::string& path)
{
    // Binary mode keeps bytes unchanged. A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& contents)
{
    // trunc replaces any earlier contents. A failure to open or write goes unreported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

bool file_exists(const std::string& path)
{
    // F_OK tests only that the path exists, not whether it can be read.
    return ::access(path.c_str(), F_OK) == 0;
}

std::u16string wide(const std::string& text)
{
    return kvwin::from_utf8(text);
}

KT_Std_Plotter_Definition* make_definition(const Output_Setup& setup)
{
    auto* definition = new KT_Std_Plotter_Definition();
    // Covers a new that answers null instead of throwing.
    if (!definition)
        throw std::runtime_error("no definition");

    // The plot-file settings go into the Plancor shoebox before it is attached to the shoebox, and
    // the shoebox before it is attached to the definition.
    KT_Plancor_Shoebox plancor;
    plancor.set_plot_file_name(setup.plot_file_name.c_str());
    plancor.set_plot_status(setup.plot_status);
    KT_Shoebox shoebox;
    shoebox.set_plancor_shoebox(&plancor);
    definition->set_shoebox(&shoebox);

    // The port and plot-to-file switch are set on the IO configuration before it is handed to the
    // heap-allocated configuration, which the definition then receives.
    auto* configuration = new KT_Std_Plotter_Configuration();
    KT_Plotter_IO_Configuration io;
    io.set_port_name(setup.port_name.c_str());
    io.set_plot_to_file(setup.plot_to_file);
    configuration->set_io_configuration(&io);
    definition->set_plotter_configuration(configuration);
    return definition;
}

}  // namespace devbase_test
