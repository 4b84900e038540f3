// Version information read from a module file as data, and queries into its VS_VERSIONINFO
// tree. Each node: u16 length, u16 value length, u16 type (1: text), key (terminated UTF-16),
// padding to 4 bytes, value, padding to 4 bytes, children. Text values count characters
// with the terminator, binary values count bytes.
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "elf_file.h"
#include "resformat.h"
#include "resource_internal.h"
#include "win32/path.h"
#include "win32/resource.h"
#include "win32/system.h"
#include "win32/text.h"

namespace {

// The version resource of a module file; error set when there is none.
std::optional<std::vector<std::uint8_t>> read_version(LPCWSTR file, DWORD& error)
{
    if (file == nullptr || file[0] == u'\0') {
        error = ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    const std::string path = kvwin::to_posix_path(file);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    auto section = kvwin::detail::read_elf_section(path, kvwin::resformat::kSectionName);
    if (!section || !kvwin::detail::valid_directory(section->data(), section->size())) {
        error = ERROR_RESOURCE_DATA_NOT_FOUND;
        return std::nullopt;
    }
    std::uint32_t count = 0;
    std::memcpy(&count, section->data() + 12, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        kvwin::resformat::Entry e{};
        std::memcpy(&e, section->data() + kvwin::resformat::kHeaderSize + i * kvwin::resformat::kEntrySize, sizeof e);
        if (e.type == kvwin::resformat::kTypeVersion && e.size >= 6) {
            return std::vector<std::uint8_t>(section->begin() + e.offset, section->begin() + e.offset + e.size);
        }
    }
    error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return std::nullopt;
}

struct Node {
    std::size_t start = 0;
    std::size_t end = 0;  // start + length, within the parent
    std::uint16_t value_length = 0;
    std::uint16_t type = 0;
    std::u16string key;
    std::size_t value = 0;     // offset of the value
    std::size_t children = 0;  // offset of the first child
};

std::uint16_t u16_at(const std::uint8_t* block, std::size_t offset)
{
    std::uint16_t v = 0;
    std::memcpy(&v, block + offset, 2);
    return v;
}

std::size_t align4(std::size_t n)
{
    return (n + 3) & ~static_cast<std::size_t>(3);
}

// Parses the node at start, which must end by limit.
std::optional<Node> parse_node(const std::uint8_t* block, std::size_t start, std::size_t limit)
{
    if (start + 6 > limit) {
        return std::nullopt;
    }
    Node node;
    node.start = start;
    const std::uint16_t length = u16_at(block, start);
    if (length < 6 || start + length > limit) {
        return std::nullopt;
    }
    node.end = start + length;
    node.value_length = u16_at(block, start + 2);
    node.type = u16_at(block, start + 4);
    std::size_t p = start + 6;
    for (;;) {
        if (p + 2 > node.end) {
            return std::nullopt;
        }
        const char16_t c = u16_at(block, p);
        p += 2;
        if (c == u'\0') {
            break;
        }
        node.key += c;
    }
    node.value = align4(p);
    const std::size_t value_bytes = node.type == 1 ? node.value_length * 2u : node.value_length;
    if (node.value + value_bytes > node.end) {
        return std::nullopt;
    }
    node.children = align4(node.value + value_bytes);
    return node;
}

bool same_key(const std::u16string& a, const std::u16string& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle)
{
    if (handle != nullptr) {
        *handle = 0;
    }
    DWORD error = 0;
    const auto version = read_version(file, error);
    if (!version) {
        SetLastError(error);
        return 0;
    }
    return static_cast<DWORD>(version->size());
}

BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD size, LPVOID data)
{
    if (data == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD error = 0;
    const auto version = read_version(file, error);
    if (!version) {
        SetLastError(error);
        return FALSE;
    }
    // A smaller buffer receives the beginning of the tree; its root length is cut to match so
    // that queries never read past the buffer.
    const std::size_t n = std::min<std::size_t>(size, version->size());
    std::memcpy(data, version->data(), n);
    if (n >= 2 && n < version->size()) {
        const auto cut = static_cast<std::uint16_t>(n);
        std::memcpy(data, &cut, 2);
    }
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* length)
{
    if (length != nullptr) {
        *length = 0;
    }
    if (block == nullptr || sub_block == nullptr || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const std::size_t total = u16_at(bytes, 0);
    auto node = parse_node(bytes, 0, total);
    if (!node) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    // Walk the path one key at a time, without regard to case.
    std::u16string path(sub_block);
    std::size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == u'\\') {
            ++pos;
        }
        if (pos >= path.size()) {
            break;
        }
        std::size_t next = path.find(u'\\', pos);
        if (next == std::u16string::npos) {
            next = path.size();
        }
        const std::u16string key = path.substr(pos, next - pos);
        pos = next;
        std::optional<Node> found;
        for (std::size_t child = node->children; child + 6 <= node->end;) {
            auto candidate = parse_node(bytes, child, node->end);
            if (!candidate) {
                break;
            }
            if (same_key(candidate->key, key)) {
                found = candidate;
                break;
            }
            child = align4(candidate->end);
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        node = found;
    }
    *buffer = const_cast<std::uint8_t*>(bytes + node->value);
    if (length != nullptr) {
        *length = node->value_length;
    }
    // A present value answers TRUE also when it is empty (length 0), as Windows does.
    return TRUE;
}
