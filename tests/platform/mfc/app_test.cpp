// Start-up and shut-down of MFC regular libraries, module-state switching and framework
// message boxes, through real modules loaded with LoadLibraryW.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "probe.h"

namespace {

// Test module with a string table: string 1 and the application title.
const char16_t* app_module_path()
{
    // Converted once; the static string keeps the buffer alive for the pointer returned.
    static const std::u16string p = kvwin::from_utf8(MFC_TEST_APP_PATH);
    return p.c_str();
}
// The same module without resources.
const char16_t* plain_module_path()
{
    static const std::u16string p = kvwin::from_utf8(MFC_TEST_PLAIN_PATH);
    return p.c_str();
}

// A null result from GetProcAddress stays null through both casts, which the ASSERT_TRUE checks
// after each lookup rely on.
template <typename F>
F proc(HMODULE m, const char* name)
{
    // Through void(*)() as for any exported function of unknown type.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

class MfcApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with fresh probe counters and an empty record of message boxes in the
        // headless backend.
        mfc_probe() = MfcProbe{};
        kvwin::set_display_backend(nullptr);
        kvwin::headless_backend().clear();
    }
};

TEST_F(MfcApp, StartUpRunsInitInstanceOnceInTheModulesOwnState)
{
    HMODULE first = LoadLibraryW(app_module_path());
    ASSERT_NE(first, nullptr);
    // A second load of the same path returns the same handle and only raises the load count, so
    // InitInstance does not run again; the first FreeLibrary at 533 does not unload, and the
    // second one runs ExitInstance.
    HMODULE second = LoadLibraryW(app_module_path());
    EXPECT_EQ(second, first);

    const MfcProbe& p = mfc_probe();
    EXPECT_EQ(p.init_calls, 1);
    EXPECT_EQ(p.exit_calls, 0);
    // During InitInstance the library's own module state is current, so the application, instance
    // and resource handle all refer to the library.
    EXPECT_TRUE(p.app_current_in_init);
    EXPECT_EQ(p.instance_in_init, first);
    EXPECT_EQ(p.resource_in_init, first);
    EXPECT_EQ(p.app_instance, first);
    EXPECT_EQ(p.exe_name, u"mfc_test_app");
    EXPECT_EQ(p.app_name, u"MFC Test Application");  // the module's application title string

    // Back in the program's state once start-up is over.
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    // The program has no application object of its own, so once its state is current again
    // AfxGetApp is null.
    EXPECT_EQ(AfxGetApp(), nullptr);

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(p.exit_calls, 0);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(p.init_calls, 1);
    EXPECT_EQ(p.exit_calls, 1);
    EXPECT_TRUE(p.app_current_in_exit);
}

TEST_F(MfcApp, AppNameIsTheFileNameWithoutATitleString)
{
    HMODULE m = LoadLibraryW(plain_module_path());
    ASSERT_NE(m, nullptr);
    // With no title string, the name falls back to the module's file name without extension.
    EXPECT_EQ(mfc_probe().app_name, u"mfc_test_plain");
    FreeLibrary(m);
}

struct RefusalCase {
    const char* name;
    BOOL result;
    bool throws;

    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class MfcRefusal : public MfcApp, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MfcRefusal, FailedStartUpRunsExitInstanceOnceAndTheLoadFails)
{
    // Returning FALSE and throwing from InitInstance both count as a refusal: ExitInstance still
    // runs once, the load fails with ERROR_DLL_INIT_FAILED and the module is not left loaded.
    mfc_probe().init_result = GetParam().result;
    mfc_probe().init_throws = GetParam().throws;
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(app_module_path()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(mfc_probe().init_calls, 1);
    EXPECT_EQ(mfc_probe().exit_calls, 1);
    EXPECT_EQ(GetModuleHandleW(app_module_path()), nullptr);

    // A later load starts again from the beginning.
    mfc_probe() = MfcProbe{};
    HMODULE m = LoadLibraryW(app_module_path());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mfc_probe().init_calls, 1);
    FreeLibrary(m);
    EXPECT_EQ(mfc_probe().exit_calls, 1);
}

// The lambda names each instance after its case, as PrintTo does for failure messages.
INSTANTIATE_TEST_SUITE_P(Refusals, MfcRefusal,
                         ::testing::Values(RefusalCase{"False", FALSE, false}, RefusalCase{"Throws", TRUE, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MfcApp, ManageStateSwitchesForTheCallAndRestoresThePreviousState)
{
    HMODULE m = LoadLibraryW(app_module_path());
    ASSERT_NE(m, nullptr);
    auto app_object = proc<CWinApp* (*)()>(m, "test_app_object");
    auto managed = proc<CWinApp* (*)()>(m, "test_current_app_managed");
    auto unmanaged = proc<CWinApp* (*)()>(m, "test_current_app_unmanaged");
    auto resource = proc<HINSTANCE (*)()>(m, "test_resource_handle_managed");
    ASSERT_TRUE(app_object && managed && unmanaged && resource);

    // The managed export switches into the library's state for the call, so it sees the library's
    // application object and the module as resource handle.
    EXPECT_EQ(managed(), app_object());
    EXPECT_EQ(resource(), m);
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    // Without the guard the library sees the caller's state.
    EXPECT_EQ(unmanaged(), nullptr);

    // Nested: the guard restores whatever state was current, not the program's.
    AFX_MODULE_STATE other;
    {
        // other is a fresh state; the library's guard still finds its own application, and when
        // the call returns, other rather than the program's state is current again.
        AFX_MANAGE_STATE(&other);
        EXPECT_EQ(managed(), app_object());
        EXPECT_EQ(AfxGetModuleState(), &other);
    }
    EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
    FreeLibrary(m);
}

TEST_F(MfcApp, FrameworkMessageBoxFromTheLibraryUsesItsTitleAndStrings)
{
    HMODULE m = LoadLibraryW(app_module_path());
    ASSERT_NE(m, nullptr);
    auto box = proc<int (*)(LPCWSTR, UINT)>(m, "test_message_box");
    auto box_id = proc<int (*)(UINT)>(m, "test_message_box_id");
    ASSERT_TRUE(box && box_id);

    // The first box takes the queued IDNO; the second, with no answer queued, returns IDOK.
    kvwin::headless_backend().push_answer(IDNO);
    EXPECT_EQ(box(u"Keep the file?", MB_YESNO), IDNO);
    EXPECT_EQ(box_id(1), IDOK);

    auto boxes = kvwin::headless_backend().message_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Keep the file?");
    EXPECT_EQ(boxes[0].caption, u"MFC Test Application");
    // The framework adds MB_ICONQUESTION to a yes/no box that names no icon; the second box's text
    // is string 1 of the library's string table.
    EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes[1].text, u"A prompt from the string table");
    EXPECT_EQ(boxes[1].style, MB_OK | MB_ICONEXCLAMATION);
    FreeLibrary(m);
}

struct IconCase {
    const char* name;
    UINT type;
    UINT shown;

    friend void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }
};

class MfcDefaultIcon : public MfcApp, public ::testing::WithParamInterface<IconCase> {};

// Boxes that name no icon get exclamation for OK types and question for yes/no types, retry and
// abort types get none, and an icon given by the caller is kept.
TEST_P(MfcDefaultIcon, BoxWithoutIconGetsTheFrameworkDefault)
{
    AfxMessageBox(u"text", GetParam().type);
    auto boxes = kvwin::headless_backend().message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, GetParam().shown);
    // Without an application object the caption is the program's file name.
    EXPECT_EQ(boxes[0].caption, u"mfc_test");
}

INSTANTIATE_TEST_SUITE_P(Styles, MfcDefaultIcon,
                         ::testing::Values(IconCase{"Ok", MB_OK, MB_OK | MB_ICONEXCLAMATION},
                                           IconCase{"OkCancel", MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
                                           IconCase{"YesNo", MB_YESNO, MB_YESNO | MB_ICONQUESTION},
                                           IconCase{"YesNoCancel", MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION},
                                           IconCase{"RetryCancel", MB_RETRYCANCEL, MB_RETRYCANCEL},
                                           IconCase{"AbortRetryIgnore", MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
                                           IconCase{"OwnIcon", MB_OK | MB_ICONSTOP, MB_OK | MB_ICONSTOP},
                                           IconCase{"OwnIconAndDefault", MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2,
                                                    MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
