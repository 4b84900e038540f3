// The progress bar of the common controls, "msctls_progress32".
#include <algorithm>

#include "window_internal.h"

namespace kvwin::detail {

namespace {

// Each progress window's state; the range starts at 0–100 with a step of 10.
struct ProgressState : ControlState {
    int min = 0;
    int max = 100;
    int position = 0;
    int step = 10;
    COLORREF bar_color = 0xFF000000u;  // CLR_DEFAULT
};

// The value is widened to long long, so sums past the int range are clamped rather than wrapped;
// the upper bound is never below min, which std::clamp requires.
int clamp_to_range(const ProgressState& s, long long value)
{
    return static_cast<int>(std::clamp<long long>(value, s.min, std::max(s.min, s.max)));
}

// Low word min, high word max, each cut to 16 bits; the range 0–100 packs to 0x00640000.
LRESULT packed_range(const ProgressState& s)
{
    return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(s.min, s.max)));
}

// An inverted range is refused with 0 and nothing changes; otherwise it returns the old packed
// range, pulls the position into the new range and always notifies.
LRESULT set_range(HWND window, ProgressState& s, int low, int high)
{
    if (high < low) {
        return 0;
    }
    const LRESULT previous = packed_range(s);
    s.min = low;
    s.max = high;
    s.position = clamp_to_range(s, s.position);
    notify(window, kvwin::WindowEvent::state_changed);
    return previous;
}

// Returns the old position and notifies only when the clamped position actually moved; in 0–100,
// setting 250 stores 100.
LRESULT set_position(HWND window, ProgressState& s, long long position)
{
    const int previous = s.position;
    s.position = clamp_to_range(s, position);
    if (s.position != previous) {
        notify(window, kvwin::WindowEvent::state_changed);
    }
    return previous;
}

}  // namespace

LRESULT progress_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = find_window(window);
    if (!w) {
        return 0;
    }
    ProgressState& s = control_state<ProgressState>(*w);
    switch (message) {
    // LOWORD and HIWORD are unsigned 16-bit values, so this form cannot set a negative range or
    // one above 65535.
    case PBM_SETRANGE: return set_range(window, s, LOWORD(lparam), HIWORD(lparam));
    case PBM_SETRANGE32: return set_range(window, s, static_cast<int>(wparam), static_cast<int>(lparam));
    case PBM_SETPOS: return set_position(window, s, static_cast<int>(wparam));
    // The sum is taken in long long, so a delta near the int limits clamps instead of overflowing.
    case PBM_DELTAPOS: return set_position(window, s, static_cast<long long>(s.position) + static_cast<int>(wparam));
    case PBM_SETSTEP: {
        const int previous = s.step;
        s.step = static_cast<int>(wparam);
        return previous;
    }
    case PBM_STEPIT: {
        const int previous = s.position;
        long long next = static_cast<long long>(s.position) + s.step;
        // Width is max minus min in long long, so wide int ranges cannot overflow.
        const long long width = static_cast<long long>(s.max) - s.min;
        // Past either end the bar starts over from the other one.
        if (width <= 0) {
            next = s.min;
        } else if (next > s.max) {
            next = s.min + (next - s.min) % width;
        } else if (next < s.min) {
            next = s.max - (s.min - next) % width;
        }
        s.position = static_cast<int>(next);
        if (s.position != previous) {
            notify(window, kvwin::WindowEvent::state_changed);
        }
        return previous;
    }
    case PBM_GETRANGE: {
        // The PBRANGE is filled only when one is passed; the return value is the low end when
        // wparam is nonzero, else the high end.
        if (lparam != 0) {
            auto* range = reinterpret_cast<PBRANGE*>(lparam);
            range->iLow = s.min;
            range->iHigh = s.max;
        }
        return wparam != 0 ? s.min : s.max;
    }
    case PBM_GETPOS: return s.position;
    case PBM_GETSTEP: return s.step;
    case PBM_SETBARCOLOR: {
        const COLORREF previous = s.bar_color;
        // The new colour is stored whatever it is, the old one is returned and the window is
        // always notified.
        s.bar_color = static_cast<COLORREF>(lparam);
        notify(window, kvwin::WindowEvent::state_changed);
        return static_cast<LRESULT>(previous);
    }
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace kvwin::detail
