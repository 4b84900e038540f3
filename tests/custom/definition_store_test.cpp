// Opening the advanced-definitions store and its file layer, on real files in a private
// temporary folder (TMPDIR) and with the headless display backend recording message boxes.
#include <gtest/gtest.h>

#include <windows.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "custom/definition_file.h"
#include "definition_fixtures.h"

using namespace store_test;
namespace fs = std::filesystem;

namespace {

// Exact text and caption expected in the one message box shown for a file with invalid contents.
const std::u16string kMessage = u"The contents of the definition file are incorrect.\nDefaults will be used.";
const std::u16string kCaption = u"Custom Properties Error";

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());  // test paths are ASCII
}

// Each test runs with TMPDIR pointing at a fresh folder made by mkdtemp, so the store puts its
// working file there. TearDown restores the earlier TMPDIR and deletes the folder.
class StoreOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kv_store_test_XXXXXX";
        // mkdtemp replaces the XXXXXX in the array itself. A failure ends SetUp and the test with
        // it.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const char* old = std::getenv("TMPDIR");
        // The fixture remembers whether TMPDIR was set at all, so TearDown can unset it instead of
        // leaving it empty.
        old_tmpdir_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", folder_.c_str(), 1);
        // Message boxes recorded by earlier tests are dropped, so Boxes() reports only this test's
        // boxes.
        kvwin::headless_backend().clear();
        // The global store is reset to zero bytes, so paths, text_valid and slots from an earlier
        // test do not carry over.
        std::memset(&g_definition_store, 0, sizeof g_definition_store);
    }

    void TearDown() override
    {
        if (old_tmpdir_) {
            setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing in TearDown.
        fs::remove_all(folder_, ignored);
    }

    // The store builds the same path from TMPDIR, as the first test checks against
    // working_file_path.
    fs::path WorkingFile() const { return fs::path(folder_) / "zanto36X58X.px_"; }

    void WriteWorkingFile(const std::string& content) const
    {
        // Binary mode avoids any line-end translation. The temporary stream is closed at the end
        // of the statement, so the content is on disk before the store reads it.
        std::ofstream(WorkingFile(), std::ios::binary) << content;
    }

    std::string ReadWorkingFile() const
    {
        std::ifstream in(WorkingFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::vector<kvwin::MessageBoxRecord> Boxes() { return kvwin::headless_backend().message_boxes(); }

    // Owner handle given to OpenDefinitionStore; the invalid-file cases expect the message box to
    // record it as its owner.
    static HWND Owner() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4242)); }

    // Checks all kPaperCount papers at both resolutions. EXPECT rather than ASSERT reports every
    // wrong slot with its paper and resolution.
    static void ExpectSlotsHold(const std::function<Values(int dpi, int paper)>& expected)
    {
        for (int dpi : {360, 720}) {
            for (int n = 1; n <= kPaperCount; ++n) {
                EXPECT_EQ(SlotValues(dpi, n), expected(dpi, n)) << "paper " << n << " at " << dpi;
            }
        }
    }

    // Expected slot after the defaults are loaded. The paper's position, photo_black and
    // color_output, with the resolution, select a record index, and that row of PaperDefaultsTable
    // gives the values.
    static Values DefaultValues(int dpi, int paper)
    {
        const PaperIdentity p = GetPaperOfNumber(paper);
        const int record = GetPaperRecordIndex(p.position, static_cast<float>(dpi), p.photo_black, p.color_output);
        return ValuesOf(PaperDefaultsTable[static_cast<std::size_t>(record)]);
    }

    std::string folder_;
    std::optional<std::string> old_tmpdir_;
};

TEST_F(StoreOpenTest, MissingFileIsReplacedByTheDefaultsWithoutAMessage)
{
    OpenDefinitionStore(Owner());

    EXPECT_TRUE(Boxes().empty());
    // temp_folder is TMPDIR with a trailing slash.
    EXPECT_EQ(std::u16string(g_definition_store.temp_folder), Wide(folder_ + "/"));
    EXPECT_EQ(std::u16string(g_definition_store.working_file_path), Wide(WorkingFile().string()));
    // text_valid stays 0 because no file was read, even though the defaults were written to disk.
    EXPECT_EQ(g_definition_store.text_valid, 0);
    const std::string written = ReadWorkingFile();
    EXPECT_EQ(written.size(), 10887u);
    EXPECT_EQ(written, DefaultText());
    ExpectSlotsHold(DefaultValues);
    // Column 7 is paper thickness, which differs between these papers (2, 3, 2). This spot-checks
    // that the defaults were not all taken from one record.
    EXPECT_EQ(SlotValues(720, 8)[7], 2);
    EXPECT_EQ(SlotValues(360, 19)[7], 3);
    EXPECT_EQ(SlotValues(720, 21)[7], 2);
}

TEST_F(StoreOpenTest, WorkingFileContents)
{
    const std::string good = DistinctText();
    struct Case {
        const char* name;
        std::string content;
        bool valid;
    };
    // The limit is fixed at 45055 bytes. A NUL ends the text, so junk after </zanto> is ignored,
    // but a NUL before it cuts the root open.
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"missing </zanto>", good.substr(0, good.rfind("</zanto>")), false},
        {"canonical", good, true},
        {"carriage returns", ReplaceAll(good, "\n", "\r\n"), true},
        {"ends at its first NUL", good + std::string(1, '\0') + "junk", true},
        {"NUL before the root closes", good.substr(0, 20) + std::string(1, '\0') + good.substr(20), false},
        {"45055 bytes", good + std::string(45055 - good.size(), '\n'), true},
        {"45056 bytes", good + std::string(45056 - good.size(), '\n'), false},
        {"a megabyte", good + std::string(1 << 20, 'x'), false},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01",
                     7),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes are cleared for each case, so each opening must show exactly zero or one box of
        // its own.
        kvwin::headless_backend().clear();
        WriteWorkingFile(c.content);

        OpenDefinitionStore(Owner());

        EXPECT_EQ(g_definition_store.text_valid, c.valid ? 1 : 0);
        const auto boxes = Boxes();
        if (c.valid) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(ReadWorkingFile(), c.content);  // a valid file is left as it is
            ExpectSlotsHold(DistinctValues);
        } else {
            // ASSERT keeps boxes[0] from being read when no box was shown.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, kMessage);
            EXPECT_EQ(boxes[0].caption, kCaption);
            EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR));
            EXPECT_EQ(boxes[0].owner, Owner());
            // An invalid file is overwritten with the default text, and the slots hold the
            // defaults.
            EXPECT_EQ(ReadWorkingFile(), DefaultText());
            ExpectSlotsHold(DefaultValues);
        }
    }
}

TEST_F(StoreOpenTest, DefaultsWrittenForAnInvalidFileAreValidAtTheNextOpening)
{
    // A root without resolution blocks is invalid. The second opening then reads the defaults the
    // first one wrote, and they pass.
    WriteWorkingFile("<zanto></zanto>");
    OpenDefinitionStore(Owner());
    EXPECT_EQ(Boxes().size(), 1u);

    kvwin::headless_backend().clear();
    OpenDefinitionStore(Owner());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(g_definition_store.text_valid, 1);
}

TEST_F(StoreOpenTest, EachOpeningStartsFromTheFileNotFromEarlierSlots)
{
    WriteWorkingFile(DistinctText());
    OpenDefinitionStore(Owner());
    // Only a slot in memory changes; the file still holds DistinctText. The next opening must
    // reload every slot from the file.
    StorePaperValues(0, 360.0f, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1);

    OpenDefinitionStore(Owner());
    ExpectSlotsHold(DistinctValues);
}

TEST_F(StoreOpenTest, AFolderThatCannotBeWrittenLeavesTheDefaultsInTheSlots)
{
    // TMPDIR names a folder that does not exist: the file can be neither read nor created.
    setenv("TMPDIR", (folder_ + "/missing").c_str(), 1);
    // The slots are filled with distinct values first. Finding the defaults afterwards then shows
    // the opening replaced them even though no file could be read or written.
    SplitDefinitionText(DistinctText().c_str());

    OpenDefinitionStore(Owner());

    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(g_definition_store.text_valid, 0);
    // The store does not create the missing folder.
    EXPECT_FALSE(fs::exists(fs::path(folder_) / "missing"));
    ExpectSlotsHold(DefaultValues);
}

TEST_F(StoreOpenTest, APathTooLongForItsBufferIsNotUsed)
{
    // A folder whose path with the file name does not fit 1024 characters.
    fs::path deep = folder_;
    // Components of 100 characters are added until the folder path is within 10 characters of
    // kWorkingFilePathLength. A slash and the 15-character file name then push the whole path past
    // the buffer.
    while (deep.string().size() < kWorkingFilePathLength - 10) {
        deep /= std::string(100, 'd');
    }
    fs::create_directories(deep);
    setenv("TMPDIR", deep.c_str(), 1);

    OpenDefinitionStore(Owner());

    // An empty working_file_path means the store has no file: nothing is created and no message is
    // shown.
    EXPECT_EQ(g_definition_store.working_file_path[0], u'\0');
    EXPECT_FALSE(fs::exists(deep / "zanto36X58X.px_"));
    EXPECT_TRUE(Boxes().empty());
    ExpectSlotsHold(DefaultValues);
}

TEST_F(StoreOpenTest, FileLayer)
{
    const std::u16string path = Wide(WorkingFile().string());
    // Opening a missing file for reading gives INVALID_HANDLE_VALUE.
    EXPECT_EQ(FileOpenRead(path.c_str()), INVALID_HANDLE_VALUE);

    WriteWorkingFile("old content that is longer");
    // FileCreateWrite opens the existing 26-byte file and empties it.
    HANDLE file = FileCreateWrite(path.c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FileGetSize(file), 0u);  // an existing file is emptied
    EXPECT_EQ(FileWriteAll(file, "0123456789", 10), 10u);
    EXPECT_EQ(FileGetSize(file), 10u);
    EXPECT_EQ(FileClose(file), TRUE);
    EXPECT_EQ(ReadWorkingFile(), "0123456789");

    char buffer[32] = {};
    file = FileOpenRead(path.c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(FileGetSize(file), 10u);
    EXPECT_EQ(FileReadAll(file, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(FileReadAll(file, buffer, 10), 0u);  // only six bytes are left: a short read
    EXPECT_EQ(FileReadAll(file, buffer, 0), 0u);
    EXPECT_EQ(FileWriteAll(file, "x", 1), 0u);  // opened for reading only
    EXPECT_EQ(FileClose(file), TRUE);
    EXPECT_EQ(ReadWorkingFile(), "0123456789");

    // A size beyond 32 bits is no size at all, never its low part (a sparse file takes no room).
    fs::resize_file(WorkingFile(), (std::uintmax_t{1} << 32) + 10);
    file = FileOpenRead(path.c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A file of 2^32 + 10 bytes must not report 10.
    EXPECT_EQ(FileGetSize(file), INVALID_FILE_SIZE);
    EXPECT_EQ(FileClose(file), TRUE);
}

TEST_F(StoreOpenTest, WholeFileReads)
{
    const fs::path fifo = fs::path(folder_) / "pipe.px_";
    // The FIFO is readable and writable only by its owner (0600). No process opens its write end,
    // so a blocking open would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = fs::path(folder_) / "folder.px_";
    fs::create_directory(folder);
    const std::string good = DistinctText();
    struct Case {
        const char* name;
        fs::path path;
        std::string content;      // written first when not empty
        // A non-zero size is applied with resize_file after the content is written. This makes the
        // file sparse while its first bytes stay the good text.
        std::uintmax_t size = 0;  // then extended to this size (sparse) when not 0
        DefinitionFileRead result;
    };
    const std::vector<Case> cases = {
        {"plain file", fs::path(folder_) / "a.px_", good, 0, DefinitionFileRead::Read},
        {"45055 bytes", fs::path(folder_) / "b.px_", std::string(45055, 'x'), 0, DefinitionFileRead::Read},
        {"45056 bytes", fs::path(folder_) / "c.px_", std::string(45056, 'x'), 0, DefinitionFileRead::TooLarge},
        // Its low 32 bits would pass for a size that fits, and the good text would be read.
        {"4 GiB and a good text", fs::path(folder_) / "d.px_", good, (std::uintmax_t{1} << 32) + good.size(),
         DefinitionFileRead::TooLarge},
        {"missing", fs::path(folder_) / "none.px_", "", 0, DefinitionFileRead::CannotOpen},
        // Nobody ever writes into the pipe: an open that waited for a writer would never return.
        {"a pipe is opened without waiting and refused", fifo, "", 0, DefinitionFileRead::CannotOpen},
        {"a character device", "/dev/zero", "", 0, DefinitionFileRead::CannotOpen},
        {"a folder", folder, "", 0, DefinitionFileRead::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.content.empty()) {
            std::ofstream(c.path, std::ios::binary) << c.content;
        }
        if (c.size != 0) {
            fs::resize_file(c.path, c.size);
        }
        // The buffer is prefilled with '?'. On success the content must be followed by a NUL; on
        // any failure the buffer must start with a NUL.
        std::vector<char> buffer(kDefinitionTextSize, '?');
        const std::u16string path = Wide(c.path.string());
        EXPECT_EQ(ReadDefinitionFile(path.c_str(), buffer), c.result);
        EXPECT_EQ(std::string(buffer.data()), c.result == DefinitionFileRead::Read ? c.content : "");
    }
}

TEST_F(StoreOpenTest, ReplacingTheWorkingFileNeverLeavesAPart)
{
    // Opening creates the working file from the defaults and sets working_file_path, which
    // SaveWorkingFile writes to.
    OpenDefinitionStore(Owner());
    const std::u16string path(g_definition_store.working_file_path);

    // A new text replaces the file whole and leaves no file of its own behind.
    const std::string text = DistinctText();
    EXPECT_TRUE(SaveWorkingFile(text));
    EXPECT_EQ(ReadWorkingFile(), text);
    // Exactly one entry remains in the folder, the working file, so the new text did not leave a
    // second file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

    // When the new file cannot be written (its name is taken by a folder), the old one stays.
    fs::create_directory(WorkingFile().string() + ".new");
    // The ".new" name is taken by a folder, so writing the new file fails and the working file
    // keeps the earlier text.
    EXPECT_FALSE(SaveWorkingFile(DefaultText()));
    EXPECT_EQ(ReadWorkingFile(), text);
    fs::remove(WorkingFile().string() + ".new");

    // When it cannot be moved into place (the working file's name is taken by a folder).
    fs::remove(WorkingFile());
    fs::create_directory(WorkingFile());
    // With a folder in the working file's place, moving the new file into place fails. The ".new"
    // file is then removed rather than left behind.
    EXPECT_FALSE(SaveWorkingFile(text));
    EXPECT_TRUE(fs::is_directory(WorkingFile()));
    EXPECT_FALSE(fs::exists(WorkingFile().string() + ".new"));
}

TEST_F(StoreOpenTest, WithoutAWorkingFileNothingIsSaved)
{
    // As OpenDefinitionStore leaves it when the temporary folder is unknown or too long.
    OpenDefinitionStore(Owner());
    // Clearing the first unit gives an empty path, as an opening with an unusable folder leaves
    // it.
    g_definition_store.working_file_path[0] = u'\0';
    EXPECT_FALSE(SaveWorkingFile(DefaultText()));
    // The :: selects the global WriteWorkingFile, which the fixture's own WriteWorkingFile member
    // would otherwise hide.
    EXPECT_FALSE(::WriteWorkingFile(SlotPaperLine));
}

TEST_F(StoreOpenTest, FileIdentityComparesFilesNotSpellings)
{
    WriteWorkingFile("x");
    const fs::path link = fs::path(folder_) / "link.px_";
    fs::create_symlink(WorkingFile(), link);
    // A result is returned for each path that exists; missing paths give an empty result.
    const auto a = IdentifyFile(Wide(WorkingFile().string()).c_str());
    const auto b = IdentifyFile(Wide(folder_ + "/./zanto36X58X.px_").c_str());
    const auto c = IdentifyFile(Wide(link.string()).c_str());
    const auto folder = IdentifyFile(Wide(folder_).c_str());
    ASSERT_TRUE(a && b && c && folder);
    EXPECT_TRUE(a->plain_file);
    EXPECT_FALSE(folder->plain_file);
    // Identity follows the file itself: the "/./" spelling and the symlink both reach the same
    // plain file and compare equal.
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*a, *c);
    EXPECT_FALSE(*a == *folder);
    EXPECT_FALSE(IdentifyFile(Wide(folder_ + "/none").c_str()));
    // An empty path identifies nothing.
    EXPECT_FALSE(IdentifyFile(u""));
}

}  // namespace
