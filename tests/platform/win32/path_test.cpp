// Path splitting as the run-time library does it, and mapping to POSIX.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <string>

namespace {

// Expected parts of a split path; a missing part is an empty string, never null.
struct SplitCase {
    const char16_t* path;
    const char16_t* drive;
    const char16_t* dir;
    const char16_t* fname;
    const char16_t* ext;
};

// Rows cover both separator kinds, the last dot starting the extension ("archive.tar" plus ".gz"),
// a trailing dot kept as ".", a leading-dot name taken wholly as extension, a drive only when the
// second character is a colon, and a UNC server and share kept inside dir.
const SplitCase kSplitCases[] = {
    {u"C:\\Kavel\\drv\\zanto.kdx", u"C:", u"\\Kavel\\drv\\", u"zanto", u".kdx"},
    {u"c:/a/b.c/d", u"c:", u"/a/b.c/", u"d", u""},
    {u"/usr/lib/kdx/zanto_mr36x58x_en15_32_12.kdx", u"", u"/usr/lib/kdx/", u"zanto_mr36x58x_en15_32_12", u".kdx"},
    {u"D:\\plots\\", u"D:", u"\\plots\\", u"", u""},
    {u"zanto.cpy", u"", u"", u"zanto", u".cpy"},
    {u"archive.tar.gz", u"", u"", u"archive.tar", u".gz"},
    {u"file.", u"", u"", u"file", u"."},
    {u".bashrc", u"", u"", u"", u".bashrc"},
    {u"a\\b/c\\d.e", u"", u"a\\b/c\\", u"d", u".e"},
    {u"X:", u"X:", u"", u"", u""},
    {u"X:name", u"X:", u"", u"name", u""},
    {u"", u"", u"", u"", u""},
    {u"\\\\server\\share\\f.txt", u"", u"\\\\server\\share\\", u"f", u".txt"},
};

TEST(Win32SplitPath, Table)
{
    for (const auto& c : kSplitCases) {
        SCOPED_TRACE(kvwin::to_utf8(c.path));
        // drive[3] fits "X:" plus the terminator; the array overload of _wsplitpath_s takes each
        // size from its array.
        char16_t drive[3], dir[256], fname[256], ext[256];
        ASSERT_EQ(_wsplitpath_s(c.path, drive, dir, fname, ext), 0);
        EXPECT_EQ(std::u16string(drive), c.drive);
        EXPECT_EQ(std::u16string(dir), c.dir);
        EXPECT_EQ(std::u16string(fname), c.fname);
        EXPECT_EQ(std::u16string(ext), c.ext);
    }
}

TEST(Win32SplitPath, NullOutputsAreSkipped)
{
    char16_t fname[16];
    // Null outputs paired with size 0 are skipped, and only the file name is written.
    EXPECT_EQ(_wsplitpath_s(u"C:\\a\\b.txt", nullptr, 0, nullptr, 0, fname, 16, nullptr, 0), 0);
    EXPECT_EQ(std::u16string(fname), u"b");
}

TEST(Win32SplitPath, TooSmallBufferEmptiesEverything)
{
    // dir[4] cannot hold "\\long\\" (seven characters plus terminator), so the call returns ERANGE
    // and empties every output, including the parts that fit.
    char16_t drive[3], dir[4], fname[256], ext[256];
    fname[0] = ext[0] = drive[0] = u'x';
    EXPECT_EQ(_wsplitpath_s(u"C:\\long\\name.txt", drive, dir, fname, ext), ERANGE);
    EXPECT_EQ(drive[0], u'\0');
    EXPECT_EQ(dir[0], u'\0');
    EXPECT_EQ(fname[0], u'\0');
    EXPECT_EQ(ext[0], u'\0');
    // Four characters fit ".tx" and its terminator but not ".txt", so only the second call
    // succeeds.
    char16_t tiny_ext[4];
    EXPECT_EQ(_wsplitpath_s(u"a.txt", nullptr, 0, nullptr, 0, fname, 256, tiny_ext, 4), ERANGE);
    EXPECT_EQ(_wsplitpath_s(u"a.tx", nullptr, 0, nullptr, 0, fname, 256, tiny_ext, 4), 0);
    EXPECT_EQ(std::u16string(tiny_ext), u".tx");
}

TEST(Win32SplitPath, InvalidArguments)
{
    char16_t fname[16] = u"x";
    // A null path gives EINVAL and still empties the supplied output.
    EXPECT_EQ(_wsplitpath_s(nullptr, nullptr, 0, nullptr, 0, fname, 16, nullptr, 0), EINVAL);
    EXPECT_EQ(fname[0], u'\0');
    // A null buffer with a size, or a buffer with size 0, disagree.
    EXPECT_EQ(_wsplitpath_s(u"a.b", nullptr, 3, nullptr, 0, fname, 16, nullptr, 0), EINVAL);
    EXPECT_EQ(_wsplitpath_s(u"a.b", fname, 0, nullptr, 0, nullptr, 0, nullptr, 0), EINVAL);
}

TEST(Win32PosixPath, Mapping)
{
    // Mapping drops a drive letter, turns backslashes into slashes, encodes as UTF-8 so é becomes
    // two bytes, and maps a null path to an empty string.
    EXPECT_EQ(kvwin::to_posix_path(u"C:\\Users\\x\\zanto.cpy"), "/Users/x/zanto.cpy");
    EXPECT_EQ(kvwin::to_posix_path(u"/opt/kdx/en-US\\zRes.dll"), "/opt/kdx/en-US/zRes.dll");
    EXPECT_EQ(kvwin::to_posix_path(u"drv\\Z_PNK204.DLL"), "drv/Z_PNK204.DLL");
    EXPECT_EQ(kvwin::to_posix_path(u"caf\u00E9"), "caf\xC3\xA9");
    EXPECT_EQ(kvwin::to_posix_path(static_cast<const char16_t*>(nullptr)), "");
}

}  // namespace
