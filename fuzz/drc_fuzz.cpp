// Fuzz target over the property-file reader: any bytes as a DRC file are loaded, and when the
// load succeeds every member is walked and every value measured and copied, element by
// element, and every text split as a compound text. A load either succeeds or throws one of
// its documented exceptions; the answers agree with each other (a value fits the size the
// reader measured for it) and nothing is read or written outside a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "kavel/object.h"
#include "plotcfg/exception.h"
#include "pm/pm.h"
#include "win32/text.h"

namespace {

std::string g_file;
std::u16string g_wide_file;

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

void walk_value(const PM_Object& pm, const std::u16string& path, int index)
{
    const LONG size = pm.getPropertySize(path.c_str(), index);
    const int type = pm.getPropertyType(path.c_str(), index);
    if (size < 0) {
        return;
    }
    check(size < PM_MAX_FILE_BYTES * 4);
    // One byte more than needed: the reader writes exactly the value.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size) + 1, 0xA5);
    check(pm.GetProperty(path.c_str(), buffer.data(), size, index));
    check(buffer[static_cast<std::size_t>(size)] == 0xA5);
    // A buffer one byte short is refused and left untouched.
    if (size > 0) {
        std::vector<unsigned char> small(static_cast<std::size_t>(size) - 1, 0x5A);
        check(!pm.GetProperty(path.c_str(), small.empty() ? nullptr : small.data(), size - 1, index));
        for (unsigned char byte : small) {
            check(byte == 0x5A);
        }
    }
    if (type == PM_VALUE_TEXT && index >= 0 && size >= 2) {
        const std::u16string text(reinterpret_cast<const char16_t*>(buffer.data()),
                                  static_cast<std::size_t>(size) / 2 - 1);
        WCHAR first[64];
        WCHAR second[64];
        extract_compound_str_ex(text.c_str(), first, 64, second, 64);
        std::vector<WCHAR> big_first(text.size() + 1);
        std::vector<WCHAR> big_second(text.size() + 1);
        extract_compound_str_ex(text.c_str(), big_first.data(), static_cast<DWORD>(big_first.size()), big_second.data(),
                                static_cast<DWORD>(big_second.size()));
        extract_compound_str_ex(text.c_str(), nullptr, 0, big_second.data(), static_cast<DWORD>(big_second.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char name[] = "/tmp/drc_fuzz.XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        std::perror("drc_fuzz: mkstemp");
        std::abort();
    }
    close(fd);
    g_file = name;
    g_wide_file = kvwin::from_utf8(g_file);
    std::atexit([] { unlink(g_file.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(g_file.c_str(), "wb");
    if (!file) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);

    const long live = KT_Host_Allocator::live_allocations();
    {
        PM_Object pm;
        try {
            pm.load(g_wide_file.c_str(), PM_FILE_TYPE_DRC, u"\\");
        } catch (KT_Exception* error) {
            const int id = error->get_message_id();
            check(id >= PM_MSG_FILE_OPEN && id <= PM_MSG_ROOT);
            delete error;
        }
        if (pm.isLoaded()) {
            PM_Iterator* iterator = pm.newIterator(u"\\", 0);
            check(iterator != nullptr);
            while (const PM_Node* node = iterator->nextNode()) {
                const std::u16string path = node->getPath();
                const LONG count = pm.getElementCount(path.c_str());
                check(count >= 0);
                if (node->getType() == PM_NODE) {
                    continue;
                }
                walk_value(pm, path, -1);
                const LONG elements = node->getType() == PM_LIST ? count : 1;
                for (LONG i = 0; i < elements && i < 64; ++i) {
                    walk_value(pm, path, static_cast<int>(i));
                }
                walk_value(pm, path, static_cast<int>(elements));  // one past the end: nothing
            }
            delete iterator;
        }
    }
    // Every host object of the load and the walk is gone again.
    check(KT_Host_Allocator::live_allocations() == live);
    return 0;
}
