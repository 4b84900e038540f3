// File handles, copies, attributes and the temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fixture that gives each test a fresh folder, made by mkdtemp under /tmp and removed with rm -rf
// afterwards. posix() names a file there for the POSIX calls that set up and check state. wide()
// names the same file in Windows form for the API under test.
class Win32Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvwin-files-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name only when it
        // succeeds.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // The path is quoted for the shell so that it stays a single argument to rm.
        const std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string posix(const char* name) const { return dir_ + "/" + name; }
    // For example, /tmp/kvwin-files-abc123/f becomes C:\tmp\kvwin-files-abc123\f. The calls under
    // test only reach the file if they turn this form back into the POSIX path.
    std::u16string wide(const char* name) const
    {
        // Written the Windows way: a drive letter and backslashes.
        std::u16string path = u"C:" + kvwin::from_utf8(posix(name));
        for (auto& c : path) {
            if (c == u'/') {
                c = u'\\';
            }
        }
        return path;
    }
    void write(const char* name, const std::string& text) const
    {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the next call looks at it.
        std::ofstream(posix(name), std::ios::binary) << text;
    }
    // nullopt means the file could not be opened, which the tests read as "no file". Otherwise the
    // whole content is returned byte for byte.
    std::optional<std::string> read(const char* name) const
    {
        std::ifstream in(posix(name), std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    std::string dir_;
};

// One row of the Dispositions table. It gives the disposition passed to CreateFileW, whether "f"
// exists beforehand holding "old", whether a handle comes back, the last error afterwards and the
// content left behind.
struct DispositionCase {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;                // last error after the call
    const char* content_after;  // nullptr: no file
};

TEST_F(Win32Files, Dispositions)
{
    // CREATE_ALWAYS on an existing file succeeds yet sets ERROR_ALREADY_EXISTS and empties the
    // file. OPEN_ALWAYS sets the same error but keeps "old". TRUNCATE_EXISTING empties an existing
    // file. Disposition 0 is refused with ERROR_INVALID_PARAMETER and leaves the file untouched.
    const DispositionCase cases[] = {
        {CREATE_NEW, false, true, 0, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, 0, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, 0, "old"},
        {OPEN_ALWAYS, false, true, 0, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, 0, ""},
        {0, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
        // Each row starts from its own state: any file left by the previous row is removed, then
        // recreated only if the row says it exists.
        unlink(posix("f").c_str());
        if (c.exists) {
            write("f", "old");
        }
        // Seeding 12345 means the rows that expect 0 prove a successful call sets the last error
        // to 0 rather than leaving it alone.
        SetLastError(12345);
        HANDLE h = CreateFileW(wide("f").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        const auto content = read("f");
        if (c.content_after == nullptr) {
            EXPECT_FALSE(content.has_value());
        } else {
            ASSERT_TRUE(content.has_value());
            EXPECT_EQ(*content, c.content_after);
        }
    }
}

// A symbolic link at the last path component is never followed by a disposition that creates or
// truncates. The call fails with a non-zero error and the target keeps "precious".
TEST_F(Win32Files, CreatingOrTruncatingNeverFollowsALinkAtTheLastComponent)
{
    write("target", "precious");
    ASSERT_EQ(symlink(posix("target").c_str(), posix("link").c_str()), 0);
    for (DWORD disposition :
         {static_cast<DWORD>(CREATE_ALWAYS), static_cast<DWORD>(TRUNCATE_EXISTING), static_cast<DWORD>(CREATE_NEW)}) {
        SCOPED_TRACE(disposition);
        SetLastError(0);
        EXPECT_EQ(CreateFileW(wide("link").c_str(), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_NE(GetLastError(), 0u);
        EXPECT_EQ(read("target"), "precious");
    }
    // A dangling link: nothing is created at its target.
    ASSERT_EQ(symlink(posix("nowhere").c_str(), posix("dangling").c_str()), 0);
    // The link itself exists, so CREATE_NEW reports ERROR_FILE_EXISTS. CREATE_ALWAYS and
    // OPEN_ALWAYS give ERROR_ACCESS_DENIED. In every case no file appears at "nowhere".
    for (DWORD disposition :
         {static_cast<DWORD>(CREATE_ALWAYS), static_cast<DWORD>(OPEN_ALWAYS), static_cast<DWORD>(CREATE_NEW)}) {
        SCOPED_TRACE(disposition);
        SetLastError(0);
        EXPECT_EQ(CreateFileW(wide("dangling").c_str(), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(),
                  static_cast<DWORD>(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED));
        EXPECT_FALSE(read("nowhere").has_value());
    }
    // Opening an existing file through a link for reading is still allowed.
    HANDLE h = CreateFileW(wide("link").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

// With FILE_FLAG_OPEN_REPARSE_POINT, even the dispositions that only open refuse a link, with
// ERROR_ACCESS_DENIED.
TEST_F(Win32Files, OpenReparsePointRefusesALinkForEveryDisposition)
{
    write("target", "precious");
    ASSERT_EQ(symlink(posix("target").c_str(), posix("link").c_str()), 0);
    for (DWORD disposition : {static_cast<DWORD>(OPEN_ALWAYS), static_cast<DWORD>(OPEN_EXISTING)}) {
        SCOPED_TRACE(disposition);
        SetLastError(0);
        EXPECT_EQ(CreateFileW(wide("link").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(read("target"), "precious");
}

// The cut happens at the current position: after a seek to 4, "0123456789" keeps "0123". On a
// handle opened only with GENERIC_READ, SetEndOfFile fails with ERROR_ACCESS_DENIED.
TEST_F(Win32Files, SetEndOfFileCutsAtThePosition)
{
    write("f", "0123456789");
    HANDLE h = CreateFileW(wide("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);
    CloseHandle(h);
    EXPECT_EQ(read("f"), "0123");
    h = CreateFileW(wide("f").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetLastError(0);
    EXPECT_FALSE(SetEndOfFile(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

// Locks of the whole file, as a job that must be alone with a file takes them.
BOOL lock_whole(HANDLE h, DWORD flags)
{
    OVERLAPPED at{};
    // The zeroed OVERLAPPED gives offset 0, and MAXDWORD as both low and high length covers every
    // byte the file can have. LOCKFILE_FAIL_IMMEDIATELY makes a conflict return FALSE at once
    // instead of blocking the test.
    return LockFileEx(h, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at);
}

// Two handles of one process on the same file. An exclusive lock on either side excludes any lock
// on the other, while two shared locks coexist. A refused lock sets ERROR_LOCK_VIOLATION.
TEST_F(Win32Files, LocksExcludeOtherHandlesOfTheSameProcess)
{
    write("f", "data");
    auto open = [this] {
        return CreateFileW(wide("f").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    };
    HANDLE first = open();
    HANDLE second = open();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    struct Case {
        DWORD first_flags;
        DWORD second_flags;
        bool second_gets_it;
    };
    const Case cases[] = {
        {LOCKFILE_EXCLUSIVE_LOCK, LOCKFILE_EXCLUSIVE_LOCK, false},
        {LOCKFILE_EXCLUSIVE_LOCK, 0, false},
        {0, LOCKFILE_EXCLUSIVE_LOCK, false},
        {0, 0, true},
    };
    // Each row unlocks what it took, so the next row starts with no lock held. The second handle
    // is unlocked only in rows where it got its lock.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first_flags << " then " << c.second_flags);
        ASSERT_TRUE(lock_whole(first, c.first_flags));
        SetLastError(0);
        EXPECT_EQ(lock_whole(second, c.second_flags) != FALSE, c.second_gets_it);
        if (!c.second_gets_it) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
        }
        OVERLAPPED at{};
        EXPECT_TRUE(UnlockFileEx(first, 0, MAXDWORD, MAXDWORD, &at));
        if (c.second_gets_it) {
            EXPECT_TRUE(UnlockFileEx(second, 0, MAXDWORD, MAXDWORD, &at));
        }
    }
    // Closing the handle releases its lock.
    ASSERT_TRUE(lock_whole(first, LOCKFILE_EXCLUSIVE_LOCK));
    CloseHandle(first);
    // Closing first released its exclusive lock, so second can now take one.
    EXPECT_TRUE(lock_whole(second, LOCKFILE_EXCLUSIVE_LOCK));
    CloseHandle(second);
}

TEST_F(Win32Files, ALockDiesWithItsProcess)
{
    write("f", "data");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child opens and locks the file, then reports on the pipe. The parent blocks on that
    // byte, so it never tests the lock before the child holds it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE h = CreateFileW(wide("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // The answer is 'y' only when both the open and the lock succeed, because && binds tighter
        // than ?:.
        const char answer = h != INVALID_HANDLE_VALUE && lock_whole(h, LOCKFILE_EXCLUSIVE_LOCK) ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) {
            // _exit leaves the forked child without running the rest of the test program or its
            // exit handlers.
            _exit(2);
        }
        // The child keeps the lock, sleeping until SIGKILL arrives.
        pause();  // held until killed
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    HANDLE h = CreateFileW(wide("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(lock_whole(h, LOCKFILE_EXCLUSIVE_LOCK));
    // The holder crashes: the kernel gives its lock up, nothing stays behind.
    kill(child, SIGKILL);
    int status = 0;
    // Reaping the child makes sure the process, and with it its lock, is gone before the parent
    // tries again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(lock_whole(h, LOCKFILE_EXCLUSIVE_LOCK));
    CloseHandle(h);
    close(ready[0]);
    close(ready[1]);
}

// Trace: 10 bytes are written, and reading 4 from 0 leaves the position at 4. Moving +2 from the
// current position gives 6, and -3 from the end gives 7. Reading 16 then yields the 3 bytes 7 to
// 9, and a further read at the end succeeds with 0 bytes.
TEST_F(Win32Files, ReadWriteSizeAndSeek)
{
    HANDLE h = CreateFileW(wide("data").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // high is preset to 7 to prove GetFileSize writes 0 into it.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    char buffer[16] = {};
    EXPECT_TRUE(ReadFile(h, buffer, 4, &done, nullptr));
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), 6u);
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    EXPECT_TRUE(ReadFile(h, buffer, 16, &done, nullptr));  // the end of the file: fewer bytes
    EXPECT_EQ(done, 3u);
    EXPECT_TRUE(ReadFile(h, buffer, 16, &done, nullptr));
    EXPECT_EQ(done, 0u);
    SetLastError(0);
    // -20 from position 10 would be -10, so the move is refused and the position stays at 10.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);  // position unchanged
    LONG high_part = 0;
    // Passing a high part of 0 makes the full 64-bit offset 5, and the high part comes back as 0.
    EXPECT_EQ(SetFilePointer(h, 5, &high_part, FILE_BEGIN), 5u);
    EXPECT_EQ(high_part, 0);
    EXPECT_TRUE(CloseHandle(h));
    SetLastError(0);
    // A second close of the same handle fails with ERROR_INVALID_HANDLE. Reading through it fails
    // too, and so does closing INVALID_HANDLE_VALUE.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(h, buffer, 1, &done, nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

// What a handle is open on. The pipe cases open a FIFO that nobody ever opens at the other end:
// an open that waited for it would never come back.
TEST_F(Win32Files, FileTypes)
{
    write("plain", "x");
    ASSERT_EQ(mkfifo(posix("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::u16string path;
        DWORD access;
        DWORD type;
    };
    // A plain file maps to FILE_TYPE_DISK, /dev/null to FILE_TYPE_CHAR and a FIFO to
    // FILE_TYPE_PIPE. The read-write FIFO open holds both ends itself.
    const Case cases[] = {
        {"a plain file", wide("plain"), GENERIC_READ, FILE_TYPE_DISK},
        {"a plain file for writing", wide("plain"), GENERIC_READ | GENERIC_WRITE, FILE_TYPE_DISK},
        {"a character device", u"/dev/null", GENERIC_READ | GENERIC_WRITE, FILE_TYPE_CHAR},
        {"a FIFO that nobody writes", wide("fifo"), GENERIC_READ, FILE_TYPE_PIPE},
        {"a FIFO with both ends", wide("fifo"), GENERIC_READ | GENERIC_WRITE, FILE_TYPE_PIPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE h = CreateFileW(c.path.c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // Seeding 12345 proves a successful GetFileType sets the last error to NO_ERROR.
        SetLastError(12345);
        EXPECT_EQ(GetFileType(h), c.type);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
        ASSERT_TRUE(CloseHandle(h));
        // A closed handle is no longer a file.
        SetLastError(12345);
        EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    int stack_object = 0;
    // INVALID_HANDLE_VALUE, null and the address of a stack int are all refused alike, with
    // FILE_TYPE_UNKNOWN and ERROR_INVALID_HANDLE.
    for (HANDLE h : {INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), static_cast<HANDLE>(&stack_object)}) {
        SetLastError(12345);
        EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST_F(Win32Files, APipeOpensWithoutWaitingAndItsTransfersWait)
{
    ASSERT_EQ(mkfifo(posix("fifo").c_str(), 0600), 0);
    const std::u16string fifo = wide("fifo");
    // Nobody reads: writing cannot start, and the open says so at once instead of waiting.
    SetLastError(0);
    EXPECT_EQ(CreateFileW(fifo.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
    // Nobody writes: the reader opens at once and finds no data.
    HANDLE reader = CreateFileW(fifo.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    char byte = 0;
    // done is preset to 7, so the 0 after the read proves ReadFile wrote it. With no writer, the
    // read succeeds and reports 0 bytes.
    DWORD done = 7;
    EXPECT_TRUE(ReadFile(reader, &byte, 1, &done, nullptr));
    EXPECT_EQ(done, 0u);
    // Now that a reader holds the FIFO open, the write-only open succeeds.
    HANDLE writer = CreateFileW(fifo.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);

    // Far more than the pipe holds: each side must wait for the other, as after a plain open.
    std::vector<char> sent(4 << 20);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // 4 << 20 is 4 MiB. The pattern changes with i, and i / 4096 shifts it every 4096 bytes,
        // so lost or misplaced chunks make the comparison fail.
        sent[i] = static_cast<char>(i * 7 + i / 4096);
    }
    BOOL wrote = FALSE;
    DWORD written = 0;
    // The writer runs on another thread while the main thread makes one ReadFile for the whole 4
    // MiB. That read keeps going until all the bytes have arrived, as read == sent.size() shows.
    std::thread writing([&] {
        wrote = WriteFile(writer, sent.data(), static_cast<DWORD>(sent.size()), &written, nullptr);
        CloseHandle(writer);  // the reader sees the end of the data, whatever happened
    });
    std::vector<char> received(sent.size());
    DWORD read = 0;
    const BOOL got = ReadFile(reader, received.data(), static_cast<DWORD>(received.size()), &read, nullptr);
    // Joining first ensures wrote and written, which the thread sets, are final before they are
    // checked.
    writing.join();
    EXPECT_TRUE(wrote);
    EXPECT_EQ(written, sent.size());
    EXPECT_TRUE(got);
    EXPECT_EQ(read, sent.size());
    EXPECT_TRUE(received == sent);
    CloseHandle(reader);
}

TEST_F(Win32Files, AccessRightsAreEnforced)
{
    write("r", "abc");
    HANDLE h = CreateFileW(wide("r").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 9;
    SetLastError(0);
    // Writing through a read-only handle fails, resets done from 9 to 0 and sets
    // ERROR_ACCESS_DENIED.
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);
    SetLastError(0);
    // TRUNCATE_EXISTING with only GENERIC_READ is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(CreateFileW(wide("r").c_str(), GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    // The fixture folder, given in POSIX form, is a folder rather than a file, so it cannot be
    // opened.
    EXPECT_EQ(CreateFileW(kvwin::from_utf8(dir_).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));  // a folder
    SetLastError(0);
    // The parent folder "missing" does not exist, so the error is ERROR_PATH_NOT_FOUND rather than
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(CreateFileW(wide("missing\\f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// With a fail-if-exists argument of TRUE, an existing destination is refused with
// ERROR_FILE_EXISTS and left unchanged. With FALSE, it is overwritten. A missing source leaves the
// destination as it was.
TEST_F(Win32Files, CopyFile)
{
    write("src", "advanced definitions");
    EXPECT_TRUE(CopyFileW(wide("src").c_str(), wide("dst").c_str(), FALSE));
    EXPECT_EQ(read("dst"), "advanced definitions");
    write("src", "second");
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(wide("src").c_str(), wide("dst").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(read("dst"), "advanced definitions");
    EXPECT_TRUE(CopyFileW(wide("src").c_str(), wide("dst").c_str(), FALSE));
    EXPECT_EQ(read("dst"), "second");
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(wide("nothing").c_str(), wide("dst").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(read("dst"), "second");
    // Onto itself: refused, and the file is kept whole.
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(wide("src").c_str(), wide("src").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(read("src"), "second");
    // A link as the target is replaced, not written through.
    write("victim", "keep");
    ASSERT_EQ(symlink(posix("victim").c_str(), posix("linked").c_str()), 0);
    EXPECT_TRUE(CopyFileW(wide("src").c_str(), wide("linked").c_str(), FALSE));
    EXPECT_EQ(read("victim"), "keep");
    EXPECT_EQ(read("linked"), "second");
    // No temporary files are left behind.
    const std::string count = "test $(ls -A '" + dir_ + "' | grep -c kvcopy) -eq 0";
    EXPECT_EQ(std::system(count.c_str()), 0);
}

// A plain file reports exactly FILE_ATTRIBUTE_NORMAL, while the folder has the directory bit set.
// Once the file is deleted, both GetFileAttributesW and a second delete report
// ERROR_FILE_NOT_FOUND. Deleting a folder is refused with ERROR_ACCESS_DENIED.
TEST_F(Win32Files, DeleteAndAttributes)
{
    write("f", "x");
    EXPECT_EQ(GetFileAttributesW(wide("f").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(kvwin::from_utf8(dir_).c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(DeleteFileW(wide("f").c_str()));
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(wide("f").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(wide("f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileW(kvwin::from_utf8(dir_).c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The fixture saves TMPDIR and afterwards restores it, or unsets it if it was unset. The tests
// change the process environment, and later tests would otherwise inherit the change.
class Win32TempPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TMPDIR");
        if (old != nullptr) {
            saved_ = old;
        }
    }
    void TearDown() override
    {
        if (saved_) {
            setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    std::optional<std::string> saved_;
};

// "/var/tmp/someone" is 16 characters, and the added "/" makes 17, which is the count returned
// without the terminator. A TMPDIR that already ends in "/" gets no second one, so the count is
// still 17.
TEST_F(Win32TempPath, FromTmpdirWithATrailingSeparator)
{
    setenv("TMPDIR", "/var/tmp/someone", 1);
    char16_t buffer[2048];
    const DWORD n = GetTempPathW(2048, buffer);
    EXPECT_EQ(std::u16string(buffer), u"/var/tmp/someone/");
    EXPECT_EQ(n, 17u);
    setenv("TMPDIR", "/var/tmp/someone/", 1);
    EXPECT_EQ(GetTempPathW(2048, buffer), 17u);
}

// A 17-character buffer cannot hold 17 characters plus the terminator, so the call answers the 18
// it needs. Size 0 with null just asks for the size. A buffer of 18 fits and answers 17.
TEST_F(Win32TempPath, BufferTooSmallAnswersTheSizeNeeded)
{
    setenv("TMPDIR", "/var/tmp/someone", 1);
    char16_t buffer[18];
    EXPECT_EQ(GetTempPathW(17, buffer), 18u);  // with the terminator
    EXPECT_EQ(GetTempPathW(0, nullptr), 18u);
    EXPECT_EQ(GetTempPathW(18, buffer), 17u);
}

// Without TMPDIR, the path is /tmp/kavel-<euid>/, created as a folder with mode 0700 owned by the
// effective user. lstat runs on the path without its trailing slash, so a link placed there would
// not pass S_ISDIR.
TEST_F(Win32TempPath, WithoutTmpdirAPrivateFolderOfTheUser)
{
    unsetenv("TMPDIR");
    char16_t buffer[2048];
    const DWORD n = GetTempPathW(2048, buffer);
    ASSERT_GT(n, 0u);
    const std::string path = kvwin::to_utf8(std::u16string(buffer, n));
    EXPECT_EQ(path, "/tmp/kavel-" + std::to_string(geteuid()) + "/");
    struct stat st {};
    ASSERT_EQ(lstat(path.substr(0, path.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    setenv("TMPDIR", "", 1);  // empty counts as unset
    EXPECT_EQ(GetTempPathW(2048, buffer), n);
}

}  // namespace
