// A module that loads another module by a bare name, to show where such names are searched.
#include <windows.h>

// The bare-name search looks beside the module that called LoadLibraryW, found from the
// return address; the volatile keeps the call from becoming a tail call from another module.
extern "C" KV_API HMODULE loader_load(LPCWSTR name)
{
    HMODULE volatile module = LoadLibraryW(name);
    return module;
}
