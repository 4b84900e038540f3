// Last error per thread, user and computer names, system version.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

namespace {

// A new thread starts with last error 0, and its own SetLastError leaves the creating thread's
// value untouched.
TEST(Win32LastError, IsPerThread)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    // Starts at 99, not 0, so the check below passes only if the thread really read a zero.
    DWORD seen_in_thread = 99;
    std::thread other([&] {
        seen_in_thread = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    });
    // The lambda writes seen_in_thread by reference, so the thread must finish before the value is
    // read.
    other.join();
    EXPECT_EQ(seen_in_thread, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Win32Names, UserNameSizes)
{
    // A null buffer with size 0 is a size query: it fails and writes the needed length in
    // characters, terminator included.
    DWORD size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_GT(size, 1u);
    const DWORD needed = size;
    // Filled with '#' so the check on the last character proves a terminator was written.
    std::u16string name(needed, u'#');
    EXPECT_TRUE(GetUserNameW(name.data(), &size));
    EXPECT_EQ(size, needed);  // with the terminator
    EXPECT_EQ(name[needed - 1], u'\0');
    // One character short fails and reports the full size again: 6 needed, 5 given, 6 back.
    size = needed - 1;
    EXPECT_FALSE(GetUserNameW(name.data(), &size));
    EXPECT_EQ(size, needed);
}

TEST(Win32Names, ComputerNameIsNetbiosStyle)
{
    char16_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(size, wcslen(name));  // without the terminator
    EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
    // The name is expected in upper case with no dotted domain part.
    for (DWORD i = 0; i < size; ++i) {
        EXPECT_FALSE(name[i] >= u'a' && name[i] <= u'z');
        EXPECT_NE(name[i], u'.');
    }
    // Unlike the user name, this fails with ERROR_BUFFER_OVERFLOW and returns length plus
    // terminator: an 8-letter name gives 9 here but 8 on success.
    DWORD small = size;  // no room for the terminator
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameW(name, &small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(small, size + 1);
}

TEST(Win32Version, AnswersNt62)
{
    OSVERSIONINFOW info{};
    // 20 bytes of five DWORD fields plus 128 WCHARs of service-pack text make 276.
    static_assert(sizeof(OSVERSIONINFOW) == 276);
    info.dwOSVersionInfoSize = 276;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 2u);
    // A size that matches no version structure makes the call fail.
    info.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExW(&info));
}

}  // namespace

namespace {

// The test hook answers the names and version it is given, with the calls' usual sizes and
// errors, until it is cleared.
TEST(Win32SystemAnswers, HookAnswersItsNamesAndVersionUntilCleared)
{
    kvwin::SystemAnswers answers;
    answers.user_name = std::u16string(70, u'u');
    answers.computer_name = u"A-COMPUTER-NAME-OF-24-CH";
    answers.version_set = true;
    answers.platform_id = VER_PLATFORM_WIN32_NT;
    answers.major_version = 10;
    answers.minor_version = 0;
    kvwin::set_system_answers(&answers);

    // 63 characters cannot hold 70 plus a terminator, so the call fails and asks for 71.
    char16_t user[63] = {};
    DWORD size = 63;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(user, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 71u);
    char16_t long_user[UNLEN + 1] = {};
    size = UNLEN + 1;
    ASSERT_TRUE(GetUserNameW(long_user, &size));
    EXPECT_EQ(std::u16string(long_user), answers.user_name);
    EXPECT_EQ(size, 71u);

    char16_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    size = MAX_COMPUTERNAME_LENGTH + 1;
    // 16 characters are too few for the 24-character name; the needed size, 25, counts the
    // terminator, while success returns 24 without it.
    EXPECT_FALSE(GetComputerNameW(computer, &size));
    EXPECT_EQ(size, 25u);
    char16_t long_computer[64] = {};
    size = 64;
    ASSERT_TRUE(GetComputerNameW(long_computer, &size));
    EXPECT_EQ(std::u16string(long_computer), answers.computer_name);
    EXPECT_EQ(size, 24u);

    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwMinorVersion, 0u);

    // With the hook cleared, the calls answer as in the tests above, version 6.2 included.
    kvwin::set_system_answers(nullptr);
    size = 64;
    ASSERT_TRUE(GetComputerNameW(long_computer, &size));
    EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 2u);
}

}  // namespace
