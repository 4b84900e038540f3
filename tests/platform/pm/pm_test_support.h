// Helpers of the property-file tests: a private scratch folder and the load-error check.
#pragma once

#include <string>

#include "pm/pm.h"

namespace pmtest {

// A folder of its own under the test's temporary folder, removed with its files at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes `bytes` into the file `name` of the folder; answers its POSIX path.
    std::string write(const std::string& name, const std::string& bytes) const;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::u16string wide(const std::string& utf8);
std::string narrow(const std::u16string& text);
std::string read_file(const std::string& path);

// What a failed load threw.
struct LoadFailure {
    bool threw_pointer = false;
    int message_id = 0;
    int severity = 0;
    std::string detail;
    std::string location;
    bool module_null = false;
};

// Loads and catches the KT_Exception pointer (deleting it).
LoadFailure load_failure(PM_Object& pm, const std::u16string& path, int file_type, const char16_t* root);

// A property file holding `root_members` (the inside of "root": {...}) and file type 5.
std::string property_file(const std::string& root_members, int file_type = 5);

}  // namespace pmtest
