// The severe device error with a string-table detail.
#include "device/device_errors.h"

#include "plotcfg/exception.h"
#include "plotdef/mfcdll1.h"
#include "win32/resource.h"

namespace {
// The message number of the severe error that ThrowDeviceFailure raises; the error takes its
// message text from the language resource module.
constexpr int kMessageDeviceFailure = 102;
// LoadStringW copies at most this many characters, terminator included, and cuts a longer text to
// fit.
constexpr int kDetailBufferLength = 4096;
}  // namespace

std::u16string DetailText(UINT id)
{
    WCHAR text[kDetailBufferLength] = {};
    // Id 0 is never looked up; a result of 0 or less means no such text, so the detail is empty.
    if (id == 0 || LoadStringW(GetResourceDll(), id, text, kDetailBufferLength) <= 0) {
        return std::u16string();
    }
    return text;
}

void ThrowDeviceFailure(const WCHAR* location, UINT detail_id, const WCHAR* revision)
{
    const std::u16string detail = DetailText(detail_id);
    throw KT_Severe_Error(GetResourceDll(), kMessageDeviceFailure, location, detail.c_str(), revision);
}
