// A module without an entry point; it carries the resources of the resource tests.
#include <windows.h>

extern "C" KV_API int noentry_value()
{
    return 5;
}
