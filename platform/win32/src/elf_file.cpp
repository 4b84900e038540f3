/*
 * Finds a named section in a little-endian ELF file, 32- or 64-bit. It reads the identification
 * bytes, the file header, the section header table and the section-name string table with
 * positioned reads, checking each offset and size against the file's size. The first section with
 * that name that takes up file bytes is returned. read_elf_section reopens the file and reads that
 * section's bytes. Any failure gives nullopt.
 */
#include "elf_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace kvwin::detail {

namespace {

// Closes the descriptor when it goes out of scope, unless it is negative. It cannot be copied, so
// it is closed only once.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool read_at(int fd, void* buffer, std::size_t size, std::uint64_t offset)
{
    auto* p = static_cast<char*>(buffer);
    // pread may return fewer bytes than asked, so the loop continues. End of file (0) or an error
    // gives false, and the buffer may then be partly filled.
    while (size > 0) {
        ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

template <typename Ehdr, typename Shdr>
std::optional<SectionInfo> find_in(int fd, std::uint64_t file_size, const char* name)
{
    Ehdr header{};
    // The section table is read directly into an array of Shdr, so an entry size other than
    // sizeof(Shdr) is rejected. A zero section count, or a name-table index past the table, is
    // rejected too.
    if (!read_at(fd, &header, sizeof header, 0) || header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0
        || header.e_shstrndx >= header.e_shnum) {
        return std::nullopt;
    }
    const std::uint64_t table_size = static_cast<std::uint64_t>(header.e_shnum) * sizeof(Shdr);
    // Comparing against file_size - offset instead of adding offset and size avoids overflow.
    if (header.e_shoff > file_size || table_size > file_size - header.e_shoff) {
        return std::nullopt;
    }
    std::vector<Shdr> sections(header.e_shnum);
    if (!read_at(fd, sections.data(), table_size, header.e_shoff)) {
        return std::nullopt;
    }
    const Shdr& names = sections[header.e_shstrndx];
    // The name table is also capped at 16 MiB (16 << 20).
    if (names.sh_offset > file_size || names.sh_size > file_size - names.sh_offset || names.sh_size > (16u << 20)) {
        return std::nullopt;
    }
    // The extra zero byte ends the last name even if the table itself does not.
    std::vector<char> strings(names.sh_size + 1, '\0');
    if (!read_at(fd, strings.data(), names.sh_size, names.sh_offset)) {
        return std::nullopt;
    }
    for (const Shdr& s : sections) {
        if (s.sh_name < names.sh_size && std::strcmp(strings.data() + s.sh_name, name) == 0
            && s.sh_type != SHT_NOBITS) {
            if (s.sh_offset > file_size || s.sh_size > file_size - s.sh_offset) {
                return std::nullopt;
            }
            return SectionInfo{s.sh_addr, s.sh_offset, s.sh_size};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<SectionInfo> find_elf_section(const std::string& path, const char* name)
{
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    unsigned char ident[EI_NIDENT] = {};
    // The headers are read into the structs without byte swapping, and only little-endian files
    // are accepted.
    if (!read_at(fd.get(), ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0
        || ident[EI_DATA] != ELFDATA2LSB) {
        return std::nullopt;
    }
    const auto file_size = static_cast<std::uint64_t>(st.st_size);
    if (ident[EI_CLASS] == ELFCLASS64) {
        return find_in<Elf64_Ehdr, Elf64_Shdr>(fd.get(), file_size, name);
    }
    if (ident[EI_CLASS] == ELFCLASS32) {
        return find_in<Elf32_Ehdr, Elf32_Shdr>(fd.get(), file_size, name);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> read_elf_section(const std::string& path, const char* name)
{
    auto section = find_elf_section(path, name);
    if (!section) {
        return std::nullopt;
    }
    // The file is opened again by path, and read at the offset found earlier.
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<std::uint8_t> bytes(section->size);
    if (fd.get() < 0 || !read_at(fd.get(), bytes.data(), bytes.size(), section->offset)) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace kvwin::detail
