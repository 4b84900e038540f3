// Host palettes.
//
// A KT_Palette is one pointer to counted palette data that several palettes may share (a copy
// of a palette shares the data). Before an entry is written the palette makes its data its
// own (copy-on-write) and stamps it with the KAVEL change counter. Entry colours are 32-bit
// words: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kavel/counted.h"
#include "kavel/kavel_global.h"

struct KT_Palette_Entry {
    std::uint32_t color;
    std::uint32_t writes;  // incremented by every write of the entry
};

// {virtual table, one word, reference count, change stamp, entries}.
class KV_API KT_Palette_Data : public KT_Counted {
public:
    explicit KT_Palette_Data(std::size_t entries = 0);
    // The copy has the same entries and stamp and no holders yet.
    KT_Palette_Data(const KT_Palette_Data& other);
    ~KT_Palette_Data() override;

    // A copy on the host heap with no holders; null when the host allocator answers null.
    virtual KT_Palette_Data* clone() const;

    LONG get_change_stamp() const noexcept { return m_change_stamp; }
    void set_change_stamp(LONG stamp) noexcept { m_change_stamp = stamp; }

    std::size_t get_size() const noexcept { return m_entries.size(); }
    KT_Palette_Entry* get_entries() noexcept { return m_entries.data(); }
    const KT_Palette_Entry* get_entries() const noexcept { return m_entries.data(); }
    // Grows the entry array to `entries` (new entries are zero); never shrinks it.
    void grow(std::size_t entries);

    KT_Palette_Data& operator=(const KT_Palette_Data&) = delete;

private:
    LONG m_change_stamp;
    std::vector<KT_Palette_Entry> m_entries;
};

// A colour cube: levels of red x green x blue, installed into consecutive palette entries
// from the cube's first index. Entry first + (r * green_levels + g) * blue_levels + b holds
// level r of red, g of green and b of blue; level k of n is 255 * (k / (n - 1)) ^ gamma,
// rounded, so that 6 levels with gamma 1.0 give 0, 51, 102, 153, 204, 255.
class KV_API KT_Color_Cube {
public:
    KT_Color_Cube(int red_levels, int green_levels, int blue_levels, double gamma, int first_index) noexcept;

    // Each change makes the cube unvalidated again; install needs a validated cube.
    void set_levels(int red_levels, int green_levels, int blue_levels) noexcept;
    void set_first_index(int first_index) noexcept;
    void set_gamma(double gamma) noexcept;

    // Checks the cube: every level count 2..256, at most 256 colours in all, a positive
    // gamma, a first index from 0 that leaves room for every colour in a 256-entry palette.
    bool validate() noexcept;
    bool is_validated() const noexcept { return m_validated; }

    int get_red_levels() const noexcept { return m_red_levels; }
    int get_green_levels() const noexcept { return m_green_levels; }
    int get_blue_levels() const noexcept { return m_blue_levels; }
    int get_first_index() const noexcept { return m_first_index; }
    double get_gamma() const noexcept { return m_gamma; }
    int get_color_count() const noexcept { return m_red_levels * m_green_levels * m_blue_levels; }
    // The colour word (alpha 255) of cube colour n, 0 <= n < get_color_count().
    std::uint32_t get_color(int n) const noexcept;

private:
    int m_red_levels;
    int m_green_levels;
    int m_blue_levels;
    double m_gamma;
    int m_first_index;
    bool m_validated;
};

class KV_API KT_Palette {
public:
    static constexpr int max_entries = 256;

    // An empty palette: no data until the first entry is written.
    KT_Palette() noexcept = default;
    // Copies share the data.
    KT_Palette(const KT_Palette& other) noexcept = default;
    KT_Palette& operator=(const KT_Palette& other) noexcept = default;
    ~KT_Palette() = default;

    int get_size() const noexcept;
    // The colour word of entry i; 0 for an entry the palette does not have.
    std::uint32_t get_entry(int i) const noexcept;
    // Entry i (colour and write count), or null for an entry the palette does not have.
    const KT_Palette_Entry* get_entry_record(int i) const noexcept;
    // The change stamp of the data (0 for an empty palette).
    LONG get_change_stamp() const noexcept;
    KT_Palette_Data* get_data() const noexcept { return m_data.get(); }

    // Entry access before a write: makes the palette long enough to have entry i (0..255),
    // taking a private copy first when growing data that another palette shares. Answers
    // the entry, or null when i is out of range or the host allocator answers null.
    KT_Palette_Entry* entry_helper(int i);

    // Makes the data this palette's own before a write and answers it: unshared data is
    // stamped with the next KAVEL change stamp; shared data is replaced by a copy (which keeps
    // the old stamp), leaving the other holders' data untouched. Null when the palette has
    // no data, or when the copy cannot be allocated (the palette then keeps the shared data).
    KT_Palette_Data* make_writable();

    // The entry write: entry_helper, make_writable, one more write counted, the colour
    // stored. False (and nothing written) when the entry cannot be made writable.
    bool set_entry(int i, std::uint32_t color);

    // Installs a validated cube into consecutive entries from its first index. False when
    // the cube is not validated or the entries cannot be written.
    bool install(const KT_Color_Cube& cube);

    // Fault switch for tests, off by default: the next install that would write palette
    // entry `entry` stops there and answers false, once. The cube's colours before that
    // entry are written, that entry and the later ones are not; the palette has already
    // grown to the cube's last entry. An install that does not reach the entry leaves the
    // fault armed. A negative entry switches the fault off.
    static void fail_install_at(int entry) noexcept;
    // The entry at which the armed fault stops an install; -1 when none is armed.
    static int pending_install_fault() noexcept;

private:
    KT_Counted_Ref<KT_Palette_Data> m_data;
};

inline KT_Palette_Data* KT_Palette::make_writable()
{
    KT_Palette_Data* data = m_data.get();
    if (!data)
        return nullptr;
    if (data->get_count() <= 1) {
        data->set_change_stamp(KAVEL.next_change_stamp());
        return data;
    }
    KT_Palette_Data* copy = data->clone();
    if (!copy)
        return nullptr;
    m_data.assign(copy);
    return copy;
}

inline bool KT_Palette::set_entry(int i, std::uint32_t color)
{
    if (!entry_helper(i))
        return false;
    KT_Palette_Data* data = make_writable();
    if (!data)
        return false;
    KT_Palette_Entry& entry = data->get_entries()[i];
    ++entry.writes;
    entry.color = color;
    return true;
}
