// Message boxes through the display backends.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

namespace {

// Fixture that starts every test with the headless backend active and its record list empty.
// Passing nullptr to set_display_backend brings the headless backend back, as
// HostChoosesTheBackend checks. Clearing it means boxes from an earlier test never show up in
// message_boxes().
class Win32MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        kvwin::headless_backend().clear();
    }
    // Clearing again after each test keeps the boxes this test recorded out of whatever runs next
    // in the same process.
    void TearDown() override { kvwin::headless_backend().clear(); }
};

// Both calls are recorded in call order. The second passes a null caption, which is stored as
// "Error", so a box without a caption still reads sensibly.
TEST_F(Win32MessageBoxes, RecordedWithOwnerTextCaptionAndStyle)
{
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(MessageBoxW(owner, u"DLL not found: ZANTO_MR36X58X_en15_32_12Res.dll", u"Kavel", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, MB_OK | MB_ICONERROR), IDOK);
    const auto boxes = kvwin::headless_backend().message_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, u"DLL not found: ZANTO_MR36X58X_en15_32_12Res.dll");
    EXPECT_EQ(boxes[0].caption, u"Kavel");
    EXPECT_EQ(boxes[0].style, MB_OK);
    EXPECT_EQ(boxes[1].caption, u"Error");  // the default caption
    EXPECT_EQ(boxes[1].style, MB_OK | MB_ICONERROR);
}

// With no scripted answer, the headless backend answers with the style's default button.
// MB_DEFBUTTONn picks the n-th button, and a number past the buttons the style has falls back to
// the first. For example, MB_RETRYCANCEL has two buttons, so MB_DEFBUTTON4 gives IDRETRY.
TEST_F(Win32MessageBoxes, DefaultButtonsAndScriptedAnswers)
{
    struct Case {
        UINT style;
        int answer;
    };
    const Case defaults[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY},  // out of range: the first button
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
    };
    for (const auto& c : defaults) {
        EXPECT_EQ(MessageBoxW(nullptr, u"?", u"c", c.style), c.answer);
    }
    // Scripted answers are used one per box, in order. IDNO fits the YES/NO box. IDRETRY is not a
    // button of MB_OKCANCEL, so that box falls back to its default IDOK and records IDOK as its
    // answer.
    kvwin::headless_backend().push_answer(IDNO);
    kvwin::headless_backend().push_answer(IDRETRY);  // not a button of the next box
    EXPECT_EQ(MessageBoxW(nullptr, u"?", u"c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"?", u"c", MB_OKCANCEL), IDOK);
    EXPECT_EQ(kvwin::headless_backend().message_boxes().back().answer, IDOK);
    // Clearing the last error first proves that ERROR_INVALID_PARAMETER comes from this call,
    // which refuses this style value and answers 0.
    SetLastError(0);
    EXPECT_EQ(MessageBoxW(nullptr, u"?", u"c", 0x0000000Fu), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Host backend that keeps only the last text and answers every box with IDCANCEL. That answer
// can't be mistaken for the headless default, which would be IDOK for MB_OKCANCEL.
class Recorder : public kvwin::DisplayBackend {
public:
    int message_box(HWND, const std::u16string& text, const std::u16string&, UINT) override
    {
        last = text;
        return IDCANCEL;
    }
    std::u16string last;
};

TEST_F(Win32MessageBoxes, HostChoosesTheBackend)
{
    auto recorder = std::make_shared<Recorder>();
    kvwin::set_display_backend(recorder);
    EXPECT_EQ(MessageBoxW(nullptr, u"to the recorder", u"c", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(recorder->last, u"to the recorder");
    // While another backend is installed, the headless backend records nothing.
    EXPECT_TRUE(kvwin::headless_backend().message_boxes().empty());
    kvwin::set_display_backend(nullptr);
    // After nullptr is installed, display_backend() is the headless singleton again, checked by
    // comparing addresses.
    EXPECT_EQ(&kvwin::display_backend(), &kvwin::headless_backend());
}

TEST_F(Win32MessageBoxes, TerminalBackendPrintsOnStandardError)
{
    // The terminal backend prints the caption and text on standard error. It still answers with
    // the style's default button, here IDNO from MB_DEFBUTTON2 of a YES/NO box.
    kvwin::set_display_backend(std::make_shared<kvwin::TerminalBackend>());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, u"Plot failed", u"Kavel", MB_YESNO | MB_DEFBUTTON2), IDNO);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Kavel"), std::string::npos);
    EXPECT_NE(printed.find("Plot failed"), std::string::npos);
    kvwin::set_display_backend(nullptr);
}

}  // namespace
