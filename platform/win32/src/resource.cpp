// Resource lookups in a loaded module's resource directory: strings, dialogs, bitmaps.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "elf_file.h"
#include "module_internal.h"
#include "resformat.h"
#include "resource_internal.h"
#include "win32/resource.h"
#include "win32/system.h"
#include "win32/text.h"

namespace kvwin::detail {

namespace {

// One cached answer per module: data and size stay null and 0 when the module has no valid
// directory, so a failed lookup is cached too and the ELF file is not read again for that module.
struct Directory {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Function-local statics are built on first use, so the lock and the map exist before any lookup
// touches them; the lock guards every access to the map.
std::mutex& cache_lock()
{
    static std::mutex lock;
    return lock;
}

std::map<HMODULE, Directory>& cache()
{
    static std::map<HMODULE, Directory> directories;
    return directories;
}

// Reads four bytes in host byte order through memcpy, so p needs no particular alignment.
std::uint32_t read_u32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// Validates the header first, then every entry. The count is widened to 64 bits so a huge count
// cannot wrap: 0x10000000 entries times 16 is 2^32, which would be 0 in 32 bits. Each entry is
// tested as size > total - offset rather than offset + size > total, so the sum cannot overflow:
// with total 64, offset 60 and size 8, 8 > 4 rejects it. Sorting and 4-byte alignment of the data
// are not checked.
bool valid_directory(const std::uint8_t* data, std::size_t size)
{
    using namespace resformat;
    if (data == nullptr || size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0 || read_u32(data + 4) != kVersion) {
        return false;
    }
    const std::uint32_t total = read_u32(data + 8);
    const std::uint32_t count = read_u32(data + 12);
    if (total > size || total < kHeaderSize || static_cast<std::uint64_t>(count) * kEntrySize > total - kHeaderSize) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e{};
        std::memcpy(&e, data + kHeaderSize + i * kEntrySize, sizeof e);
        if (e.offset > total || e.size > total - e.offset) {
            return false;
        }
    }
    return true;
}

// Scans the entries linearly, so the sort order is not relied on, and the data must already have
// passed valid_directory. Without a language, the first entry in table order with that type and id
// is returned. On failure the most specific reason is chosen: with entries (6,1) and (6,2), asking
// for type 6, id 3 sees the type but not the id, giving ERROR_RESOURCE_NAME_NOT_FOUND. On success
// error is left untouched.
const resformat::Entry* find_entry(const std::uint8_t* data, std::uint16_t type, std::uint16_t id,
                                   std::optional<std::uint16_t> language, DWORD& error)
{
    using namespace resformat;
    const std::uint32_t count = read_u32(data + 12);
    const auto* entries = reinterpret_cast<const Entry*>(data + kHeaderSize);
    bool type_seen = false;
    bool name_seen = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        if (e.type != type) {
            continue;
        }
        type_seen = true;
        if (e.id != id) {
            continue;
        }
        name_seen = true;
        if (!language || *language == e.language) {
            return &e;
        }
    }
    error = !type_seen ? ERROR_RESOURCE_TYPE_NOT_FOUND
        : !name_seen   ? ERROR_RESOURCE_NAME_NOT_FOUND
                       : ERROR_RESOURCE_LANG_NOT_FOUND;
    return nullptr;
}

// The cache is keyed by the module's base, and the lock is held across the ELF section read so two
// threads cannot both fill the same slot. The section's link-time address plus the load bias gives
// its address in memory, and an address of 0 is treated as no directory. The size returned is the
// total from the header, not the section size. When find_module fails, size is left as the caller
// passed it.
const std::uint8_t* resource_directory(HMODULE module, std::size_t& size)
{
    const auto info = find_module(module);
    if (!info) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(cache_lock());
    auto known = cache().find(info->base);
    if (known != cache().end()) {
        size = known->second.size;
        return known->second.data;
    }
    Directory directory;
    if (auto section = find_elf_section(info->path, resformat::kSectionName)) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(info->bias + section->address);
        if (section->address != 0 && valid_directory(data, section->size)) {
            directory.data = data;
            directory.size = read_u32(data + 8);
        }
    }
    cache()[info->base] = directory;
    size = directory.size;
    return directory.data;
}

// Drops the cached answer for that key, so the next lookup reads the module's section again.
void forget_resources(HMODULE module)
{
    std::lock_guard<std::mutex> guard(cache_lock());
    cache().erase(module);
}

// A resource name or type as a number: MAKEINTRESOURCE values and "#123" strings.
std::optional<std::uint16_t> resource_number(LPCWSTR name)
{
    // A MAKEINTRESOURCE value is its low 16 bits. For a "#" string the decimal digits are
    // accumulated: "#123" gives 1, then 12, then 123. A lone "#", any non-digit, or a value past
    // 0xFFFF such as "#70000" gives nullopt. The in-loop test stops before another multiply once
    // the value exceeds 0xFFFF, so the unsigned long never overflows.
    if (name == nullptr) {
        return std::nullopt;
    }
    if (IS_INTRESOURCE(name)) {
        return static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(name));
    }
    if (name[0] != u'#') {
        return std::nullopt;
    }
    unsigned long value = 0;
    const char16_t* p = name + 1;
    if (*p == u'\0') {
        return std::nullopt;
    }
    for (; *p != u'\0'; ++p) {
        if (*p < u'0' || *p > u'9' || value > 0xFFFF) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned long>(*p - u'0');
    }
    if (value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace kvwin::detail

using namespace kvwin::detail;

namespace {

// Reports errors in a fixed order: no directory, then an unusable type, then an unusable name,
// then the reason find_entry chose. The handle returned is a pointer to the entry inside the
// module's mapped directory.
HRSRC find_resource(HMODULE module, LPCWSTR type, LPCWSTR name, std::optional<std::uint16_t> language)
{
    std::size_t size = 0;
    const std::uint8_t* directory = resource_directory(module, size);
    if (directory == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const auto type_number = resource_number(type);
    const auto name_number = resource_number(name);
    if (!type_number) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!name_number) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    DWORD error = 0;
    const auto* entry = find_entry(directory, *type_number, *name_number, language, error);
    if (entry == nullptr) {
        SetLastError(error);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<kvwin::resformat::Entry*>(entry));
}

// The entry behind a handle, checked to lie in the module's directory.
const kvwin::resformat::Entry* entry_of(HMODULE module, HRSRC resource, const std::uint8_t*& directory)
{
    // Accepts only a pointer on a 16-byte entry boundary after the header and within the
    // directory's total size. For a directory at D, D+48 is offset 32 from the entry table, 32 %
    // 16 is 0, so it is the third entry; D+20 is rejected.
    std::size_t size = 0;
    directory = resource_directory(module, size);
    const auto* p = reinterpret_cast<const std::uint8_t*>(resource);
    if (directory == nullptr || p < directory + kvwin::resformat::kHeaderSize
        || p + kvwin::resformat::kEntrySize > directory + size
        || (p - directory - kvwin::resformat::kHeaderSize) % kvwin::resformat::kEntrySize != 0) {
        return nullptr;
    }
    return reinterpret_cast<const kvwin::resformat::Entry*>(p);
}

}  // namespace

// The public order is name then type, swapped for find_resource, and no language is required, so
// the first matching entry in table order wins.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    return find_resource(module, type, name, std::nullopt);
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    // Language 0 (neutral) takes any language, as the plain lookup does.
    return find_resource(module, type, name, language == 0 ? std::nullopt : std::optional<std::uint16_t>(language));
}

// The resource is not copied: the result points straight at its data inside the module's
// directory, so no allocation is made and none needs to be freed.
HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    const std::uint8_t* directory = nullptr;
    const auto* entry = entry_of(module, resource, directory);
    if (entry == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return const_cast<std::uint8_t*>(directory + entry->offset);
}

// Loaded data is already a plain pointer, so locking returns it unchanged.
LPVOID LockResource(HGLOBAL data)
{
    return data;
}

// Nothing was allocated, so there is nothing to release; the call reports FALSE for every handle.
BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}

// A handle that fails the entry_of check gives 0 and ERROR_RESOURCE_DATA_NOT_FOUND.
DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    const std::uint8_t* directory = nullptr;
    const auto* entry = entry_of(module, resource, directory);
    if (entry == nullptr) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return entry->size;
}

// A string id selects block id / 16 + 1 and slot id % 16: for id 35, block 3 and slot 3, reached
// by skipping slots 0 to 2 by their lengths. A block that is missing or cut short leaves text
// null, so the result is "not found". A missing block gives a null handle, which LoadResource
// refuses. Ids above 0xFFFF are never looked up.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int cch)
{
    if (buffer == nullptr || cch < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* text = nullptr;
    std::uint16_t length = 0;
    if (id <= 0xFFFF) {
        HRSRC block = FindResourceW(instance, MAKEINTRESOURCEW((id >> 4) + 1), RT_STRING);
        const auto* data = static_cast<const std::uint8_t*>(LoadResource(instance, block));
        const DWORD size = block != nullptr ? SizeofResource(instance, block) : 0;
        if (data != nullptr) {
            std::size_t offset = 0;
            for (UINT index = 0; index <= (id & 15); ++index) {
                if (offset + 2 > size) {
                    break;
                }
                std::uint16_t n = 0;
                std::memcpy(&n, data + offset, 2);
                if (offset + 2 + n * 2u > size) {
                    break;
                }
                if (index == (id & 15)) {
                    text = reinterpret_cast<const char16_t*>(data + offset + 2);
                    length = n;
                }
                offset += 2 + n * 2u;
            }
        }
    }
    // With cch 0 a pointer to the text is written into the buffer's own bytes instead of
    // characters.
    if (cch == 0) {
        // The read-only form: a pointer to the text in the resource, which is not terminated.
        std::memcpy(buffer, &text, sizeof text);
        if (text == nullptr) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        }
        return text == nullptr ? 0 : length;
    }
    // At most cch - 1 characters are copied so the terminator fits: for length 10 and cch 5, 4 are
    // copied and 4 is returned; cch 1 copies none.
    const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(cch - 1));
    if (text != nullptr) {
        std::memcpy(buffer, text, n * sizeof(char16_t));
    }
    // The buffer is terminated even on failure, leaving an empty string.
    buffer[text != nullptr ? n : 0] = u'\0';
    // A string found with length 0 returns 0 without setting an error, unlike a missing one.
    if (text == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return static_cast<int>(n);
}

namespace kvwin {

namespace {

// A forward-only cursor over a template. A failed read makes ok_ false for good and returns a zero
// value, so the parsers read on and check ok() once at the end.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    std::size_t position() const { return pos_; }
    // Rounds the position up to a multiple of 4 from the start of the data: 6 becomes 8 and 8
    // stays 8.
    void align4() { pos_ = (pos_ + 3) & ~static_cast<std::size_t>(3); }
    template <typename T>
    T get()
    {
        T v{};
        if (pos_ + sizeof v > size_) {
            ok_ = false;
            // Moving to the end makes every later get fail as well.
            pos_ = size_;
            return v;
        }
        std::memcpy(&v, data_ + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    }
    // Reads up to a NUL; when the data runs out first, it returns what was read and ok() turns
    // false.
    std::u16string string()
    {
        std::u16string s;
        for (;;) {
            auto c = get<char16_t>();
            if (!ok_ || c == u'\0') {
                return s;
            }
            s += c;
        }
    }
    // A name or ordinal field: 0 = none, 0xFFFF + ordinal, else a string.
    std::u16string name_or_ordinal(std::optional<WORD>& ordinal)
    {
        const auto first = get<std::uint16_t>();
        if (first == 0) {
            return {};
        }
        // The optional is set only for 0xFFFF and otherwise keeps whatever the caller put there.
        if (first == 0xFFFF) {
            ordinal = get<std::uint16_t>();
            return {};
        }
        // The first character was already consumed as the tag word, so it is put back ahead of the
        // rest.
        std::u16string s(1, static_cast<char16_t>(first));
        return s + string();
    }
    std::vector<std::uint8_t> bytes(std::size_t n)
    {
        if (pos_ + n > size_) {
            ok_ = false;
            return {};
        }
        std::vector<std::uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Maps the standard dialog class atoms 0x80 to 0x85 to their names; any other atom becomes "#" and
// its decimal value, so 0x86 gives "#134".
std::u16string predefined_class(WORD atom)
{
    switch (atom) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return u'#' + from_utf8(std::to_string(atom));
    }
}

}  // namespace

namespace {

constexpr DWORD kSetFont = 0x40;  // DS_SETFONT

// The part of a dialog template after the position: menu, class, caption and font.
void read_names_and_font(Reader& r, DialogTemplate& t)
{
    // A menu or class given by ordinal is read past but leaves the string empty.
    std::optional<WORD> ordinal;
    t.menu = r.name_or_ordinal(ordinal);
    std::optional<WORD> class_ordinal;
    t.class_name = r.name_or_ordinal(class_ordinal);
    t.caption = r.string();
    // The font fields exist only with this style: the point size, then for the extended form the
    // weight, italic flag and character set, then the face name.
    if ((t.style & kSetFont) != 0) {
        t.point_size = r.get<WORD>();
        if (t.extended) {
            t.weight = r.get<WORD>();
            t.italic = r.get<BYTE>();
            t.charset = r.get<BYTE>();
        }
        t.font_face = r.string();
    }
}

// The part of an item after its id: class, title and creation data.
void read_item_rest(Reader& r, DialogItem& item)
{
    // A class atom is replaced by its predefined name, while a title ordinal is kept in
    // text_ordinal.
    std::optional<WORD> atom;
    item.class_name = r.name_or_ordinal(atom);
    if (atom) {
        item.class_name = predefined_class(*atom);
    }
    item.text = r.name_or_ordinal(item.text_ordinal);
    // The count of creation-data bytes that follow; a count past the end fails the reader.
    const WORD extra = r.get<WORD>();
    item.creation_data = r.bytes(extra);
}

void read_position(Reader& r, SHORT& x, SHORT& y, SHORT& cx, SHORT& cy)
{
    x = r.get<SHORT>();
    y = r.get<SHORT>();
    cx = r.get<SHORT>();
    cy = r.get<SHORT>();
}

// DLGTEMPLATEEX: version 1, signature 0xFFFF, help id, extended style, style, then as the
// standard form with a font weight, italic flag and character set; items
// (DLGITEMTEMPLATEEX) carry a help id first and a 32-bit id.
bool read_extended(Reader& r, DialogTemplate& t, WORD& count)
{
    // The fields are read strictly in template order, so any reordering here misreads everything
    // after it. A version other than 1 or a missing signature gives false before anything is
    // stored.
    const WORD version = r.get<WORD>();
    const WORD signature = r.get<WORD>();
    if (version != 1 || signature != 0xFFFF) {
        return false;
    }
    t.extended = true;
    t.help_id = r.get<DWORD>();
    t.ex_style = r.get<DWORD>();
    t.style = r.get<DWORD>();
    count = r.get<WORD>();
    read_position(r, t.x, t.y, t.cx, t.cy);
    read_names_and_font(r, t);
    // Each item starts on a 4-byte boundary, and the loop stops early once the reader has failed.
    for (WORD i = 0; i < count && r.ok(); ++i) {
        r.align4();
        DialogItem item;
        item.help_id = r.get<DWORD>();
        item.ex_style = r.get<DWORD>();
        item.style = r.get<DWORD>();
        read_position(r, item.x, item.y, item.cx, item.cy);
        // Only the low 16 bits of the 32-bit id are kept.
        item.id = static_cast<WORD>(r.get<DWORD>());
        read_item_rest(r, item);
        t.items.push_back(std::move(item));
    }
    return true;
}

void read_standard(Reader& r, DialogTemplate& t)
{
    // The standard form puts the style before the extended style, the reverse of the extended
    // form.
    t.style = r.get<DWORD>();
    t.ex_style = r.get<DWORD>();
    const WORD count = r.get<WORD>();
    read_position(r, t.x, t.y, t.cx, t.cy);
    read_names_and_font(r, t);
    for (WORD i = 0; i < count && r.ok(); ++i) {
        r.align4();
        DialogItem item;
        item.style = r.get<DWORD>();
        item.ex_style = r.get<DWORD>();
        read_position(r, item.x, item.y, item.cx, item.cy);
        item.id = r.get<WORD>();
        read_item_rest(r, item);
        t.items.push_back(std::move(item));
    }
}

}  // namespace

// Returns nullopt for null data or when any read ran past size, so a returned template was read
// completely.
std::optional<DialogTemplate> parse_dialog_template(const void* data, std::size_t size)
{
    if (data == nullptr) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Reader r(bytes, size);
    DialogTemplate t;
    // The extended form starts with its version and the signature 0xFFFF where the standard
    // form has its style; only version 1 is known.
    const bool extended = size >= 4 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    if (extended) {
        WORD count = 0;
        if (!read_extended(r, t, count)) {
            return std::nullopt;
        }
    } else {
        read_standard(r, t);
    }
    if (!r.ok()) {
        return std::nullopt;
    }
    return t;
}

}  // namespace kvwin
