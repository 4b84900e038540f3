// Palette data, colour cubes and the palette operations of the host library.
#include "kavel/palette.h"

#include <atomic>
#include <cmath>

KT_Palette_Data::KT_Palette_Data(std::size_t entries) : m_change_stamp(0), m_entries(entries, KT_Palette_Entry{0, 0}) {}

KT_Palette_Data::KT_Palette_Data(const KT_Palette_Data& other)
    : KT_Counted(other), m_change_stamp(other.m_change_stamp), m_entries(other.m_entries)
{
}

KT_Palette_Data::~KT_Palette_Data() = default;

KT_Palette_Data* KT_Palette_Data::clone() const
{
    return new KT_Palette_Data(*this);
}

void KT_Palette_Data::grow(std::size_t entries)
{
    // The table never shrinks; entries added by growing start as {0, 0}, like those of the
    // constructor.
    if (entries > m_entries.size())
        m_entries.resize(entries, KT_Palette_Entry{0, 0});
}

KT_Color_Cube::KT_Color_Cube(int red_levels, int green_levels, int blue_levels, double gamma, int first_index) noexcept
    : m_red_levels(red_levels), m_green_levels(green_levels), m_blue_levels(blue_levels), m_gamma(gamma),
      m_first_index(first_index), m_validated(false)
{
}

void KT_Color_Cube::set_levels(int red_levels, int green_levels, int blue_levels) noexcept
{
    m_red_levels = red_levels;
    m_green_levels = green_levels;
    m_blue_levels = blue_levels;
    m_validated = false;
}

void KT_Color_Cube::set_first_index(int first_index) noexcept
{
    m_first_index = first_index;
    m_validated = false;
}

void KT_Color_Cube::set_gamma(double gamma) noexcept
{
    m_gamma = gamma;
    m_validated = false;
}

bool KT_Color_Cube::validate() noexcept
{
    const auto levels_ok = [](int n) { return n >= 2 && n <= KT_Palette::max_entries; };
    // Each channel needs 2..max_entries levels, the product must fit in max_entries, gamma must be
    // positive and finite, and the cube placed at m_first_index must end inside the palette. For
    // example, a 6x6x6 cube (216 colours) at first index 16 passes only if max_entries is at least
    // 232. Every setter clears m_validated, so install refuses a changed cube until this runs
    // again.
    m_validated = levels_ok(m_red_levels) && levels_ok(m_green_levels) && levels_ok(m_blue_levels)
        && m_red_levels * m_green_levels * m_blue_levels <= KT_Palette::max_entries && m_gamma > 0.0
        && std::isfinite(m_gamma) && m_first_index >= 0 && m_first_index + get_color_count() <= KT_Palette::max_entries;
    return m_validated;
}

namespace {

std::uint32_t level_value(int k, int levels, double gamma) noexcept
{
    // Level k of n maps to 255 * (k / (n - 1)) ^ gamma, rounded and clamped to 0..255. With 6
    // levels and k = 3, the fraction is 0.6, giving 153 at gamma 1.0 and 92 (from 91.8) at gamma
    // 2.0.
    const double fraction = static_cast<double>(k) / static_cast<double>(levels - 1);
    const long value = std::lround(255.0 * std::pow(fraction, gamma));
    return static_cast<std::uint32_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Palette entry at which the armed install fault stops; -1: no fault armed.
std::atomic<int> g_install_fault_entry{-1};

// The entry at which this install must stop, or -1 to write all of [first, end). Fires the
// armed fault (and disarms it) only when the entry lies inside the range.
int install_fault_in(int first, int end) noexcept
{
    int entry = g_install_fault_entry.load(std::memory_order_acquire);
    // compare_exchange_weak reloads `entry` when it fails, so the loop checks the range again
    // against the current value. Only one caller can claim an armed fault; if it is disarmed or
    // moved outside [first, end) meanwhile, the result is -1.
    while (entry >= first && entry < end) {
        if (g_install_fault_entry.compare_exchange_weak(entry, -1, std::memory_order_acq_rel))
            return entry;
    }
    return -1;
}

}  // namespace

void KT_Palette::fail_install_at(int entry) noexcept
{
    // Any negative entry disarms the fault.
    g_install_fault_entry.store(entry < 0 ? -1 : entry, std::memory_order_release);
}

int KT_Palette::pending_install_fault() noexcept
{
    return g_install_fault_entry.load(std::memory_order_acquire);
}

std::uint32_t KT_Color_Cube::get_color(int n) const noexcept
{
    // get_color does not require validate(): a cube with too few levels, or an index outside the
    // cube, gives 0.
    if (m_red_levels < 2 || m_green_levels < 2 || m_blue_levels < 2 || n < 0 || n >= get_color_count())
        return 0;
    // Red varies slowest and blue fastest. For a 6x6x6 cube, n = 47 gives r = 47 / 36 = 1, g = (47
    // / 6) % 6 = 1 and b = 47 % 6 = 5.
    const int r = n / (m_green_levels * m_blue_levels);
    const int g = (n / m_blue_levels) % m_green_levels;
    const int b = n % m_blue_levels;
    // The top byte is always 0xFF.
    return 0xFF000000u | level_value(r, m_red_levels, m_gamma) << 16 | level_value(g, m_green_levels, m_gamma) << 8
        | level_value(b, m_blue_levels, m_gamma);
}

int KT_Palette::get_size() const noexcept
{
    const KT_Palette_Data* data = m_data.get();
    return data ? static_cast<int>(data->get_size()) : 0;
}

const KT_Palette_Entry* KT_Palette::get_entry_record(int i) const noexcept
{
    const KT_Palette_Data* data = m_data.get();
    if (!data || i < 0 || static_cast<std::size_t>(i) >= data->get_size())
        return nullptr;
    return &data->get_entries()[i];
}

std::uint32_t KT_Palette::get_entry(int i) const noexcept
{
    const KT_Palette_Entry* entry = get_entry_record(i);
    return entry ? entry->color : 0;
}

LONG KT_Palette::get_change_stamp() const noexcept
{
    const KT_Palette_Data* data = m_data.get();
    return data ? data->get_change_stamp() : 0;
}

KT_Palette_Entry* KT_Palette::entry_helper(int i)
{
    // Returns entry i, creating the data or growing it when it is too small. Indexes outside
    // 0..max_entries-1 give null.
    if (i < 0 || i >= max_entries)
        return nullptr;
    // For example, entry 9 needs a table of 10 entries.
    const auto needed = static_cast<std::size_t>(i) + 1;
    KT_Palette_Data* data = m_data.get();
    if (!data) {
        data = new KT_Palette_Data(needed);
        // A null result from the allocation is treated as a failure.
        if (!data)
            return nullptr;
        m_data.assign(data);
    } else if (data->get_size() < needed) {
        // Growing is a change: data that another palette shares is copied first.
        if (data->get_count() > 1) {
            KT_Palette_Data* copy = data->clone();
            if (!copy)
                return nullptr;
            m_data.assign(copy);
            data = copy;
        }
        data->grow(needed);
    }
    // When the data is already large enough, nothing is copied here, even if the data is shared;
    // install calls make_writable afterwards to handle that case.
    return &data->get_entries()[i];
}

bool KT_Palette::install(const KT_Color_Cube& cube)
{
    if (!cube.is_validated())
        return false;
    const int first = cube.get_first_index();
    const int count = cube.get_color_count();
    if (first < 0 || count <= 0 || first + count > max_entries)
        return false;
    // The size must reach the last entry of the cube before the data is made writable.
    if (!entry_helper(first + count - 1))
        return false;
    KT_Palette_Data* data = make_writable();
    if (!data)
        return false;
    const int fault = install_fault_in(first, first + count);
    const int end = fault >= 0 ? fault : first + count;
    // n is the index within the cube, and first + n is the palette entry. For a cube of 216
    // colours at 16 with a fault armed at 40, entries 16..39 get the new colours, 40 onward are
    // left unchanged, and the result is false.
    for (int n = 0; first + n < end; ++n) {
        KT_Palette_Entry& entry = data->get_entries()[first + n];
        // writes counts every write to an entry, including repeated installs.
        ++entry.writes;
        entry.color = cube.get_color(n);
    }
    return fault < 0;
}
