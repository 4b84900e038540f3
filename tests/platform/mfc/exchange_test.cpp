// The data exchange routines, one table each: what loading puts into the control, what saving
// puts into the member, and how a failure shows (message, focus, dialog open).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <afxwin.h>

namespace {

// Every test in this file reads message boxes through this one backend, so SetUp and TearDown
// clear it to keep one test's boxes out of the next test's checks.
kvwin::HeadlessBackend& screen()
{
    return kvwin::headless_backend();
}

// A modeless dialog whose exchange is given by the test.
class ExchangeDialog : public CDialog {
public:
    explicit ExchangeDialog(UINT id) : CDialog(id) {}
    // Empty until a test assigns it, so the exchange that runs while the dialog is being created
    // touches no control and no member.
    std::function<void(CDataExchange*)> exchange;
    void DoDataExchange(CDataExchange* pDX) override
    {
        if (exchange) {
            exchange(pDX);
        }
    }
};

class Exchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        screen().clear();
    }
    void TearDown() override
    {
        // Only a created dialog is destroyed here; the check that no top-level window is left then
        // catches any window a test leaked.
        if (dialog_.m_hWnd != nullptr) {
            dialog_.DestroyWindow();
        }
        screen().clear();
        EXPECT_TRUE(kvwin::top_level_windows().empty());
    }
    // Makes the dialog (its first exchange loads nothing: no exchange is set yet).
    void open(UINT id)
    {
        ASSERT_TRUE(dialog_.Create(id));
        dialog_.ShowWindow(SW_SHOW);
    }
    HWND item(int id) const { return GetDlgItem(dialog_.m_hWnd, id); }
    LRESULT send(int id, UINT message, WPARAM w = 0, LPARAM l = 0) const
    {
        return SendMessageW(item(id), message, w, l);
    }
    std::vector<std::u16string> boxes() const
    {
        std::vector<std::u16string> texts;
        for (const auto& b : screen().message_boxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }

    // Every test builds on template 100, the one that holds the check boxes, the radio group and
    // the button used below.
    ExchangeDialog dialog_{100};
};

constexpr int kCheck = 1001;
constexpr int kRadio = 1010;

TEST_F(Exchange, DDX_Check)
{
    constexpr int kThreeState = 1003;
    struct Case {
        int box;
        int member;
        UINT shown;
        int saved;
    };
    const Case cases[] = {
        {kCheck, 0, BST_UNCHECKED, 0},
        {kCheck, 1, BST_CHECKED, 1},
        {kCheck, 2, BST_CHECKED, 1},  // a two-state box has no indeterminate state
        {kCheck, 3, BST_UNCHECKED, 0},
        {kCheck, -1, BST_UNCHECKED, 0},
        {kThreeState, 2, BST_INDETERMINATE, 2},
        {kThreeState, 1, BST_CHECKED, 1},
        {kThreeState, 0, BST_UNCHECKED, 0},
    };
    open(100);
    int value = 0;
    int box = kCheck;
    // The lambda captures box and value by reference, so each pass of the loop changes which
    // control is exchanged and what is loaded without replacing the exchange.
    dialog_.exchange = [&](CDataExchange* pDX) { DDX_Check(pDX, box, value); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        box = c.box;
        // The box is first set against what the member 0 or 1 should show, so that for those cases
        // loading has to change the button's state to pass.
        send(box, BM_SETCHECK, c.member == 0 ? BST_CHECKED : BST_UNCHECKED);
        value = c.member;
        EXPECT_TRUE(dialog_.UpdateData(FALSE));
        EXPECT_EQ(send(box, BM_GETCHECK), static_cast<LRESULT>(c.shown));
        // 7 is a value no case expects after saving, so a save that left the member alone would
        // fail the check that follows.
        value = 7;
        EXPECT_TRUE(dialog_.UpdateData(TRUE));
        EXPECT_EQ(value, c.saved);
    }
}

TEST_F(Exchange, DDX_Radio)
{
    open(100);
    int value = 0;
    dialog_.exchange = [&](CDataExchange* pDX) { DDX_Radio(pDX, kRadio, value); };
    // -1 and 5 fall outside the three buttons at 1010, 1011 and 1012: loading them checks none,
    // and saving with none checked gives -1.
    for (int position : {0, 1, 2, -1, 5}) {
        SCOPED_TRACE(position);
        value = position;
        EXPECT_TRUE(dialog_.UpdateData(FALSE));
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(send(kRadio + b, BM_GETCHECK), b == position ? BST_CHECKED : BST_UNCHECKED);
        }
        // 99 is no valid position, so the check after saving shows that the save really wrote the
        // member.
        value = 99;
        EXPECT_TRUE(dialog_.UpdateData(TRUE));
        EXPECT_EQ(value, position >= 0 && position < 3 ? position : -1);
    }
}

TEST_F(Exchange, DDX_ControlTiesOnceAndAMissingControlIsAProgrammingError)
{
    open(100);
    CButton button;
    dialog_.exchange = [&](CDataExchange* pDX) { DDX_Control(pDX, 1020, button); };
    EXPECT_TRUE(dialog_.UpdateData(FALSE));
    // DDX_Control ties the CButton to control 1020 and makes it the permanent CWnd for that
    // handle, so FromHandlePermanent returns the test's object.
    EXPECT_EQ(button.m_hWnd, item(1020));
    EXPECT_EQ(CWnd::FromHandlePermanent(item(1020)), &button);
    EXPECT_TRUE(dialog_.UpdateData(TRUE)) << "a second exchange keeps the tie";
    EXPECT_EQ(button.GetCheck(), BST_UNCHECKED);

    CButton other;
    dialog_.exchange = [&](CDataExchange* pDX) { DDX_Control(pDX, 1020, other); };
    // A second C++ object for a control that is already tied, and an id that the template lacks,
    // both throw std::logic_error out of UpdateData.
    EXPECT_THROW(dialog_.UpdateData(FALSE), std::logic_error) << "one object per control";
    dialog_.exchange = [&](CDataExchange* pDX) { DDX_Control(pDX, 4242, other); };
    EXPECT_THROW(dialog_.UpdateData(FALSE), std::logic_error);
    // The lambda refers to locals of this test, so it is dropped before they go out of scope and
    // before the dialog is destroyed.
    dialog_.exchange = nullptr;
    dialog_.DestroyWindow();
    // Destroying the dialog unties the button, leaving its m_hWnd null.
    EXPECT_EQ(button.m_hWnd, nullptr);
}

TEST_F(Exchange, RangeChecksFailOnSavingOnly)
{
    struct Case {
        int value;
        int min;
        int max;
        const char16_t* message;  // null: passes
    };
    const Case cases[] = {
        {0, 0, 1, nullptr},
        {1, 0, 1, nullptr},
        {2, 0, 1, u"Please enter an integer between 0 and 1."},
        {-51, -50, 50, u"Please enter an integer between -50 and 50."},
        {51, -50, 50, u"Please enter an integer between -50 and 50."},
    };
    open(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        screen().clear();
        // Check box 1002 is exchanged just before the range check, so it is the control that the
        // failure puts the focus on; for example 2 against 0..1 fails with the text that names 0
        // and 1.
        dialog_.exchange = [&](CDataExchange* pDX) {
            int value = c.value;
            DDX_Check(pDX, 1002, value);
            value = c.value;
            DDV_MinMaxInt(pDX, value, c.min, c.max);
        };
        EXPECT_TRUE(dialog_.UpdateData(FALSE)) << "loading never checks";
        // The focus is moved away first, so the check that a failed save puts it on 1002 cannot
        // pass by chance.
        SetFocus(item(IDOK));
        EXPECT_EQ(dialog_.UpdateData(TRUE), c.message == nullptr);
        if (c.message != nullptr) {
            EXPECT_EQ(boxes(), std::vector<std::u16string>{c.message});
            EXPECT_EQ(GetFocus(), item(1002)) << "the control last exchanged has the focus";
            // A refused save shows its message and leaves the dialog on screen.
            EXPECT_TRUE(IsWindowVisible(dialog_.m_hWnd));
        } else {
            EXPECT_TRUE(boxes().empty());
        }
    }
}

}  // namespace
