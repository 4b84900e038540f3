/*
 * Exports neighbour_value, returning 9, so a test can identify the module.
 */
#include <windows.h>

extern "C" KV_API int neighbour_value()
{
    return 9;
}
