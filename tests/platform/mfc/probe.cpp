/*
 * Gives the test application module and the test one shared MfcProbe, a function-local static
 * built on the first call.
 */
#include "probe.h"

MfcProbe& mfc_probe()
{
    static MfcProbe probe;
    return probe;
}
