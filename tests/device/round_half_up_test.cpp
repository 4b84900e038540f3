// RoundHalfUp and the print module folder: the device's free functions.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "device/raster.h"

namespace {

// Halves go toward positive infinity, so -2.5 gives -2 and -0.5 gives 0, where std::lround would
// round away from zero; every value here lies below 2^30 in magnitude, so each call returns true.
TEST(DeviceRoundHalfUp, NearestWholeNumberWithHalvesGoingUp)
{
    struct Case {
        float value;
        std::int32_t result;
    };
    // 0.49999997f is the float just below 0.5, whose float sum with 0.5 would round up to 1.0;
    // 1073741760 is the largest float below 2^30 and still converts.
    const Case cases[] = {
        {2.5f, 3},
        {-2.5f, -2},
        {1.5f, 2},
        {-1.5f, -1},
        {0.5f, 1},
        {-0.5f, 0},
        {0.49999997f, 0},
        {-0.49999997f, 0},
        {2976.378f, 2976},
        {0.0f, 0},
        {-0.0f, 0},
        {1.0f, 1},
        {-1.0f, -1},
        {0.75f, 1},
        {-0.75f, -1},
        {1e-30f, 0},
        {4208.5f, 4209},
        {-4208.5f, -4208},
        {1073741760.0f, 1073741760},
        {-1073741760.0f, -1073741760},
    };
    for (const Case& c : cases) {
        // Preset so that a call which never writes its output cannot pass.
        std::int32_t result = 12345;
        EXPECT_TRUE(RoundHalfUp(c.value, result)) << c.value;
        EXPECT_EQ(result, c.result) << c.value;
    }
}

TEST(DeviceRoundHalfUp, AgreesWithFloorOfValuePlusHalfOverItsDomain)
{
    // Every 4099th bit pattern of the finite floats below 2^30 in magnitude.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
        // A 32-bit counter would wrap before passing 0xFFFFFFFF and never stop; memcpy reads the
        // bit pattern as a float without pointer punning.
        const auto pattern = static_cast<std::uint32_t>(bits);
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        // NaN, infinities and magnitudes of 2^30 or more belong to the clamping test below.
        if (!std::isfinite(value) || std::fabs(value) >= 1073741824.0f)
            continue;
        std::int32_t result = 0;
        ASSERT_TRUE(RoundHalfUp(value, result)) << value;
        // The reference takes floor(v + 0.5) in double, so the float rounding that 0.49999997
        // shows does not enter it.
        ASSERT_EQ(result, static_cast<std::int32_t>(std::floor(static_cast<double>(value) + 0.5))) << value;
    }
}

// Outside |v| < 2^30 the result is clamped to plus or minus 2^30 and false is returned; 2^30
// itself is already outside, and NaN, having no side, yields 0.
TEST(DeviceRoundHalfUp, OutsideItsDomainClampsAndSaysSo)
{
    struct Case {
        float value;
        std::int32_t result;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1073741824.0f, 1 << 30},
        {-1073741824.0f, -(1 << 30)},
        {3e9f, 1 << 30},
        {-3e38f, -(1 << 30)},
        {infinity, 1 << 30},
        {-infinity, -(1 << 30)},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        std::int32_t result = 12345;
        EXPECT_FALSE(RoundHalfUp(c.value, result)) << c.value;
        EXPECT_EQ(result, c.result) << c.value;
    }
}

// The folder is the program path up to its last backslash or slash, then "drv\"; the added
// separator is a backslash even after slashes, and a bare name gives just "drv\".
TEST(DevicePrintModuleFolder, DriveAndDirectoryOfTheProgramThenDrv)
{
    struct Case {
        const WCHAR* program;
        const WCHAR* folder;
    };
    const Case cases[] = {
        {u"C:\\Apps\\Host\\host.exe", u"C:\\Apps\\Host\\drv\\"},
        {u"C:\\Apps\\Host\\other name.exe", u"C:\\Apps\\Host\\drv\\"},
        {u"/opt/kavel/bin/kavel", u"/opt/kavel/bin/drv\\"},
        {u"kavel", u"drv\\"},
    };
    for (const Case& c : cases) {
        WCHAR folder[kPrintModuleFolderLength] = {};
        ASSERT_TRUE(PrintModuleFolderFromPath(c.program, folder, kPrintModuleFolderLength));
        EXPECT_EQ(std::u16string(folder), c.folder);
    }
}

TEST(DevicePrintModuleFolder, AFolderThatDoesNotFitIsRefused)
{
    // A directory longer than the 255 characters of a fixed split is kept whole while it fits.
    std::u16string deep = u"C:\\";
    // About 600 characters of directory still fit the buffer; growing past 1100 below does not.
    while (deep.size() < 600)
        deep += u"folder\\";
    WCHAR folder[kPrintModuleFolderLength] = {};
    ASSERT_TRUE(PrintModuleFolderFromPath((deep + u"host.exe").c_str(), folder, kPrintModuleFolderLength));
    EXPECT_EQ(std::u16string(folder), deep + u"drv\\");

    while (deep.size() < 1100)
        deep += u"folder\\";
    // A non-zero first character shows that a refusal clears the output to an empty string.
    folder[0] = u'x';
    EXPECT_FALSE(PrintModuleFolderFromPath((deep + u"host.exe").c_str(), folder, kPrintModuleFolderLength));
    EXPECT_EQ(folder[0], u'\0');
    EXPECT_FALSE(PrintModuleFolderFromPath(nullptr, folder, kPrintModuleFolderLength));
}

}  // namespace
