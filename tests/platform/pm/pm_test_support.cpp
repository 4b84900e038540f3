/*
 * Test helpers for property-file loading. ScratchFolder makes a unique folder under the system
 * temporary directory with mkdtemp, and write() places files in it; the destructor deletes the
 * folder and its contents. load_failure runs PM_Object::load and turns a thrown KT_Exception
 * pointer into a plain LoadFailure value, deleting the exception. The other functions convert
 * between UTF-8 and UTF-16 through kvwin, read whole files, and build property-file text.
 */
#include "pm_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "plotcfg/exception.h"
#include "win32/text.h"

namespace pmtest {

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of a
    // std::string rather than a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "pm_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Gives the owner full rights on the folder first, so remove_all can still delete its entries
    // after a test removed write permission; both calls report errors into `ignored`, so the
    // destructor never throws.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchFolder::write(const std::string& name, const std::string& bytes) const
{
    const std::string file = m_path + "/" + name;
    // trunc replaces any earlier file of that name; binary keeps the bytes unchanged.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file);
    }
    return file;
}

std::u16string wide(const std::string& utf8)
{
    return kvwin::from_utf8(utf8);
}
std::string narrow(const std::u16string& text)
{
    return kvwin::to_utf8(text);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    // istreambuf_iterator reads every byte, including whitespace and newlines, until end of file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LoadFailure load_failure(PM_Object& pm, const std::u16string& path, int file_type, const char16_t* root)
{
    LoadFailure failure;
    // Only KT_Exception pointers are caught; any other exception reaches the caller. When load
    // does not throw, the result keeps threw_pointer false and its zero defaults.
    try {
        pm.load(path.c_str(), file_type, root);
    } catch (KT_Exception* error) {
        failure.threw_pointer = true;
        failure.message_id = error->get_message_id();
        failure.severity = error->severity();
        failure.detail = narrow(error->get_detail());
        // A null location becomes an empty string, so narrow is never given null.
        failure.location = error->get_location() ? narrow(error->get_location()) : std::string();
        failure.module_null = error->get_module() == nullptr;
        delete error;
    }
    return failure;
}

std::string property_file(const std::string& root_members, int file_type)
{
    // For example, property_file("\"a\": 1") gives {"file_type": 5, "root": {"a": 1}}, because the
    // default of 5 comes from the header.
    return "{\"file_type\": " + std::to_string(file_type) + ", \"root\": {" + root_members + "}}";
}

}  // namespace pmtest
