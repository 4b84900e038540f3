// Windows behind HWND: creation errors, texts, window data, buttons, classes, destruction.
#include <vector>

#include "windows_fixture.h"

namespace {

using kvtest::WindowTest;

// A parent class that records the WM_COMMAND notifications it gets.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;
// Each WM_DESTROY and WM_NCDESTROY that a window of the recording class gets, as window and
// message in arrival order; the destruction test compares the whole list.
std::vector<std::pair<HWND, UINT>> g_log;

// Window procedure of the KvTestParent class: WM_COMMAND is stored and answered with 0 without
// default handling, while destruction messages are logged and then, like every other message,
// passed to DefWindowProcW.
LRESULT recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND) {
        g_commands.emplace_back(wparam, lparam);
        return 0;
    }
    if (message == WM_DESTROY || message == WM_NCDESTROY) {
        g_log.emplace_back(window, message);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Fixture that adds the recording parent class to the shared window test setup, plus helpers for a
// visible parent popup and its child controls.
class Win32Windows : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Both lists are globals that outlive a test, so each test starts from empty ones; they
        // are cleared before any window exists to send to them.
        g_commands.clear();
        g_log.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = recording_proc;
        wc.lpszClassName = u"KvTestParent";
        RegisterClassW(&wc);  // once per process; later calls answer "exists"
    }
    HWND make_parent()
    {
        // The lowercase name still finds the class registered as KvTestParent, since the test
        // expects class names to match without regard to case.
        HWND parent = CreateWindowExW(0, u"kvtestparent", u"Parent", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 200,
                                      100, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(parent, nullptr);
        return parent;
    }
    HWND make_child(HWND parent, const char16_t* cls, const char16_t* text, DWORD style, int id)
    {
        // For a child window the menu argument carries the control id, so the int id is widened to
        // UINT_PTR and then made a handle; GetDlgCtrlID reads it back later. Every child is
        // visible, so it can take clicks.
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 5, 5, 60, 14, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    }
};

// Three creation failures, each checked by its last-error code: an unregistered class, a child
// style with no parent, and a parent handle that names no window; then the same bad handle is
// passed to other calls.
TEST_F(Win32Windows, CreationErrors)
{
    // Cleared so the code read below can only come from this creation.
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // WS_CHILD without a parent is refused rather than made a top-level window.
    EXPECT_EQ(CreateWindowExW(0, WC_STATICW, u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    HWND bogus = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(CreateWindowExW(0, WC_STATICW, u"", WS_CHILD, 0, 0, 1, 1, bogus, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // SendMessageW answering 0 could be a real zero length, so only the last error shows the
    // handle was rejected.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(bogus, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(IsWindow(bogus));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(SetWindowTextW(bogus, u"x"));
    EXPECT_FALSE(DestroyWindow(bogus));
}

// GetWindowTextW with a buffer of n characters copies at most n-1 of them plus a terminator and
// returns the number copied. With 18 the 18-character title loses its last letter and 17 comes
// back; with 1 only the terminator fits.
TEST_F(Win32Windows, TextsAreCutToTheBuffer)
{
    HWND w = CreateWindowExW(0, WC_STATICW, u"Print Spool Status", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(w, nullptr);
    struct Case {
        int size;
        int answer;
        const char16_t* text;
    };
    const Case cases[] = {{100, 18, u"Print Spool Status"},
                          {19, 18, u"Print Spool Status"},
                          {18, 17, u"Print Spool Statu"},
                          {6, 5, u"Print"},
                          {1, 0, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR buffer[100];
        // Filling with '#' means the comparison only matches when the call itself wrote the
        // terminator at the cut.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(GetWindowTextW(w, buffer, c.size), c.answer);
        EXPECT_EQ(std::u16string(buffer), c.text);
    }
    // The last element is already 0 so the array stays a terminated string; a size of 0 must leave
    // even the first character alone.
    WCHAR untouched[4] = {u'#', u'#', u'#', 0};
    EXPECT_EQ(GetWindowTextW(w, untouched, 0), 0);
    EXPECT_EQ(untouched[0], u'#');
    EXPECT_EQ(GetWindowTextLengthW(w), 18);
    // A null text empties the title rather than failing.
    EXPECT_TRUE(SetWindowTextW(w, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(w), 0);
    EXPECT_TRUE(SetWindowTextW(w, u"Print Spool Status (3 Copies)"));
    EXPECT_EQ(kvtest::text_of(w), u"Print Spool Status (3 Copies)");
    WCHAR name[32] = {};
    // Answers the length of the class name, 6 for the six letters copied.
    EXPECT_EQ(GetClassNameW(w, name, 32), 6);
    EXPECT_EQ(std::u16string(name), u"Static");
    DestroyWindow(w);
}

// Clicks go through the headless backend, which answers whether the button took the click; each
// accepted click and each BM_CLICK send one WM_COMMAND to the parent.
TEST_F(Win32Windows, ButtonsNotifyTheirParentWhenClicked)
{
    HWND parent = make_parent();
    HWND check = make_child(parent, WC_BUTTONW, u"Check", BS_AUTOCHECKBOX, 1001);
    HWND push = make_child(parent, WC_BUTTONW, u"Push", BS_PUSHBUTTON, 1002);
    ASSERT_NE(check, nullptr);
    ASSERT_NE(push, nullptr);
    auto& headless = kvwin::headless_backend();

    // An auto check box toggles on each click: checked after the first, unchecked after the
    // second.
    EXPECT_TRUE(headless.click(check));
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(headless.click(check));
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // BM_SETCHECK sends no notification; a push button has no check.
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // BM_CLICK answers 0 but still notifies, which is the third entry checked below.
    EXPECT_EQ(SendMessageW(push, BM_CLICK, 0, 0), 0);

    // Two clicks on the check box and one BM_CLICK on the push button; the two BM_SETCHECK calls
    // added nothing.
    ASSERT_EQ(g_commands.size(), 3u);
    // WPARAM packs the control id in the low word and the notification code in the high word;
    // LPARAM is the control's handle.
    EXPECT_EQ(g_commands[0].first, static_cast<WPARAM>(MAKELONG(1001, BN_CLICKED)));
    EXPECT_EQ(g_commands[0].second, reinterpret_cast<LPARAM>(check));
    EXPECT_EQ(g_commands[2].first, static_cast<WPARAM>(MAKELONG(1002, BN_CLICKED)));

    // A disabled or hidden button takes no click.
    EXPECT_FALSE(EnableWindow(push, FALSE));  // was enabled
    EXPECT_TRUE(EnableWindow(push, FALSE));   // now disabled
    EXPECT_FALSE(headless.click(push));
    // BM_CLICK on a disabled button sends no notification either.
    EXPECT_EQ(SendMessageW(push, BM_CLICK, 0, 0), 0);
    // True because make_child made the check box visible; once hidden it refuses the click.
    EXPECT_TRUE(ShowWindow(check, SW_HIDE));
    EXPECT_FALSE(headless.click(check));
    EXPECT_EQ(g_commands.size(), 3u);
    DestroyWindow(parent);
}

// WS_GROUP starts a new group in creation order, so A and B form one group and C another; clicking
// B clears A only.
TEST_F(Win32Windows, RadioButtonsOfAGroupExcludeEachOther)
{
    HWND parent = make_parent();
    HWND a = make_child(parent, WC_BUTTONW, u"A", BS_AUTORADIOBUTTON | WS_GROUP, 1);
    HWND b = make_child(parent, WC_BUTTONW, u"B", BS_AUTORADIOBUTTON, 2);
    HWND c = make_child(parent, WC_BUTTONW, u"C", BS_AUTORADIOBUTTON | WS_GROUP, 3);
    SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0);
    // The click's answer is not checked here; the check states below show its effect.
    kvwin::headless_backend().click(b);
    EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
    DestroyWindow(parent);
}

// The child uses the recording class so its destruction is logged; the grandchild is a static
// control and logs nothing, though it must still be gone afterwards.
TEST_F(Win32Windows, DestroyingAParentDestroysItsChildren)
{
    HWND parent = make_parent();
    HWND child = make_child(parent, u"KvTestParent", u"child", 0, 7);
    HWND grandchild = make_child(child, WC_STATICW, u"grandchild", 0, 8);
    ASSERT_NE(grandchild, nullptr);
    // An owned window goes too.
    HWND owned = CreateWindowExW(0, u"KvTestParent", u"owned", WS_POPUP, 0, 0, 5, 5, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), parent);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), child);
    // IsChild follows the chain of parents, so a grandchild counts.
    EXPECT_TRUE(IsChild(parent, grandchild));

    EXPECT_TRUE(DestroyWindow(parent));
    // Each of the four handles, the owned popup included, stops being a window after one
    // DestroyWindow on the parent.
    for (HWND h : {parent, child, grandchild, owned}) {
        EXPECT_FALSE(IsWindow(h));
    }
    // The owned window first; WM_DESTROY from the top down, WM_NCDESTROY from the bottom up.
    const std::vector<std::pair<HWND, UINT>> expected = {{owned, WM_DESTROY},   {owned, WM_NCDESTROY},
                                                         {parent, WM_DESTROY},  {child, WM_DESTROY},
                                                         {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    // Exact order of all six entries; TearDown would also report any of these windows still alive.
    EXPECT_EQ(g_log, expected);
}

// SetWindowLongPtrW with GWLP_WNDPROC installs a new procedure and answers the old one, which the
// new one forwards to through CallWindowProcW.
TEST_F(Win32Windows, SubclassingReplacesTheProcedure)
{
    HWND parent = make_parent();
    HWND label = make_child(parent, WC_STATICW, u"before", 0, 5);
    // The unary plus needs a captureless lambda to yield a plain function pointer, so the lambda
    // can reach these values only as statics.
    static WNDPROC original = nullptr;
    static int seen = 0;
    // Reset each run, since a static keeps its value if the test body runs again.
    seen = 0;
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_SETTEXT) {
                ++seen;
            }
            return CallWindowProcW(original, w, m, wp, lp);
        })));
    ASSERT_NE(original, nullptr);
    // SetWindowTextW reaches the control as one WM_SETTEXT through the new procedure, and
    // forwarding keeps the text change working.
    EXPECT_TRUE(SetWindowTextW(label, u"after"));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(kvtest::text_of(label), u"after");
    // The id 5 passed through make_child's menu argument is untouched by replacing the procedure.
    EXPECT_EQ(GetWindowLongPtrW(label, GWLP_ID), 5);
    EXPECT_EQ(GetDlgCtrlID(label), 5);
    DestroyWindow(parent);
}

// Each listed id in the language module must load as an 8-bit bitmap of the listed size; deleting
// it once succeeds and a second time fails because the handle is gone.
TEST_F(Win32Windows, BitmapsFromResources)
{
    struct Case {
        int id;
        LONG width, height;
    };
    for (const Case& c : {Case{138, 112, 24}, Case{139, 74, 80}, Case{140, 74, 80}, Case{141, 79, 79}}) {
        SCOPED_TRACE(c.id);
        HBITMAP bitmap = LoadBitmapW(language_, MAKEINTRESOURCEW(c.id));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        EXPECT_EQ(info.bmBitsPixel, 8);
        EXPECT_TRUE(DeleteObject(bitmap));
        EXPECT_FALSE(DeleteObject(bitmap));
    }
    // Id 137 is expected to have no bitmap, so loading gives null.
    EXPECT_EQ(LoadBitmapW(language_, MAKEINTRESOURCEW(137)), nullptr);
    // The logo: white letters on a dark blue field.
    HBITMAP logo = LoadBitmapW(language_, MAKEINTRESOURCEW(138));
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;
    // bitmap_pixels lends width, height and one 32-bit value per pixel; the loop counts the pixels
    // equal to each of two values.
    ASSERT_TRUE(kvwin::bitmap_pixels(logo, width, height, pixels));
    int white = 0, blue = 0;
    for (int i = 0; i < width * height; ++i) {
        white += pixels[i] == 0xFFFFFF;
        blue += pixels[i] == 0x10247A;
    }
    EXPECT_GT(white, 100);
    // More than half the pixels must match: for the 112 by 24 logo that is over 1344 of 2688.
    EXPECT_GT(blue, width * height / 2);
    DeleteObject(logo);
}

// Six resources in the dialogs module store the same 3 by 2 image in different pixel formats, and
// each must decode to the same six values in the same order; the 1-bit one can hold only two
// values, so it has its own list.
TEST_F(Win32Windows, BitmapFormats)
{
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    const std::vector<std::uint32_t> bitonal = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    struct Case {
        int id;
        const char* form;
        WORD bits;
        const std::vector<std::uint32_t>& pixels;
    };
    const Case cases[] = {
        {400, "8 bits", 8, colours},   {401, "4 bits", 4, colours},     {402, "24 bits top-down", 24, colours},
        {403, "32 bits", 32, colours}, {404, "8-bit runs", 8, colours}, {405, "1 bit", 1, bitonal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        HBITMAP bitmap = LoadBitmapW(dialogs_, MAKEINTRESOURCEW(c.id));
        ASSERT_NE(bitmap, nullptr);
        int width = 0, height = 0;
        const std::uint32_t* pixels = nullptr;
        ASSERT_TRUE(kvwin::bitmap_pixels(bitmap, width, height, pixels));
        ASSERT_EQ(width, 3);
        ASSERT_EQ(height, 2);
        // The top-down case gives the same order as the others, so the rows come out alike however
        // the resource stores them.
        EXPECT_EQ(std::vector<std::uint32_t>(pixels, pixels + 6), c.pixels);
        BITMAP info{};
        // A null buffer asks for the size of the object's description; a buffer one byte short
        // gets nothing and 0.
        EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), static_cast<int>(sizeof info));
        EXPECT_EQ(GetObjectW(bitmap, sizeof info - 1, &info), 0);
        // Filled in full only to read the bit depth, which keeps the stored format.
        GetObjectW(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmBitsPixel, c.bits);
        DeleteObject(bitmap);
    }
    // Pixel data cut short: no bitmap.
    SetLastError(0);
    EXPECT_EQ(LoadBitmapW(dialogs_, MAKEINTRESOURCEW(406)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// An SS_BITMAP static given a bitmap through STM_SETIMAGE takes the bitmap's size, 79 by 79 for id
// 141.
TEST_F(Win32Windows, StaticPicturesTakeTheBitmapsSize)
{
    HWND parent = make_parent();
    HWND picture = make_child(parent, WC_STATICW, u"", SS_BITMAP, 9);
    HBITMAP bitmap = LoadBitmapW(language_, MAKEINTRESOURCEW(141));
    // 0 because no image was set before.
    EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    EXPECT_EQ(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
    const RECT r = kvtest::rect_of(picture);
    EXPECT_EQ(r.right - r.left, 79);
    EXPECT_EQ(r.bottom - r.top, 79);
    // The previous image comes back to the caller.
    EXPECT_EQ(SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
    DestroyWindow(parent);
    EXPECT_TRUE(DeleteObject(bitmap));  // the control did not free what it was given
}

// Window longs are read back first, then frame sizes, then the event record, where only events
// after the clear, from the first ShowWindow on, are compared.
TEST_F(Win32Windows, StateAndEventsOfAWindow)
{
    HWND w = CreateWindowExW(WS_EX_CLIENTEDGE, u"KvTestParent", u"State", WS_POPUP | WS_BORDER, 40, 30, 100, 60,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    SetWindowLongPtrW(w, GWLP_USERDATA, 99);
    struct Index {
        int index;
        LONG_PTR value;
    };
    for (const Index& i :
         {Index{GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_BORDER)}, Index{GWL_EXSTYLE, WS_EX_CLIENTEDGE},
          Index{GWLP_USERDATA, 99}, Index{GWLP_ID, 0}, Index{GWLP_HWNDPARENT, 0}}) {
        SCOPED_TRACE(i.index);
        EXPECT_EQ(GetWindowLongPtrW(w, i.index), i.value);
    }
    SetLastError(0);
    // DWLP_USER is an index only dialogs have, so the read fails with 0 and sets a last error.
    EXPECT_EQ(GetWindowLongPtrW(w, DWLP_USER), 0);  // not a dialog
    EXPECT_NE(GetLastError(), 0u);

    // Border 1 and client edge 2 on each side.
    RECT client{}, frame{};
    GetClientRect(w, &client);
    GetWindowRect(w, &frame);
    // WS_BORDER takes 1 pixel and the client edge 2 on each side: 100-6 = 94 wide and 60-6 = 54
    // high, and the client origin sits at 40+3, 30+3 on screen.
    EXPECT_EQ(client.right, 94);
    EXPECT_EQ(client.bottom, 54);
    EXPECT_EQ(frame.left, 40);
    POINT p{0, 0};
    ClientToScreen(w, &p);
    EXPECT_EQ(p.x, 43);
    EXPECT_EQ(p.y, 33);
    EXPECT_TRUE(MoveWindow(w, 0, 0, 50, 50, TRUE));
    GetClientRect(w, &client);
    // Still 3 pixels on each side: 50-6 = 44.
    EXPECT_EQ(client.right, 44);

    auto& headless = kvwin::headless_backend();
    // Forgets creation and the move, so the list starts with showing.
    headless.clear();
    // ShowWindow answers whether the window was visible before, and it was made without
    // WS_VISIBLE.
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));  // was hidden
    // Showing an already visible window answers true and adds no event, as the single shown in the
    // expected list requires.
    EXPECT_TRUE(ShowWindow(w, SW_SHOW));
    // Showing the popup makes it the active window; destroying it leaves none active.
    EXPECT_EQ(GetActiveWindow(), w);
    SetWindowTextW(w, u"Changed");
    EXPECT_FALSE(EnableWindow(w, FALSE));
    EXPECT_FALSE(IsWindowEnabled(w));
    DestroyWindow(w);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    using E = kvwin::WindowEvent;
    std::vector<E> events;
    for (const auto& r : headless.window_events()) {
        // Every recorded event concerns this one window.
        EXPECT_EQ(r.window, w);
        events.push_back(r.event);
    }
    // Disabling is the state change; destroying the visible window reports it hidden before
    // destroyed.
    const std::vector<E> expected = {E::shown, E::text_changed, E::state_changed, E::hidden, E::destroyed};
    EXPECT_EQ(events, expected);
}

}  // namespace
