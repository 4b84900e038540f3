// Palettes and the screen's colour depth. On an 8-bit screen the system palette has 256
// entries: the 20 static colours at both ends (0-9, 246-255) and 236 slots that realised
// palettes claim, the foreground palette first. A colour word shows as the nearest colour the
// screen can give: a palette-relative or palette-index word through the DC's palette, a plain
// RGB word among the static colours. On a true-colour screen colours show as they are.
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "gdi_internal.h"
#include "win32/system.h"

namespace kvwin::gdi {
namespace {

constexpr int kSystemSize = 256;
constexpr int kStaticLow = 10;    // 0-9 static
constexpr int kStaticHigh = 246;  // 246-255 static

// Entries 0-9 fill system slots 0-9 and entries 10-19 fill slots 246-255.
constexpr std::array<PALETTEENTRY, 20> kStatic = {{
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0}, {0x00, 0x00, 0x80, 0},
    {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0}, {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0},
    {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0},
    {0xFF, 0xFF, 0x00, 0}, {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0}, {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
}};

// The lock guards every field. entries and used are the system palette; a palette realised since
// the last reset keeps its logical-to-system map in mappings.
struct Screen {
    std::mutex lock;
    int bits = 0;  // 0 until first use
    std::array<PALETTEENTRY, kSystemSize> entries{};
    std::array<bool, kSystemSize> used{};
    HPALETTE foreground = nullptr;
    std::map<HPALETTE, std::vector<int>> mappings;  // logical index -> system index

    // Leaves only the 20 static colours. It also drops the foreground palette and every mapping,
    // so each palette must be realised again before it has slots of its own.
    void reset()
    {
        entries.fill(PALETTEENTRY{0, 0, 0, 0});
        used.fill(false);
        for (int i = 0; i < kStaticLow; ++i) {
            entries[static_cast<std::size_t>(i)] = kStatic[static_cast<std::size_t>(i)];
            used[static_cast<std::size_t>(i)] = true;
        }
        for (int i = kStaticHigh; i < kSystemSize; ++i) {
            // Slot 246 takes kStatic[10], and slot 255 takes kStatic[19].
            entries[static_cast<std::size_t>(i)] = kStatic[static_cast<std::size_t>(i - kStaticHigh + kStaticLow)];
            used[static_cast<std::size_t>(i)] = true;
        }
        foreground = nullptr;
        mappings.clear();
    }
};

Screen& screen()
{
    static Screen s;
    return s;
}

bool valid_bits(int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Under the lock.
void ensure_started(Screen& s)
{
    // Already started: the depth stays as it is, including one set by set_display_bits.
    if (s.bits != 0) {
        return;
    }
    // 32 unless KV_DISPLAY_BITS names 8, 16, 24 or 32; "15" or "abc" (atoi gives 0) leave 32.
    s.bits = 32;
    if (const char* env = std::getenv("KV_DISPLAY_BITS")) {
        const int bits = std::atoi(env);
        if (valid_bits(bits)) {
            s.bits = bits;
        }
    }
    s.reset();
}

// The squared distance in RGB space; the high byte of c plays no part. For example, (0x80, 0, 0)
// against RGB(0xFF, 0, 0) gives 127 * 127 = 16129.
long distance(const PALETTEENTRY& e, COLORREF c)
{
    const long dr = static_cast<long>(e.peRed) - GetRValue(c);
    const long dg = static_cast<long>(e.peGreen) - GetGValue(c);
    const long db = static_cast<long>(e.peBlue) - GetBValue(c);
    return dr * dr + dg * dg + db * db;
}

COLORREF colorref_of(const PALETTEENTRY& e)
{
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// The first usable index with the smallest distance, so a tie goes to the lower index; -1 when no
// entry is usable.
template <typename Entries, typename Usable>
int nearest(const Entries& entries, COLORREF c, Usable usable)
{
    int best = -1;
    long best_distance = LONG_MAX;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!usable(i)) {
            continue;
        }
        const long d = distance(entries[i], c);
        if (d < best_distance) {
            best = static_cast<int>(i);
            best_distance = d;
        }
    }
    return best;
}

// The system entry a logical entry shows as (under the lock).
int system_index(Screen& s, HPALETTE palette, const std::vector<PALETTEENTRY>& logical, std::size_t index)
{
    // The map realize built is used when the palette was realised and covers the index; otherwise
    // the nearest used system entry.
    auto it = s.mappings.find(palette);
    if (it != s.mappings.end() && index < it->second.size()) {
        return it->second[index];
    }
    return nearest(s.entries, colorref_of(logical[index]), [&](std::size_t i) { return s.used[i]; });
}

// An unknown or non-palette handle reads as the default palette. find_object is called before
// object_lock is taken, because it takes that same lock itself.
std::vector<PALETTEENTRY> entries_of(HPALETTE palette)
{
    auto o = find_object(reinterpret_cast<HGDIOBJ>(palette));
    if (!o || o->kind != Kind::palette) {
        o = find_object(reinterpret_cast<HGDIOBJ>(default_palette()));
    }
    std::lock_guard<std::mutex> guard(object_lock());
    return o->entries;
}

}  // namespace

// Made once, on first call: a stock palette of the 20 static colours.
HPALETTE default_palette()
{
    static const HPALETTE palette = [] {
        auto o = std::make_shared<Object>();
        o->kind = Kind::palette;
        o->stock = true;
        o->entries.assign(kStatic.begin(), kStatic.end());
        return reinterpret_cast<HPALETTE>(add_object(std::move(o)));
    }();
    return palette;
}

// The high byte picks how the word is read: 1 takes the low 16 bits as an index into the DC's
// palette, 2 takes the nearest logical entry, and anything else is a plain RGB colour.
COLORREF shown_color(COLORREF color, HPALETTE palette)
{
    const DWORD kind = color >> 24;
    const auto logical = entries_of(palette);
    Screen& s = screen();
    std::lock_guard<std::mutex> guard(s.lock);
    ensure_started(s);
    std::size_t index = 0;
    if (kind == 1) {
        // An index past the palette's end shows as entry 0.
        index = (color & 0xFFFFu) < logical.size() ? (color & 0xFFFFu) : 0;
    } else if (kind == 2 && s.bits == 8) {
        index = static_cast<std::size_t>(nearest(logical, color & 0xFFFFFFu, [](std::size_t) { return true; }));
    } else if (s.bits != 8) {
        return color & 0xFFFFFFu;
    } else {
        // A plain colour on a palette screen: the nearest static colour.
        const int i = nearest(s.entries, color & 0xFFFFFFu, [](std::size_t i) {
            return i < static_cast<std::size_t>(kStaticLow) || i >= static_cast<std::size_t>(kStaticHigh);
        });
        return colorref_of(s.entries[static_cast<std::size_t>(i)]);
    }
    // Above 8 bits a palette index shows as the logical entry itself.
    if (s.bits != 8) {
        return colorref_of(logical[index]);
    }
    return colorref_of(s.entries[static_cast<std::size_t>(system_index(s, palette, logical, index))]);
}

// Nothing happens on a screen that is not 8-bit, or for the default palette: both answer 0. A
// background palette keeps what is already placed and takes only the slots still free.
UINT realize(HPALETTE palette, bool background)
{
    const auto logical = entries_of(palette);
    Screen& s = screen();
    std::lock_guard<std::mutex> guard(s.lock);
    ensure_started(s);
    if (s.bits != 8 || palette == default_palette()) {
        return 0;
    }
    if (!background) {
        if (s.foreground == palette && s.mappings.count(palette) != 0) {
            return 0;  // already the foreground palette: its entries are in place
        }
        // A new foreground palette takes the free slots from the palettes realised before it.
        s.reset();
        s.foreground = palette;
    }
    std::vector<int> mapping(logical.size(), 0);
    UINT placed = 0;
    // The scan only moves up, so slots it has passed are not looked at again during this call.
    int free_slot = kStaticLow;
    for (std::size_t i = 0; i < logical.size(); ++i) {
        const PALETTEENTRY& e = logical[i];
        const COLORREF c = colorref_of(e);
        // An explicit entry names a system index in its low word and claims no slot: peRed 5 with
        // peGreen 1 gives 261 % 256 = 5.
        if ((e.peFlags & PC_EXPLICIT) != 0) {
            mapping[i] = (e.peRed | (e.peGreen << 8)) % kSystemSize;
            continue;
        }
        // Unless the entry asks not to collapse or is reserved, a colour the screen already has
        // exactly (distance 0) is reused, so it takes no slot.
        if ((e.peFlags & (PC_NOCOLLAPSE | PC_RESERVED)) == 0) {
            const int exact = nearest(s.entries, c, [&](std::size_t k) { return s.used[k]; });
            if (exact >= 0 && distance(s.entries[static_cast<std::size_t>(exact)], c) == 0) {
                mapping[i] = exact;
                continue;
            }
        }
        while (free_slot < kStaticHigh && s.used[static_cast<std::size_t>(free_slot)]) {
            ++free_slot;
        }
        if (free_slot < kStaticHigh) {
            s.entries[static_cast<std::size_t>(free_slot)] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, e.peFlags};
            s.used[static_cast<std::size_t>(free_slot)] = true;
            mapping[i] = free_slot;
            ++placed;
        } else {
            // With no slot left, the entry shows as the nearest colour already on the screen and
            // is not counted.
            mapping[i] = nearest(s.entries, c, [&](std::size_t k) { return s.used[k]; });
        }
    }
    // Replaces any map this palette had before.
    s.mappings[palette] = std::move(mapping);
    return placed;
}

}  // namespace kvwin::gdi

using kvwin::gdi::Kind;

// The version must be 0x300 and the count must be 1 to 256.
HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (palette == nullptr || palette->palVersion != 0x300 || palette->palNumEntries == 0
        || palette->palNumEntries > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto o = std::make_shared<kvwin::gdi::Object>();
    o->kind = Kind::palette;
    // The entries follow the header as an array of palNumEntries.
    o->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return reinterpret_cast<HPALETTE>(kvwin::gdi::add_object(std::move(o)));
}

// With no buffer it answers the palette's size. A start past the end answers 0. Otherwise it
// copies what is left up to count: a size of 20, start 15 and count 10 copy 5 entries.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    auto o = kvwin::gdi::find_object(reinterpret_cast<HGDIOBJ>(palette));
    if (!o || o->kind != Kind::palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const UINT size = static_cast<UINT>(o->entries.size());
    if (entries == nullptr) {
        return size;
    }
    if (start >= size) {
        return 0;
    }
    const UINT n = count < size - start ? count : size - start;
    std::memcpy(entries, o->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

// An index into the logical palette, whatever the screen's depth; the high byte of the colour is
// dropped.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color)
{
    auto o = kvwin::gdi::find_object(reinterpret_cast<HGDIOBJ>(palette));
    if (!o || o->kind != Kind::palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    return static_cast<UINT>(kvwin::gdi::nearest(o->entries, color & 0xFFFFFFu, [](std::size_t) { return true; }));
}

// The DC must be alive. A screen that is not 8-bit answers 0, even for a null buffer.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries)
{
    if (!kvwin::gdi::is_dc(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto& s = kvwin::gdi::screen();
    std::lock_guard<std::mutex> guard(s.lock);
    kvwin::gdi::ensure_started(s);
    if (s.bits != 8) {
        return 0;  // no system palette on a true-colour screen
    }
    if (entries == nullptr) {
        return kvwin::gdi::kSystemSize;
    }
    if (start >= static_cast<UINT>(kvwin::gdi::kSystemSize)) {
        return 0;
    }
    // For example, start 250 with count 10 copies 6 entries.
    const UINT n = count < kvwin::gdi::kSystemSize - start ? count : kvwin::gdi::kSystemSize - start;
    std::memcpy(entries, s.entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

namespace kvwin {

// A depth other than 8, 16, 24 or 32 is refused with nothing changed. A valid depth clears the
// system palette and every mapping, as on first start.
bool set_display_bits(int bits)
{
    if (!gdi::valid_bits(bits)) {
        return false;
    }
    auto& s = gdi::screen();
    std::lock_guard<std::mutex> guard(s.lock);
    s.bits = bits;
    s.reset();
    return true;
}

// Starts the screen from KV_DISPLAY_BITS if nothing has started it yet.
int display_bits()
{
    auto& s = gdi::screen();
    std::lock_guard<std::mutex> guard(s.lock);
    gdi::ensure_started(s);
    return s.bits;
}

}  // namespace kvwin
