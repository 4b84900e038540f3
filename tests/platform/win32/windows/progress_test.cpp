// The progress bar: its messages and their answers.
#include "windows_fixture.h"

namespace {

using kvtest::WindowTest;

struct Step {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT answer;
    int min, max, position;
};

class Win32Progress : public WindowTest {
protected:
    HWND make_bar()
    {
        HWND bar =
            CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_POPUP, 0, 0, 300, 20, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(bar, nullptr);
        return bar;
    }
    void run(const char* name, const std::vector<Step>& steps)
    {
        HWND bar = make_bar();
        int i = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(name) + " step " + std::to_string(i++));
            EXPECT_EQ(SendMessageW(bar, s.message, s.wparam, s.lparam), s.answer);
            PBRANGE range{};
            SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
            EXPECT_EQ(range.iLow, s.min);
            EXPECT_EQ(range.iHigh, s.max);
            EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), s.position);
        }
        DestroyWindow(bar);
    }
};

TEST_F(Win32Progress, MessagesAndAnswers)
{
    // Defaults: range 0..100, position 0, step 10.
    run("defaults and steps",
        {
            {PBM_STEPIT, 0, 0, 0, 0, 100, 10},
            {PBM_SETSTEP, 1, 0, 10, 0, 100, 10},
            {PBM_STEPIT, 0, 0, 10, 0, 100, 11},
            {PBM_SETPOS, 50, 0, 11, 0, 100, 50},
            {PBM_DELTAPOS, 5, 0, 50, 0, 100, 55},
            {PBM_SETPOS, 500, 0, 55, 0, 100, 100},  // kept within the range
            {PBM_SETPOS, static_cast<WPARAM>(-3), 0, 100, 0, 100, 0},
        });
    run("ranges",
        {
            // The answer is the previous range, minimum low, maximum high.
            {PBM_SETRANGE, 0, MAKELPARAM(0, 4209), MAKELONG(0, 100), 0, 4209, 0},
            {PBM_SETRANGE, 0, MAKELPARAM(10, 20), MAKELONG(0, 4209), 10, 20, 10},  // position follows
            {PBM_SETRANGE, 0, MAKELPARAM(30, 20), 0, 10, 20, 10},                  // a maximum below the minimum
            // 16 bits: a page of 70000 rows gives 4464.
            {PBM_SETRANGE, 0, MAKELPARAM(0, 70000), MAKELONG(10, 20), 0, 4464, 10},
            {PBM_SETRANGE32, 0, 70000, MAKELONG(0, 4464), 0, 70000, 10},
            {PBM_SETRANGE, 0, MAKELPARAM(0, 100), MAKELONG(0, 70000 & 0xFFFF), 0, 100, 10},
        });
    run("wrap-around",
        {
            {PBM_SETSTEP, 30, 0, 10, 0, 100, 0},
            {PBM_SETPOS, 90, 0, 0, 0, 100, 90},
            {PBM_STEPIT, 0, 0, 90, 0, 100, 20},  // 120 starts over: 20
            {PBM_SETPOS, 70, 0, 20, 0, 100, 70},
            {PBM_STEPIT, 0, 0, 70, 0, 100, 100},  // reaching the maximum is not past it
            {PBM_STEPIT, 0, 0, 100, 0, 100, 30},
            {PBM_SETSTEP, static_cast<WPARAM>(-40), 0, 30, 0, 100, 30},
            {PBM_STEPIT, 0, 0, 30, 0, 100, 90},  // below the minimum: from the top
            {PBM_SETRANGE, 0, MAKELPARAM(5, 5), MAKELONG(0, 100), 5, 5, 5},
            {PBM_STEPIT, 0, 0, 5, 5, 5, 5},  // an empty range stays put
        });
}

TEST_F(Win32Progress, PageBarStepsThroughEveryRow)
{
    // A page of 4210 rows: range 0..4209 and one step a row ends full, not wrapped.
    HWND bar = make_bar();
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 4209));
    EXPECT_EQ(SendMessageW(bar, PBM_SETSTEP, 1, 0), 10);
    for (int row = 0; row < 4209; ++row) {
        ASSERT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), row);
    }
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 4209);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 4209);
    EXPECT_EQ(SendMessageW(bar, PBM_GETSTEP, 0, 0), 1);
    DestroyWindow(bar);
}

}  // namespace
