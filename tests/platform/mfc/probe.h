// What the test application module saw during its start-up and shut-down. The module and the
// test share it through this small library, because a module that refuses to load is gone
// before the test could ask it.
#pragma once

#include <string>

#include <windows.h>

struct MfcProbe {
    // Set by the test before a load.
    BOOL init_result = TRUE;
    bool init_throws = false;

    // Recorded by the module.
    int init_calls = 0;
    int exit_calls = 0;
    bool app_current_in_init = false;
    bool app_current_in_exit = false;
    HINSTANCE instance_in_init = nullptr;
    HINSTANCE resource_in_init = nullptr;
    HINSTANCE app_instance = nullptr;
    std::u16string app_name;
    std::u16string exe_name;
};

KV_API MfcProbe& mfc_probe();
