// CWnd and CDialog on the window manager: modal runs driven by a script, message maps,
// data exchange in both directions, a failing exchange, handle maps and clean-up after an
// exception.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include <afxwin.h>

namespace {

// The template number of the test dialog and the ids of its controls; the radio group has three
// buttons, from kFirstRadio to kFirstRadio + 2.
constexpr UINT kButtonsDialog = 100;
constexpr int kOption = 1001;
constexpr int kOther = 1002;
constexpr int kFirstRadio = 1010;
constexpr int kAction = 1020;

kvwin::HeadlessBackend& screen()
{
    return kvwin::headless_backend();
}

// One step of what the user does while a dialog runs.
void then(std::function<void(HWND)> step)
{
    // Steps are queued and run in order while the dialog's loop runs, each given the dialog's
    // handle.
    screen().push_input(std::move(step));
}
UINT checked(HWND dialog, int id)
{
    // BM_GETCHECK answers BST_CHECKED or BST_UNCHECKED.
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}
void then_click(int id)
{
    then([id](HWND dialog) { screen().click(GetDlgItem(dialog, id)); });
}

class ButtonsDialog : public CDialog {
public:
    explicit ButtonsDialog(CWnd* parent = nullptr) : CDialog(kButtonsDialog, parent) {}

    int m_option = 0;
    int m_other = 0;
    int m_radio = 0;
    int m_max_radio = 2;  // a larger radio position fails the exchange
    int actions = 0;
    int init_calls = 0;
    std::function<void()> on_action;
    CButton m_action;

    BOOL OnInitDialog() override
    {
        ++init_calls;
        // The base call loads the controls from the members, which is why the first scripted step
        // already sees the members' values.
        return CDialog::OnInitDialog();
    }

    void DoDataExchange(CDataExchange* pDX) override
    {
        // The same function runs both ways: it loads the controls at start and saves them on OK.
        // DDV_MinMaxInt follows DDX_Radio, so it checks the radio value just read, and a failure
        // stops the save.
        DDX_Check(pDX, kOption, m_option);
        DDX_Check(pDX, kOther, m_other);
        DDX_Control(pDX, kAction, m_action);
        DDX_Radio(pDX, kFirstRadio, m_radio);
        DDV_MinMaxInt(pDX, m_radio, 0, m_max_radio);
    }

    afx_msg void OnAction()
    {
        ++actions;
        if (on_action) {
            on_action();
        }
    }

    DECLARE_MESSAGE_MAP()
};

// Clicks on kAction go to OnAction; IDOK and IDCANCEL fall through to CDialog's own map.
BEGIN_MESSAGE_MAP(ButtonsDialog, CDialog)
    ON_BN_CLICKED(kAction, &ButtonsDialog::OnAction)
END_MESSAGE_MAP()

class MfcDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        screen().clear();
    }
    void TearDown() override
    {
        screen().clear();
        // Every test must leave no top-level window and no temporary CWnd object behind.
        EXPECT_TRUE(kvwin::top_level_windows().empty());
        EXPECT_EQ(AfxTemporaryWindowCount(), 0);
    }
};

TEST_F(MfcDialog, InitLoadsTheControlsAndOkSavesThem)
{
    // m_option 1 checks kOption and m_radio 2 checks the third radio; the clicks then uncheck
    // kOption, check kOther and choose the second radio, so OK saves 0, 1 and 1.
    ButtonsDialog dialog;
    dialog.m_option = 1;
    dialog.m_radio = 2;
    std::vector<UINT> seen;
    then([&](HWND d) {
        seen = {checked(d, kOption), checked(d, kOther), checked(d, kFirstRadio), checked(d, kFirstRadio + 2)};
        screen().click(GetDlgItem(d, kOption));
        screen().click(GetDlgItem(d, kOther));
        screen().click(GetDlgItem(d, kFirstRadio + 1));
    });
    then_click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.init_calls, 1);
    EXPECT_EQ(seen, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED}));
    EXPECT_EQ(dialog.m_option, 0);
    EXPECT_EQ(dialog.m_other, 1);
    EXPECT_EQ(dialog.m_radio, 1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_action.m_hWnd, nullptr) << "the control's object lets go of the window";
}

TEST_F(MfcDialog, CancelEscapeAndCloseBoxLeaveTheMembers)
{
    // All three ways out answer IDCANCEL without saving, so the click on kOption never reaches
    // m_option.
    const std::vector<std::function<void(HWND)>> endings = {
        [](HWND d) { screen().click(GetDlgItem(d, IDCANCEL)); }, [](HWND d) { screen().close(d); },
        [](HWND) {},  // no more input: the loop closes the dialog
    };
    for (const auto& ending : endings) {
        ButtonsDialog dialog;
        then([](HWND d) { screen().click(GetDlgItem(d, kOption)); });
        then(ending);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.m_option, 0);
    }
}

TEST_F(MfcDialog, HandlersOfTheMessageMapRunAndTheBaseMapStillAnswersOk)
{
    ButtonsDialog dialog;
    then_click(kAction);
    then_click(kAction);
    then_click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Both clicks on kAction reach the handler, and IDOK is still answered by the base map.
    EXPECT_EQ(dialog.actions, 2);
}

TEST_F(MfcDialog, AFailingExchangeTellsTheUserFocusesTheControlAndKeepsTheDialogOpen)
{
    ButtonsDialog dialog;
    // With the limit at 1, choosing the third radio (position 2) fails validation on the first OK.
    // A box quotes the bounds, and the dialog stays open with focus on a control. The next step
    // chooses the first radio, so the second OK saves 0.
    dialog.m_max_radio = 1;
    HWND focus_after_fail = nullptr;
    bool open_after_fail = false;
    then([](HWND d) { screen().click(GetDlgItem(d, kFirstRadio + 2)); });
    then_click(IDOK);
    then([&](HWND d) {
        focus_after_fail = GetFocus();
        open_after_fail = IsWindowVisible(d) != FALSE;
        screen().click(GetDlgItem(d, kFirstRadio));
    });
    then_click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(open_after_fail);
    EXPECT_NE(focus_after_fail, nullptr);
    const auto boxes = screen().message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Please enter an integer between 0 and 1.");
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(dialog.m_radio, 0);
}

TEST_F(MfcDialog, AnExceptionFromAHandlerLeavesNoWindowNoTemporaryAndAnEnabledOwner)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, WC_DIALOG, u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    {
        ButtonsDialog dialog(&owner);
        HWND seen = nullptr;
        // The handler records the live handle, makes a temporary CWnd for another control, then
        // throws out of DoModal.
        dialog.on_action = [&] {
            seen = dialog.m_hWnd;
            // A temporary object made inside the handler must go as well.
            ASSERT_NE(dialog.GetDlgItem(1030), nullptr);
            throw std::runtime_error("handler failed");
        };
        then_click(kAction);
        EXPECT_THROW(dialog.DoModal(), std::runtime_error);
        // After the throw the window is destroyed, gone from the permanent map and cleared from
        // the object; TearDown checks the temporary is gone and 980 that the owner is enabled
        // again.
        EXPECT_FALSE(IsWindow(seen));
        EXPECT_EQ(CWnd::FromHandlePermanent(seen), nullptr);
        EXPECT_EQ(dialog.m_hWnd, nullptr);
    }
    EXPECT_TRUE(owner.IsWindowEnabled());
    owner.DestroyWindow();
}

TEST_F(MfcDialog, AMissingTemplateAnswersMinusOne)
{
    // No template has number 999, so DoModal answers -1.
    CDialog dialog(999);
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(MfcDialog, ModelessDialogsAreMadeByCreateAndGoWithDestroyWindow)
{
    ButtonsDialog dialog;
    dialog.m_option = 1;
    // Create also runs the loading exchange, so kOption is checked, and it puts the object into
    // the permanent map; the click is handled at once, without a modal loop.
    ASSERT_TRUE(dialog.Create(kButtonsDialog));
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.m_hWnd), &dialog);
    EXPECT_EQ(checked(dialog.m_hWnd, kOption), BST_CHECKED);
    dialog.ShowWindow(SW_SHOW);
    screen().click(GetDlgItem(dialog.m_hWnd, kAction));
    EXPECT_EQ(dialog.actions, 1);
    HWND hwnd = dialog.m_hWnd;
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(MfcDialog, HandlersRunInTheModuleStateTheDialogWasMadeIn)
{
    AFX_MODULE_STATE library_state;
    // The library state takes the program's resource handle so the template can still be found
    // while it is current.
    library_state.m_hCurrentResourceHandle = GetModuleHandleW(nullptr);
    ButtonsDialog dialog;
    {
        AFX_MANAGE_STATE(&library_state);
        // Creating under the guard ties the dialog to library_state, and its handlers run in that
        // state even after the guard has restored the caller's.
        ASSERT_TRUE(dialog.Create(kButtonsDialog));
    }
    AFX_MODULE_STATE* seen = nullptr;
    dialog.on_action = [&] { seen = AfxGetModuleState(); };
    dialog.ShowWindow(SW_SHOW);
    screen().click(GetDlgItem(dialog.m_hWnd, kAction));
    EXPECT_EQ(seen, &library_state);
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState()) << "the caller's state comes back";
    dialog.DestroyWindow();
}

TEST_F(MfcDialog, HandleMapsAttachDetachAndTemporaries)
{
    // A window made with the plain API has no CWnd object until one is asked for.
    HWND window = CreateWindowExW(0, WC_DIALOG, u"Host", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
    // FromHandle makes a temporary object, the same one on each call for that window.
    CWnd* temporary = CWnd::FromHandle(window);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(CWnd::FromHandle(window), temporary) << "one temporary per window";
    EXPECT_EQ(temporary->m_hWnd, window);
    {
        CWnd wrapper;
        // Attaching a permanent object replaces the temporary, and FromHandle then answers the
        // permanent one.
        EXPECT_TRUE(wrapper.Attach(window));
        EXPECT_EQ(AfxTemporaryWindowCount(), 0) << "a permanent object replaces the temporary";
        EXPECT_EQ(CWnd::FromHandle(window), &wrapper);
        CWnd second;
        EXPECT_FALSE(second.Attach(window)) << "one permanent object per window";
        EXPECT_FALSE(wrapper.Attach(window)) << "one window per object";
        EXPECT_EQ(wrapper.Detach(), window);
        EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
    }
    EXPECT_TRUE(IsWindow(window)) << "a detached window outlives its object";
    {
        CWnd owner_of_window;
        // This wrapper is not detached, so its destructor destroys the window.
        ASSERT_TRUE(owner_of_window.Attach(window));
    }
    EXPECT_FALSE(IsWindow(window)) << "an attached window goes with its object";
}

}  // namespace
