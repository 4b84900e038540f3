// Shared pieces of the device base tests: a private scratch folder, file helpers and plotter
// definitions that send the output to a given place.
#pragma once

#include <string>

#include "plotcfg/plot_status.h"
#include "plotcfg/plotter_definition.h"

namespace devbase_test {

// A new folder under the temporary folder, removed with everything in it at the end.
class Scratch_Folder {
public:
    Scratch_Folder();
    Scratch_Folder(const Scratch_Folder&) = delete;
    Scratch_Folder& operator=(const Scratch_Folder&) = delete;
    ~Scratch_Folder();

    const std::string& path() const noexcept { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::string listing() const;

private:
    std::string m_path;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
bool file_exists(const std::string& path);

// The output of a plot, as the host configures it.
struct Output_Setup {
    std::u16string plot_file_name;  // the Plancor shoebox's plot-file name
    std::u16string port_name;       // the plotter IO configuration's port
    bool plot_to_file = false;      // the plotter IO configuration's plot-to-file switch
    KT_Plot_Status* plot_status = nullptr;
};

// A standard definition with a shoebox and a configuration for `setup`; the caller deletes it.
KT_Std_Plotter_Definition* make_definition(const Output_Setup& setup);

std::u16string wide(const std::string& text);

}  // namespace devbase_test
