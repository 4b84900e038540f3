// PM_Object and PM_Iterator: load failures, value sizes and copies, paths and iteration.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kavel/object.h"
#include "plotcfg/exception.h"
#include "pm/pm.h"
#include "pm_test_support.h"

using pmtest::LoadFailure;
using pmtest::ScratchFolder;
using pmtest::wide;

namespace {

// ---- load failures ----

struct FailureCase {
    // Also serves as the test name, once each character that is not a letter or digit becomes an
    // underscore.
    const char* label;
    std::string bytes;  // the file's content
    int file_type;      // the type asked for
    const char16_t* root;
    int message_id;
    const char* detail_part;  // a piece the detail must hold
};

std::string nested_objects(int levels)
{
    // With two levels the text is {"file_type": 5, "root": {"n": {"n": 1}}}, so the integer sits
    // inside root plus two objects.
    std::string text = "{\"file_type\": 5, \"root\": ";
    for (int i = 0; i < levels; ++i) {
        text += "{\"n\": ";
    }
    text += "1";
    for (int i = 0; i < levels; ++i) {
        text += "}";
    }
    return text + "}";
}

std::vector<FailureCase> failure_cases()
{
    using pmtest::property_file;
    // A valid file whose halves, tail cuts and additions make up most format cases, and which the
    // type and root cases load unchanged.
    const std::string good = property_file("\"DPIA_directory\": {\"m\": {\"descriptor\": \"a|b\"}}");
    // Only the last four cases parse: a different requested type gives the type error, and a root
    // that is missing, is a property or ends in a backslash gives the root error. Nesting of 40 or
    // 100000 objects reports the 32-level limit, and 200000 open brackets report no JSON object.
    return {
        {"empty file", "", 5, u"\\", PM_MSG_FILE_FORMAT, "parse error at line 1"},
        {"malformed json", "{\"file_type\": 5, \"root\": {\"a\": }}", 5, u"\\", PM_MSG_FILE_FORMAT, "syntax error"},
        {"truncated", good.substr(0, good.size() / 2), 5, u"\\", PM_MSG_FILE_FORMAT, "parse error at line 1"},
        {"cut before the end", good.substr(0, good.size() - 1), 5, u"\\", PM_MSG_FILE_FORMAT,
         "unexpected end of input"},
        {"trailing text", good + "}", 5, u"\\", PM_MSG_FILE_FORMAT, "syntax error"},
        {"top level array", "[1, 2]", 5, u"\\", PM_MSG_FILE_FORMAT, "no JSON object"},
        {"top level number", "5", 5, u"\\", PM_MSG_FILE_FORMAT, "no JSON object"},
        {"no file type", "{\"root\": {}}", 5, u"\\", PM_MSG_FILE_FORMAT, "\"file_type\" is missing"},
        {"file type a text", "{\"file_type\": \"5\", \"root\": {}}", 5, u"\\", PM_MSG_FILE_FORMAT,
         "\"file_type\" is no integer"},
        {"no root", "{\"file_type\": 5}", 5, u"\\", PM_MSG_FILE_FORMAT, "\"root\" is missing"},
        {"root a list", "{\"file_type\": 5, \"root\": []}", 5, u"\\", PM_MSG_FILE_FORMAT, "\"root\" is no object"},
        {"unknown top level", "{\"file_type\": 5, \"rot\": {}, \"root\": {}}", 5, u"\\", PM_MSG_FILE_FORMAT,
         "unknown top-level member \"rot\""},
        {"null value", property_file("\"a\": {\"b\": null}"), 5, u"\\", PM_MSG_FILE_FORMAT,
         "null is no property value (at \\root\\a\\b)"},
        {"duplicate name", property_file("\"s\": {\"P0\": 1, \"P0\": 2}"), 5, u"\\", PM_MSG_FILE_FORMAT,
         "\"P0\" appears twice"},
        {"empty name", property_file("\"\": 1"), 5, u"\\", PM_MSG_FILE_FORMAT, "empty name"},
        {"backslash in name", property_file("\"a\\\\b\": 1"), 5, u"\\", PM_MSG_FILE_FORMAT, "backslash"},
        {"nested list", property_file("\"l\": [[1]]"), 5, u"\\", PM_MSG_FILE_FORMAT, "not lists"},
        {"object in list", property_file("\"l\": [{}]"), 5, u"\\", PM_MSG_FILE_FORMAT, "not objects"},
        {"mixed list", property_file("\"l\": [1, \"a\"]"), 5, u"\\", PM_MSG_FILE_FORMAT, "mixes"},
        {"integer too large", property_file("\"i\": 2147483648"), 5, u"\\", PM_MSG_FILE_FORMAT, "32-bit range"},
        {"integer too small", property_file("\"i\": -2147483649"), 5, u"\\", PM_MSG_FILE_FORMAT, "32-bit range"},
        {"nul in text", property_file("\"t\": \"a\\u0000b\""), 5, u"\\", PM_MSG_FILE_FORMAT, "NUL"},
        {"invalid utf-8", property_file("\"t\": \"\xff\""), 5, u"\\", PM_MSG_FILE_FORMAT, "parse error"},
        {"comment in json", "// note\n" + good, 5, u"\\", PM_MSG_FILE_FORMAT, "parse error"},
        {"nesting too deep", nested_objects(40), 5, u"\\", PM_MSG_FILE_FORMAT, "32 levels"},
        {"very deep nesting", std::string(200000, '['), 5, u"\\", PM_MSG_FILE_FORMAT, "no JSON object"},
        {"very deep objects", nested_objects(100000), 5, u"\\", PM_MSG_FILE_FORMAT, "32 levels"},
        {"wrong file type", good, 4, u"\\", PM_MSG_FILE_TYPE, "of type 5, not 4"},
        {"missing root", good, 5, u"\\zanto", PM_MSG_ROOT, "root \\zanto is no node"},
        {"root is a property", good, 5, u"\\DPIA_directory\\m\\descriptor", PM_MSG_ROOT, "is no node"},
        {"root with empty name", good, 5, u"\\DPIA_directory\\", PM_MSG_ROOT, "is no node"},
    };
}

// GoogleTest calls this when it prints a parameter, so failures show the label instead of the
// bytes, some of which run to hundreds of thousands of characters.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.label;
}

class PmLoadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PmLoadFailure, ThrowsADocumentedErrorAndLeaksNothing)
{
    const FailureCase& c = GetParam();
    ScratchFolder folder;
    const std::string file = folder.write("case.json", c.bytes);
    // Taken after the file is written and before the object exists, so the final comparison sees
    // only what the failed load left behind.
    const long live_before = KT_Host_Allocator::live_allocations();

    PM_Object pm;
    const LoadFailure failure = pmtest::load_failure(pm, wide(file), c.file_type, c.root);

    EXPECT_TRUE(failure.threw_pointer);
    EXPECT_EQ(failure.message_id, c.message_id);
    EXPECT_NE(failure.detail.find(c.detail_part), std::string::npos) << failure.detail;
    EXPECT_EQ(failure.location, "PM_Object::load");
    EXPECT_EQ(failure.severity, 2);
    EXPECT_TRUE(failure.module_null);
    // A failed first load leaves the object empty.
    EXPECT_FALSE(pm.isLoaded());
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live_before);
}

INSTANTIATE_TEST_SUITE_P(Files, PmLoadFailure, ::testing::ValuesIn(failure_cases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             // GoogleTest names allow only letters, digits and underscores, so
                             // "very deep nesting" becomes very_deep_nesting.
                             std::string name = info.param.label;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(PmLoad, MissingFileNamesTheFileInTheDetail)
{
    ScratchFolder folder;
    PM_Object pm;
    const std::u16string path = wide(folder.path() + "/absent.DRC");
    const LoadFailure failure = pmtest::load_failure(pm, path, 5, u"\\");
    ASSERT_TRUE(failure.threw_pointer);
    EXPECT_EQ(failure.message_id, PM_MSG_FILE_OPEN);
    // The detail carries both the system's error text and the file name.
    EXPECT_NE(failure.detail.find("No such file or directory"), std::string::npos) << failure.detail;
    EXPECT_NE(failure.detail.find("absent.DRC"), std::string::npos) << failure.detail;
}

TEST(PmLoad, FolderAndEmptyNameAreOpenErrors)
{
    ScratchFolder folder;
    PM_Object pm;
    const LoadFailure folder_failure = pmtest::load_failure(pm, wide(folder.path()), 5, u"\\");
    EXPECT_EQ(folder_failure.message_id, PM_MSG_FILE_OPEN);
    EXPECT_NE(folder_failure.detail.find("not a regular file"), std::string::npos) << folder_failure.detail;
    // An empty name fails at open, just like a missing file.
    EXPECT_EQ(pmtest::load_failure(pm, u"", 5, u"\\").message_id, PM_MSG_FILE_OPEN);
    int null_name_id = 0;
    // A null name cannot go through the helper, which takes a string, so it is caught here; the
    // catcher owns the pointer and deletes it.
    try {
        pm.load(nullptr, 5, u"\\");
    } catch (KT_Exception* error) {
        null_name_id = error->get_message_id();
        delete error;
    }
    EXPECT_EQ(null_name_id, PM_MSG_FILE_OPEN);
}

TEST(PmLoad, FifoIsRefusedWithoutWaitingForAWriter)
{
    ScratchFolder folder;
    const std::string fifo = folder.path() + "/pipe.DRC";
    // Opening a FIFO for reading blocks until a writer appears, so the loader must reject it by
    // its file kind, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PM_Object pm;
    const LoadFailure failure = pmtest::load_failure(pm, wide(fifo), 5, u"\\");
    EXPECT_EQ(failure.message_id, PM_MSG_FILE_OPEN);
    EXPECT_NE(failure.detail.find("not a regular file"), std::string::npos) << failure.detail;
}

TEST(PmLoad, ReadErrorIsAnOpenError)
{
    // A regular file whose read fails: the process's own memory file answers EIO at offset 0.
    struct stat info {};
    // Skipped where /proc/self/mem is absent or not reported as a regular file.
    if (::stat("/proc/self/mem", &info) != 0 || !S_ISREG(info.st_mode)) {
        GTEST_SKIP() << "no /proc/self/mem";
    }
    PM_Object pm;
    const LoadFailure failure = pmtest::load_failure(pm, u"/proc/self/mem", 5, u"\\");
    EXPECT_EQ(failure.message_id, PM_MSG_FILE_OPEN);
    EXPECT_NE(failure.detail.find("cannot read the file"), std::string::npos) << failure.detail;
}

// Whether loading `path` fails with the open error and a detail holding `detail_part`.
bool is_open_error(const std::string& path, const char* detail_part)
{
    PM_Object pm;
    const LoadFailure failure = pmtest::load_failure(pm, wide(path), 5, u"\\");
    return failure.message_id == PM_MSG_FILE_OPEN && failure.detail.find(detail_part) != std::string::npos;
}

// The same check as a user without rights to the file: run directly by an ordinary user, and
// by root in a child process that has dropped to the unprivileged user "nobody" (65534).
bool is_open_error_without_rights(const std::string& path, const char* detail_part)
{
    // File modes do not bind root, so a root run forks, and the child drops to the unprivileged
    // ids before it tries the load.
    if (::geteuid() != 0) {
        return is_open_error(path, detail_part);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, since after setuid the process can no longer change it;
        // access must then deny reading, or the child's check would prove nothing.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::access(path.c_str(), R_OK) != 0;
        ::_exit(dropped && is_open_error(path, detail_part) ? 0 : 1);
    }
    int status = 0;
    // A failed fork returns -1 and counts as failure, as does a child that did not exit normally
    // with status 0.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PmLoad, UnreadableFileIsAnOpenError)
{
    ScratchFolder folder;
    const std::string locked = folder.write("locked.json", pmtest::property_file(""));
    // Mode 0 removes every permission, so an ordinary user cannot open the file.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    EXPECT_TRUE(is_open_error_without_rights(locked, "Permission denied"));

    // Paths that no rights make readable as a property file.
    const std::string subfolder = folder.path() + "/a-folder.json";
    ASSERT_EQ(::mkdir(subfolder.c_str(), 0700), 0);
    const std::string fifo = folder.path() + "/a-fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = folder.write("file.json", pmtest::property_file(""));
    // A folder and a FIFO are refused by their kind; a path below a regular file fails with the
    // system's not-a-directory error.
    const struct {
        std::string path;
        const char* detail_part;
    } cases[] = {
        {subfolder, "not a regular file"},
        {fifo, "not a regular file"},
        {file + "/inside.json", "Not a directory"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(is_open_error(c.path, c.detail_part)) << c.path;
    }
}

TEST(PmLoad, OversizedFileIsRefusedBeforeParsing)
{
    ScratchFolder folder;
    // The text alone has PM_MAX_FILE_BYTES characters, so with its wrapper the file is over the
    // limit, which the detail states as 16 MiB.
    std::string big = pmtest::property_file("\"t\": \"" + std::string(PM_MAX_FILE_BYTES, 'x') + "\"");
    const std::string file = folder.write("big.json", big);
    PM_Object pm;
    const LoadFailure failure = pmtest::load_failure(pm, wide(file), 5, u"\\");
    EXPECT_EQ(failure.message_id, PM_MSG_FILE_OPEN);
    EXPECT_NE(failure.detail.find("16 MiB"), std::string::npos) << failure.detail;
}

TEST(PmLoad, WindowsPathIsMappedAndDetailIsCutToTheExceptionField)
{
    ScratchFolder folder;
    const std::string file = folder.write("x.DRC", pmtest::property_file("\"a\": 1"));
    // A file at /a/b/x.DRC becomes C:\a\b\x.DRC; the load must map this Windows form back to the
    // real file.
    std::string windows = "C:" + file;
    for (char& c : windows) {
        if (c == '/') {
            c = '\\';
        }
    }
    PM_Object pm;
    pm.load(wide(windows).c_str(), 5, u"\\");
    EXPECT_TRUE(pm.isLoaded());

    // A 400-character name inside the folder does not exist; the detail that holds the long path
    // must be cut to 259 characters.
    const std::u16string long_missing = wide(folder.path() + "/" + std::string(400, 'n'));
    const LoadFailure failure = pmtest::load_failure(pm, long_missing, 5, u"\\");
    EXPECT_EQ(failure.message_id, PM_MSG_FILE_OPEN);
    EXPECT_EQ(failure.detail.size(), 259u);
}

TEST(PmLoad, FailedLoadKeepsTheEarlierTree)
{
    ScratchFolder folder;
    const std::string good = folder.write("good.json", pmtest::property_file("\"a\": 7"));
    const std::string bad = folder.write("bad.json", "{");
    PM_Object pm;
    // A null root loads the whole tree, so \a is found below.
    pm.load(wide(good).c_str(), 5, nullptr);
    // The second load fails on its one-character file.
    EXPECT_EQ(pmtest::load_failure(pm, wide(bad), 5, u"\\").message_id, PM_MSG_FILE_FORMAT);
    LONG value = 0;
    EXPECT_TRUE(pm.GetProperty(u"\\a", &value, sizeof value, -1));
    EXPECT_EQ(value, 7);
}

TEST(PmLoad, ExceptionPointerCarriesATraceAndRethrows)
{
    // The plotter definition's use: catch the pointer, add its label, rethrow the same one.
    ScratchFolder folder;
    const std::string bad = folder.write("bad.json", "{");
    static const WCHAR label[] = u"KT_RASTER_Plotter_Definition::initMetaCaps";
    PM_Object pm;
    KT_Exception* caught = nullptr;
    try {
        try {
            pm.load(wide(bad).c_str(), 5, u"\\");
        } catch (KT_Exception* error) {
            error->push_trace(label);
            // throw; rethrows the same pointer, so the outer catch sees the label pushed here as
            // the only trace entry.
            throw;
        }
    } catch (KT_Exception* error) {
        caught = error;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->get_trace_count(), 1);
    EXPECT_EQ(caught->get_trace(0), label);
    // what() carries the parse detail.
    EXPECT_NE(std::string(caught->what()).find("parse error"), std::string::npos);
    delete caught;
}

TEST(PmLoad, AllocatorFailureForTheExceptionThrowsBadAlloc)
{
    ScratchFolder folder;
    const std::string bad = folder.write("bad.json", "{");
    PM_Object pm;
    // With 1 the host allocator refuses allocations, so the exception object itself cannot be made
    // and load throws std::bad_alloc instead of a pointer; 0 restores normal allocation for later
    // tests.
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_THROW(pm.load(wide(bad).c_str(), 5, u"\\"), std::bad_alloc);
    KT_Host_Allocator::fail_allocation(0);
}

// ---- values ----

class PmValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One member of each value kind: non-ASCII text, empty text, an integer, a real, both
        // booleans, integer, text and boolean lists, a mixed list read as reals, an empty list and
        // nested nodes.
        const std::string file = m_folder.write("values.json", pmtest::property_file(R"(
            "text": "Größe",
            "empty": "",
            "int": -42,
            "real": 2.5,
            "yes": true,
            "no": false,
            "ints": [1, 2, 3],
            "mixed": [1, 2.5],
            "texts": ["ab", "c"],
            "flags": [true, false],
            "none": [],
            "node": {"inner": {"leaf": 1}, "x": "y"}
        )"));
        m_pm.load(wide(file).c_str(), PM_FILE_TYPE_DRC, u"\\");
    }

    ScratchFolder m_folder;
    PM_Object m_pm;
};

TEST_F(PmValues, SizesAndTypes)
{
    struct Row {
        const char16_t* path;
        int index;
        LONG size;
        int type;
    };
    // Sizes are in bytes, and index -1 means the whole value. "ab\0c\0\0" is each text with its
    // zero plus a closing zero, 6 units or 12 bytes, while element 0 alone is "ab" and its zero, 6
    // bytes. A scalar answers index 0 like -1. An index past the end or below -1, a node, a bad
    // path and null all give -1. The leading backslash is optional, names are case sensitive, and
    // empty segments are refused.
    const Row rows[] = {
        {u"\\text", -1, 12, PM_VALUE_TEXT},  // five characters and the zero
        {u"\\text", 0, 12, PM_VALUE_TEXT},
        {u"\\text", 1, -1, PM_VALUE_NONE},
        {u"\\empty", -1, 2, PM_VALUE_TEXT},
        {u"\\int", -1, 4, PM_VALUE_INTEGER},
        {u"\\real", -1, 8, PM_VALUE_REAL},
        {u"\\yes", -1, 4, PM_VALUE_BOOLEAN},
        {u"\\ints", -1, 12, PM_VALUE_INTEGER},
        {u"\\ints", 2, 4, PM_VALUE_INTEGER},
        {u"\\ints", 3, -1, PM_VALUE_NONE},
        {u"\\ints", -2, -1, PM_VALUE_NONE},
        {u"\\mixed", -1, 16, PM_VALUE_REAL},
        {u"\\texts", -1, 12, PM_VALUE_TEXT},  // "ab\0c\0\0"
        {u"\\texts", 0, 6, PM_VALUE_TEXT},
        {u"\\flags", -1, 8, PM_VALUE_BOOLEAN},
        {u"\\none", -1, 0, PM_VALUE_NONE},
        {u"\\none", 0, -1, PM_VALUE_NONE},
        {u"\\node", -1, -1, PM_VALUE_NONE},
        {u"\\node\\x", -1, 4, PM_VALUE_TEXT},
        {u"\\node\\inner\\leaf", -1, 4, PM_VALUE_INTEGER},
        {u"node\\x", -1, 4, PM_VALUE_TEXT},
        {u"\\node\\x\\", -1, -1, PM_VALUE_NONE},
        {u"\\node\\\\x", -1, -1, PM_VALUE_NONE},
        {u"\\Node\\x", -1, -1, PM_VALUE_NONE},
        {u"\\node\\x\\deeper", -1, -1, PM_VALUE_NONE},
        {u"\\absent", -1, -1, PM_VALUE_NONE},
        {nullptr, -1, -1, PM_VALUE_NONE},
    };
    for (const Row& row : rows) {
        const std::string where = row.path ? pmtest::narrow(row.path) + " index " + std::to_string(row.index) : "null";
        EXPECT_EQ(m_pm.getPropertySize(row.path, row.index), row.size) << where;
        EXPECT_EQ(m_pm.getPropertyType(row.path, row.index), row.type) << where;
    }
}

TEST_F(PmValues, CopiesValues)
{
    // Six units fit the five characters and the zero: 12 bytes, the exact size.
    char16_t text[6];
    ASSERT_TRUE(m_pm.GetProperty(u"\\text", text, sizeof text, -1));
    EXPECT_EQ(std::u16string(text), u"Größe");

    LONG integer = 0;
    ASSERT_TRUE(m_pm.GetProperty(u"\\int", &integer, sizeof integer, -1));
    EXPECT_EQ(integer, -42);
    double real = 0;
    ASSERT_TRUE(m_pm.GetProperty(u"\\real", &real, sizeof real, -1));
    EXPECT_EQ(real, 2.5);
    // Starts at 7 so that a copy of false is visible.
    BOOL flag = 7;
    ASSERT_TRUE(m_pm.GetProperty(u"\\no", &flag, sizeof flag, -1));
    EXPECT_EQ(flag, FALSE);

    std::array<LONG, 3> ints{};
    ASSERT_TRUE(m_pm.GetProperty(u"\\ints", ints.data(), sizeof ints, -1));
    EXPECT_EQ(ints, (std::array<LONG, 3>{1, 2, 3}));
    std::array<double, 2> mixed{};
    ASSERT_TRUE(m_pm.GetProperty(u"\\mixed", mixed.data(), sizeof mixed, -1));
    EXPECT_EQ(mixed, (std::array<double, 2>{1.0, 2.5}));
    char16_t texts[6];
    ASSERT_TRUE(m_pm.GetProperty(u"\\texts", texts, sizeof texts, -1));
    // Compared with an explicit length of 6, since the interior zeros would end a plain string at
    // "ab".
    EXPECT_EQ(std::u16string(texts, 6), std::u16string(u"ab\0c\0\0", 6));
    char16_t second[2];
    // Element 1 is "c" and its zero, 4 bytes, which two units hold exactly.
    ASSERT_TRUE(m_pm.GetProperty(u"\\texts", second, sizeof second, 1));
    EXPECT_EQ(std::u16string(second), u"c");
}

TEST_F(PmValues, TooSmallOrMissingBufferLeavesItUntouched)
{
    char16_t text[8];
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_FALSE(m_pm.GetProperty(u"\\text", text, 10, -1));  // needs 12 bytes
    // A negative size is refused.
    EXPECT_FALSE(m_pm.GetProperty(u"\\text", text, -1, -1));
    EXPECT_FALSE(m_pm.GetProperty(u"\\absent", text, sizeof text, -1));
    // A node has no value to copy.
    EXPECT_FALSE(m_pm.GetProperty(u"\\node", text, sizeof text, -1));
    for (char16_t c : text) {
        EXPECT_EQ(c, u'#');
    }
    // A null buffer is refused whatever size it claims.
    EXPECT_FALSE(m_pm.GetProperty(u"\\text", nullptr, 100, -1));
    LONG ints[2] = {9, 9};
    // The list needs 12 bytes and the buffer gives 8, so nothing is copied.
    EXPECT_FALSE(m_pm.GetProperty(u"\\ints", ints, sizeof ints, -1));
    EXPECT_EQ(ints[0], 9);
}

TEST_F(PmValues, ElementCounts)
{
    EXPECT_EQ(m_pm.getElementCount(u"\\ints"), 3);
    EXPECT_EQ(m_pm.getElementCount(u"\\none"), 0);
    // A scalar counts as one element.
    EXPECT_EQ(m_pm.getElementCount(u"\\int"), 1);
    // A node counts its members; the fixture's root has 12.
    EXPECT_EQ(m_pm.getElementCount(u"\\node"), 2);
    EXPECT_EQ(m_pm.getElementCount(u"\\"), 12);
    EXPECT_EQ(m_pm.getElementCount(u"\\absent"), -1);
}

TEST(PmObject, NothingLoadedAnswersNothing)
{
    // With nothing loaded, every query gives its failure value: false, -1 or a null iterator.
    PM_Object pm;
    LONG v = 0;
    EXPECT_FALSE(pm.isLoaded());
    EXPECT_EQ(pm.getPropertySize(u"\\a", -1), -1);
    EXPECT_FALSE(pm.GetProperty(u"\\a", &v, sizeof v, -1));
    EXPECT_EQ(pm.newIterator(u"\\", 1), nullptr);
    EXPECT_EQ(pm.getElementCount(u"\\"), -1);
}

TEST(PmObject, RootMakesPathsRelative)
{
    ScratchFolder folder;
    const std::string file =
        folder.write("r.json", pmtest::property_file(R"("zanto": {"dpi": {"x": 360}}, "other": 1)"));
    PM_Object pm;
    // Paths are then relative to this root: \x reaches its x, and members outside it, such as
    // other, are unreachable.
    pm.load(wide(file).c_str(), 5, u"\\zanto\\dpi");
    LONG x = 0;
    EXPECT_TRUE(pm.GetProperty(u"\\x", &x, sizeof x, -1));
    EXPECT_EQ(x, 360);
    EXPECT_EQ(pm.getPropertySize(u"\\other", -1), -1);
}

// ---- iteration ----

class PmIteration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The members of top are written b, a, c, not sorted, so the walks prove file order.
        const std::string file = m_folder.write("tree.json", pmtest::property_file(R"(
            "top": {
                "b": {"b1": 1, "b2": {"deep": true}},
                "a": [1, 2],
                "c": "text"
            },
            "empty": {}
        )"));
        m_pm.load(wide(file).c_str(), 5, u"\\");
    }

    std::vector<std::string> walk(const char16_t* path, int depth)
    {
        std::vector<std::string> seen;
        PM_Iterator* it = m_pm.newIterator(path, depth);
        if (it == nullptr) {
            return {"(null)"};
        }
        while (const PM_Node* node = it->nextNode()) {
            // Each line is the full path, the type and the depth below the start node; the
            // expected strings show 1 for objects, 2 for lists and 3 for single values.
            seen.push_back(pmtest::narrow(node->getPath()) + " " + std::to_string(node->getType()) + " "
                           + std::to_string(node->getDepth()));
        }
        delete it;
        return seen;
    }

    ScratchFolder m_folder;
    PM_Object m_pm;
};

TEST_F(PmIteration, OneLevelInFileOrder)
{
    EXPECT_EQ(walk(u"\\top", 1), (std::vector<std::string>{"\\top\\b 1 1", "\\top\\a 2 1", "\\top\\c 3 1"}));
}

TEST_F(PmIteration, AllLevelsDepthFirst)
{
    // Depth 0 walks every level, each node before its members; depth 2 drops the third-level deep,
    // which leaves five entries.
    EXPECT_EQ(walk(u"\\top", 0),
              (std::vector<std::string>{"\\top\\b 1 1", "\\top\\b\\b1 3 2", "\\top\\b\\b2 1 2",
                                        "\\top\\b\\b2\\deep 3 3", "\\top\\a 2 1", "\\top\\c 3 1"}));
    EXPECT_EQ(walk(u"\\top", 2).size(), 5u);
    // The root's own members, with empty included even though it has no members.
    EXPECT_EQ(walk(u"\\", 1), (std::vector<std::string>{"\\top 1 1", "\\empty 1 1"}));
}

TEST_F(PmIteration, EmptyNodeAndNonNodes)
{
    EXPECT_TRUE(walk(u"\\empty", 1).empty());
    // Only objects start a walk; a text, a list, a missing path and null give no iterator.
    EXPECT_EQ(walk(u"\\top\\c", 1), std::vector<std::string>{"(null)"});
    EXPECT_EQ(walk(u"\\top\\a", 1), std::vector<std::string>{"(null)"});
    EXPECT_EQ(walk(u"\\absent", 1), std::vector<std::string>{"(null)"});
    EXPECT_EQ(walk(nullptr, 1), std::vector<std::string>{"(null)"});
}

TEST_F(PmIteration, ResetAndNamesAndOutlivingTheObject)
{
    PM_Iterator* it = nullptr;
    {
        PM_Object pm;
        const std::string file = m_folder.write("short.json", pmtest::property_file(R"("n": {"x": 1, "y": 2})"));
        pm.load(wide(file).c_str(), 5, u"\\");
        // The iterator is taken from an object that is destroyed at the end of this scope, and
        // reading through it afterwards must still work.
        it = pm.newIterator(u"\\n", 1);
    }
    ASSERT_NE(it, nullptr);
    const PM_Node* node = it->nextNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::u16string(node->getName()), u"x");
    ASSERT_NE(it->nextNode(), nullptr);
    // Past the end, nextNode keeps returning null rather than wrapping.
    EXPECT_EQ(it->nextNode(), nullptr);
    EXPECT_EQ(it->nextNode(), nullptr);
    // reset restarts the walk at the first member.
    it->reset();
    node = it->nextNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::u16string(node->getName()), u"x");
    delete it;
}

TEST_F(PmIteration, AllocatorFailureGivesNullAndLeaksNothing)
{
    const long live_before = KT_Host_Allocator::live_allocations();
    // A refused allocation makes newIterator return null rather than throw, and nothing partial
    // stays allocated.
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_EQ(m_pm.newIterator(u"\\top", 1), nullptr);
    KT_Host_Allocator::fail_allocation(0);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live_before);

    PM_Iterator* it = m_pm.newIterator(u"\\top", 1);
    ASSERT_NE(it, nullptr);
    // A live iterator holds exactly one host allocation, which delete releases.
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live_before + 1);
    delete it;
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live_before);
}

}  // namespace
