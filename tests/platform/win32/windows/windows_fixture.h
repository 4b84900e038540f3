// What the window manager tests share: the headless backend, the modules with dialogs, and
// a check that no window is left behind.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace kvtest {

inline std::u16string language_module_path()
{
    return kvwin::from_utf8(std::string(KV_TEST_LANG_DIR) + "/zanto_mr36x58x_en15_32_12Res.dll");
}
inline std::u16string dialogs_module_path()
{
    return kvwin::from_utf8(std::string(KV_TEST_MODULE_DIR) + "/dialogs.dll");
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        kvwin::headless_backend().clear();
        language_ = LoadLibraryW(language_module_path().c_str());
        ASSERT_NE(language_, nullptr);
        dialogs_ = LoadLibraryW(dialogs_module_path().c_str());
        ASSERT_NE(dialogs_, nullptr);
    }
    void TearDown() override
    {
        // Every test destroys what it made.
        for (HWND w : kvwin::top_level_windows()) {
            ADD_FAILURE() << "window left: " << kvwin::to_utf8(kvwin::window_info(w)->text);
            DestroyWindow(w);
        }
        kvwin::set_display_backend(nullptr);
        kvwin::headless_backend().clear();
        FreeLibrary(dialogs_);
        FreeLibrary(language_);
    }
    HMODULE language_ = nullptr;
    HMODULE dialogs_ = nullptr;
};

inline RECT rect_of(HWND window)
{
    const auto info = kvwin::window_info(window);
    return info ? info->rect : RECT{-1, -1, -1, -1};
}

inline std::u16string text_of(HWND window)
{
    WCHAR buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
}

}  // namespace kvtest
