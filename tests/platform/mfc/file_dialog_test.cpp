// Common file dialogs (GetOpenFileNameW, GetSaveFileNameW) answered by the headless backend,
// and CFileDialog over them.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <afxwin.h>

namespace {

kvwin::HeadlessBackend& screen()
{
    return kvwin::headless_backend();
}

// Turns the UTF-8 test strings and temporary paths into the UTF-16 text the dialog records use.
std::u16string wide(const std::string& text)
{
    return kvwin::from_utf8(text);
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        screen().clear();
        // mkdtemp overwrites the trailing XXXXXX in place, which is why it gets the string's
        // writable buffer; folder_ then holds the name of the folder it made.
        std::string pattern = ::testing::TempDir() + "kv_filedlg_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // exists.px_ is the one file the cases rely on finding on disk; every other name they use
        // must be missing.
        write_file("exists.px_");
    }
    void TearDown() override
    {
        screen().clear();
        // Only exists.px_ is removed before rmdir, because the dialogs choose names without
        // creating the files.
        std::remove((folder_ + "/exists.px_").c_str());
        rmdir(folder_.c_str());
    }
    void write_file(const std::string& name)
    {
        std::FILE* f = std::fopen((folder_ + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::u16string path(const std::string& name) const { return wide(folder_ + "/" + name); }

    std::string folder_;
};

// Holds an OPENFILENAMEW together with the buffers it points into; those pointers aim at this
// object's own arrays, so a copy would still write into the original.
struct Record {
    OPENFILENAMEW ofn{};
    WCHAR file[MAX_PATH] = {};
    WCHAR title[32] = {};

    explicit Record(DWORD flags, const char16_t* initial = u"")
    {
        ofn.lStructSize = sizeof(ofn);
        ofn.lpstrFile = file;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = 32;
        // Each filter is a description and a pattern, each ending in NUL, and the list ends in a
        // double NUL made by the literal's own terminator; here that gives the two pairs checked
        // below.
        ofn.lpstrFilter = u"Definitions\0*.px_\0All files\0*.*\0";
        ofn.lpstrDefExt = u"px_";
        ofn.Flags = flags;
        // The starting name goes into the answer buffer, which the dialog shows first and leaves
        // as it is on cancel.
        wcscpy_s(file, MAX_PATH, initial);
    }
};

struct Case {
    const char* what;
    bool save;
    DWORD flags;
    // One answer is taken each time the dialog is shown, so a refused name or a No to the
    // overwrite question moves on to the next one; with none left, the dialog cancels.
    std::vector<std::optional<std::string>> answers;  // names in the folder; nullopt cancels
    BOOL result;
    DWORD error;
    std::optional<std::string> chosen;  // name in the folder
    std::vector<std::u16string> boxes;  // message box texts, with {} for the folder
    // Queued replies for the message boxes the dialog raises, such as IDNO to the overwrite
    // question.
    std::vector<int> box_answers;
};

TEST_F(FileDialogs, AnswersChecksAndMessageBoxes)
{
    const std::vector<Case> cases = {
        {"open an existing file",
         false,
         OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
         {"exists.px_"},
         TRUE,
         0,
         "exists.px_",
         {},
         {}},
        {"cancel", false, OFN_FILEMUSTEXIST, {std::nullopt}, FALSE, 0, std::nullopt, {}, {}},
        {"no answer cancels", false, OFN_FILEMUSTEXIST, {}, FALSE, 0, std::nullopt, {}, {}},
        {"a missing file is refused and the dialog asks again",
         false,
         OFN_FILEMUSTEXIST,
         {"missing.px_", "exists.px_"},
         TRUE,
         0,
         "exists.px_",
         {u"missing.px_\nFile not found.\nCheck the file name and try again."},
         {}},
        {"a missing file without the flag is taken",
         false,
         OFN_HIDEREADONLY,
         {"missing.px_"},
         TRUE,
         0,
         "missing.px_",
         {},
         {}},
        {"a missing folder is refused",
         false,
         OFN_PATHMUSTEXIST,
         {"nofolder/x.px_", std::nullopt},
         FALSE,
         0,
         std::nullopt,
         {u"{}/nofolder/x.px_\nPath does not exist.\nCheck the path and try again."},
         {}},
        {"the default extension is added to a bare name",
         true,
         OFN_HIDEREADONLY,
         {"newname"},
         TRUE,
         0,
         "newname.px_",
         {},
         {}},
        {"overwrite: No asks again",
         true,
         OFN_OVERWRITEPROMPT,
         {"exists.px_", "other.px_"},
         TRUE,
         0,
         "other.px_",
         {u"exists.px_ already exists.\nDo you want to replace it?"},
         {IDNO}},
        {"overwrite: Yes takes the file",
         true,
         OFN_OVERWRITEPROMPT,
         {"exists.px_"},
         TRUE,
         0,
         "exists.px_",
         {u"exists.px_ already exists.\nDo you want to replace it?"},
         {IDYES}},
        {"an open dialog never asks to overwrite",
         false,
         OFN_OVERWRITEPROMPT,
         {"exists.px_"},
         TRUE,
         0,
         "exists.px_",
         {},
         {}},
    };
    const std::u16string folder = wide(folder_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen().clear();
        for (const auto& answer : c.answers) {
            // Each name becomes a full path in the temporary folder; nullopt is passed through as
            // a cancel.
            screen().push_file_answer(answer ? std::optional<std::u16string>(path(*answer)) : std::nullopt);
        }
        for (int a : c.box_answers) {
            screen().push_answer(a);
        }
        // start.px_ is the starting name, so a cancelled case can check that the buffer still
        // holds it.
        Record r(c.flags, u"start.px_");
        const BOOL result = c.save ? GetSaveFileNameW(&r.ofn) : GetOpenFileNameW(&r.ofn);
        EXPECT_EQ(result, c.result);
        // Error 0 also covers a cancel, which is how a cancel is told apart from a refused record.
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        if (c.chosen) {
            EXPECT_EQ(std::u16string(r.file), path(*c.chosen));
            EXPECT_EQ(std::u16string(r.title), wide(*c.chosen));
            // nFileOffset is the index of the name in the full path: the folder's length plus one
            // for the slash, so a 22-character folder gives 23.
            EXPECT_EQ(r.ofn.nFileOffset, folder.size() + 1);
        } else {
            EXPECT_EQ(std::u16string(r.file), u"start.px_") << "the buffer is kept";
        }
        const auto boxes = screen().message_boxes();
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            std::u16string expected = c.boxes[i];
            // Only the first {} is replaced, which is enough because each expected text names the
            // folder at most once.
            if (const auto at = expected.find(u"{}"); at != std::u16string::npos) {
                expected.replace(at, 2, folder);
            }
            EXPECT_EQ(boxes[i].text, expected);
        }
    }
}

TEST_F(FileDialogs, TheRequestCarriesWhatTheCallerSet)
{
    // A wildcard as the starting name is passed on to the backend unchanged as the request's
    // file_name.
    Record r(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, u"*.px_");
    const std::u16string initial = wide(folder_);
    r.ofn.lpstrInitialDir = initial.c_str();
    r.ofn.lpstrTitle = u"Pick one";
    r.ofn.nFilterIndex = 2;
    // A relative answer is joined to lpstrInitialDir, so the buffer gets the full path in the
    // temporary folder.
    screen().push_file_answer(u"exists.px_");  // relative: in the initial folder
    ASSERT_TRUE(GetOpenFileNameW(&r.ofn));
    EXPECT_EQ(std::u16string(r.file), path("exists.px_"));
    const auto requests = screen().file_dialogs();
    ASSERT_EQ(requests.size(), 1u);
    const kvwin::FileDialogRequest& q = requests[0];
    EXPECT_FALSE(q.save);
    EXPECT_EQ(q.title, u"Pick one");
    EXPECT_EQ(q.initial_folder, initial);
    EXPECT_EQ(q.file_name, u"*.px_");
    EXPECT_EQ(q.default_extension, u"px_");
    EXPECT_EQ(q.flags, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    EXPECT_EQ(q.filter_index, 2u);
    ASSERT_EQ(q.filters.size(), 2u);
    EXPECT_EQ(q.filters[0].first, u"Definitions");
    EXPECT_EQ(q.filters[0].second, u"*.px_");
    EXPECT_EQ(q.filters[1].second, u"*.*");
    // The chosen filter index comes back as it was set, since the backend does not change it here.
    EXPECT_EQ(r.ofn.nFilterIndex, 2u);

    // With no lpstrTitle set, the request for a save dialog carries the title Save As.
    Record untitled(0);
    screen().push_file_answer(std::nullopt);
    EXPECT_FALSE(GetSaveFileNameW(&untitled.ofn));
    EXPECT_EQ(screen().file_dialogs().back().title, u"Save As");
}

TEST_F(FileDialogs, OffsetsExtensionAndTheDifferentExtensionFlag)
{
    // Traced with /tmp/name.px_: length 13, minus 3, gives nFileExtension 10, the index of px_; a
    // name ending in a dot gives 0, and /tmp.d/name has no extension, so its value is its length,
    // the index of the terminator.
    struct Offsets {
        const char16_t* answer;
        WORD extension_from_end;  // nFileExtension counted back from the terminator; 0xFFFF: 0
        bool different;
    };
    const Offsets cases[] = {
        {u"/tmp/name.px_", 3, false},  {u"/tmp/name.PX_", 3, false}, {u"/tmp/name.txt", 3, true},
        {u"/tmp/name.", 0xFFFF, true}, {u"/tmp.d/name", 0, true},
    };
    for (const Offsets& c : cases) {
        SCOPED_TRACE(kvwin::to_utf8(c.answer));
        Record r(0);
        r.ofn.lpstrDefExt = nullptr;  // nothing added: the name stays as typed
        // OFN_NOVALIDATE keeps the /tmp paths from being checked, so each answer is taken as
        // typed.
        r.ofn.Flags = OFN_NOVALIDATE;
        screen().push_file_answer(std::u16string(c.answer));
        ASSERT_TRUE(GetSaveFileNameW(&r.ofn));
        const auto length = static_cast<WORD>(std::u16string(c.answer).size());
        // The offset follows the last slash, so the dot in /tmp.d is never taken for the
        // extension.
        EXPECT_EQ(r.ofn.nFileOffset, std::u16string(c.answer).rfind(u'/') + 1);
        EXPECT_EQ(r.ofn.nFileExtension, c.extension_from_end == 0xFFFF ? 0 : length - c.extension_from_end);
        // Without a default extension there is nothing to compare against, so
        // OFN_EXTENSIONDIFFERENT stays clear.
        EXPECT_EQ((r.ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, false) << "no default extension";
        r.ofn.lpstrDefExt = u"px_";
        screen().push_file_answer(std::u16string(c.answer));
        // The second call keeps the flags that the first call left, with px_ now set as the
        // default extension.
        ASSERT_TRUE(GetSaveFileNameW(&r.ofn));
        // Searching from index 5 skips the dot in /tmp.d, so only names with their own dot are
        // checked: PX_ matches px_ whatever the case, while txt and a bare dot differ.
        if (std::u16string(c.answer).find(u'.', 5) != std::u16string::npos) {
            EXPECT_EQ((r.ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.different);
        }
    }
}

TEST_F(FileDialogs, Errors)
{
    Record small(0);
    // The 15-character answer plus its terminator needs 16 characters, more than the 5 allowed, so
    // the call fails and writes 16 into the first WORD of the buffer.
    small.ofn.nMaxFile = 5;
    screen().push_file_answer(u"/tmp/longer.px_");
    EXPECT_FALSE(GetSaveFileNameW(&small.ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(small.file[0], std::u16string(u"/tmp/longer.px_").size() + 1)
        << "the first WORD tells the characters needed";

    Record sized(0);
    // A size of 12 matches no known record size and is refused; a null record gives the same
    // error.
    sized.ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameW(&sized.ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    EXPECT_FALSE(GetOpenFileNameW(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);

    Record older(0);
    // The older record size is accepted, so the pushed cancel is what makes this call return
    // FALSE, with error 0.
    older.ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    screen().push_file_answer(std::nullopt);
    EXPECT_FALSE(GetOpenFileNameW(&older.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "the older record size is accepted";

    Record no_buffer(0);
    // A record with no answer buffer is refused as CDERR_INITIALIZATION.
    no_buffer.ofn.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileNameW(&no_buffer.ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);

    const std::size_t shown = screen().file_dialogs().size();
    // Hooks are not supported: a record asking for one gets CDERR_NOHOOK and no dialog is
    // recorded.
    Record hook(OFN_ENABLEHOOK);
    EXPECT_FALSE(GetOpenFileNameW(&hook.ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_NOHOOK);
    EXPECT_EQ(screen().file_dialogs().size(), shown) << "no dialog for a refused record";
}

// Looks at the owner while the dialog is open.
class OwnerProbe : public kvwin::HeadlessBackend {
public:
    // Records whether the owner accepts input at the moment the dialog is shown, then answers as
    // the plain headless backend would.
    std::optional<std::u16string> file_dialog(const kvwin::FileDialogRequest& request) override
    {
        owner_enabled = IsWindowEnabled(request.owner) != FALSE;
        return HeadlessBackend::file_dialog(request);
    }
    bool owner_enabled = true;
};

TEST_F(FileDialogs, TheOwnerTakesNoInputWhileTheDialogIsOpen)
{
    HWND owner = CreateWindowExW(0, WC_DIALOG, u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(owner, nullptr);
    auto probe = std::make_shared<OwnerProbe>();
    // The probe replaces the shared backend, so the answers are pushed into it and the global one
    // is restored before the test ends.
    kvwin::set_display_backend(probe);
    Record r(OFN_OVERWRITEPROMPT);
    r.ofn.hwndOwner = owner;
    probe->push_file_answer(path("exists.px_"));
    // IDYES answers the overwrite question raised because exists.px_ is on disk, so the save goes
    // through.
    probe->push_answer(IDYES);
    EXPECT_TRUE(GetSaveFileNameW(&r.ofn));
    EXPECT_FALSE(probe->owner_enabled);
    ASSERT_EQ(probe->message_boxes().size(), 1u);
    EXPECT_EQ(probe->message_boxes()[0].owner, owner) << "the question belongs to the owner";
    // After the dialog returns, the owner accepts input again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    kvwin::set_display_backend(nullptr);
    DestroyWindow(owner);
}

TEST_F(FileDialogs, CFileDialogOfTheAdvancedDefinitionsKind)
{
    // The filter uses the | separators and the closing || of CFileDialog, and turns into a single
    // description and pattern pair.
    CFileDialog save(FALSE, u"px_", u"zanto36X58X.px_", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     u"Advanced Definitions (zanto36X58X.px_)|*.px_||");
    // Fields set in m_ofn after construction are passed on by DoModal, as the request below shows.
    save.m_ofn.lpstrInitialDir = u"c:\\";
    save.m_ofn.lpstrTitle = u"Select Folder";
    screen().push_file_answer(path("mine.px_"));
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(std::u16string(save.GetPathName()), path("mine.px_"));
    EXPECT_EQ(std::u16string(save.GetFileName()), u"mine.px_");
    // The extension comes without its dot and the title without its extension, while the folder
    // path has no trailing slash.
    EXPECT_EQ(std::u16string(save.GetFileExt()), u"px_");
    EXPECT_EQ(std::u16string(save.GetFileTitle()), u"mine");
    EXPECT_EQ(std::u16string(save.GetFolderPath()), wide(folder_));
    const auto q = screen().file_dialogs().back();
    EXPECT_TRUE(q.save);
    EXPECT_EQ(q.title, u"Select Folder");
    EXPECT_EQ(q.initial_folder, u"c:\\");
    EXPECT_EQ(q.file_name, u"zanto36X58X.px_");
    ASSERT_EQ(q.filters.size(), 1u);
    EXPECT_EQ(q.filters[0].first, u"Advanced Definitions (zanto36X58X.px_)");
    EXPECT_EQ(q.filters[0].second, u"*.px_");

    CFileDialog open(TRUE, u"px_", u"*.px_", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     u"Advanced Definitions (zanto36X58X.px_)|*.px_||");
    screen().push_file_answer(std::nullopt);
    // A cancelled open dialog gives IDCANCEL, and the recorded request is marked as an open.
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_FALSE(screen().file_dialogs().back().save);
}

}  // namespace
