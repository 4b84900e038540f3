// The dialogs, pictures and colour names the driver module carries for its dialogs, read from
// the built module.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Combo box styles, as the documented values.
constexpr DWORD kDropDownList = 0x0003;
constexpr DWORD kOwnerDrawFixed = 0x0010;
constexpr DWORD kSort = 0x0100;
constexpr DWORD kHasStrings = 0x0200;

class DriverResources : public ::testing::Test {
protected:
    // Loads the built driver once for the whole suite; if the load fails `driver_` stays null,
    // which the first test asserts on, and `TearDownTestSuite` then frees nothing.
    static void SetUpTestSuite() { driver_ = LoadLibraryW(kvwin::from_utf8(KV_TEST_DRIVER_PATH).c_str()); }
    static void TearDownTestSuite()
    {
        if (driver_) {
            FreeLibrary(driver_);
        }
    }

    // Looks up the dialog template by integer id and returns nullopt when the module has none;
    // otherwise it hands the locked resource bytes and their size to `parse_dialog_template`.
    static std::optional<kvwin::DialogTemplate> Dialog(HMODULE module, WORD id)
    {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
        if (!found) {
            return std::nullopt;
        }
        return kvwin::parse_dialog_template(LockResource(LoadResource(module, found)), SizeofResource(module, found));
    }

    static HMODULE driver_;
};
// Starts null so `TearDownTestSuite` frees only a module that was actually loaded.
HMODULE DriverResources::driver_ = nullptr;

}  // namespace

TEST_F(DriverResources, DialogsOfTheCustomProperties)
{
    ASSERT_NE(driver_, nullptr);
    struct Case {
        WORD id;
        bool extended;
        const char16_t* caption;
        SHORT cx;
        SHORT cy;
        std::vector<WORD> control_ids;  // in template order
    };
    // The expected id lists are compared with order included, so moving a control in a template
    // fails the test even when every id is still present.
    constexpr WORD S = 0xFFFF;  // no id
    // Ids 1031 to 1038 occur in both templates with different uses, so each list is checked only
    // against its own dialog.
    const Case cases[] = {
        {101, true, u"ZANTO Custom Properties", 323, 275, {S,    1001, 1005, S,    S,    S,    1021, 1004, S,
                                                           1008, 1022, 1006, S,    1009, 1023, 1007, S,    1010,
                                                           S,    1036, 1037, 1038, 1026, 1002, 1028, 1035, 1031,
                                                           1011, 1032, 1027, 1012, 1033, 1034, 1,    2,    1003}},
        {133, false, u"Paper Config", 219, 362, {S,    1034, S,    S,    1036, S,    S,    1038, S,    S, 1037,
                                                 S,    S,    1039, S,    S,    1035, S,    S,    1033, S, S,
                                                 1040, S,    S,    1032, S,    1041, 1031, 1,    2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto dialog = Dialog(driver_, c.id);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->extended, c.extended);
        EXPECT_EQ(dialog->caption, c.caption);
        EXPECT_EQ(dialog->cx, c.cx);
        EXPECT_EQ(dialog->cy, c.cy);
        EXPECT_EQ(dialog->font_face, u"MS Sans Serif");
        EXPECT_EQ(dialog->point_size, 9);
        std::vector<WORD> ids;
        for (const auto& item : dialog->items) {
            ids.push_back(item.id);
        }
        EXPECT_EQ(ids, c.control_ids);
    }
}

TEST_F(DriverResources, ColourListsAreOwnerDrawnDropLists)
{
    const auto dialog = Dialog(driver_, 101);
    ASSERT_TRUE(dialog);
    int colour_lists = 0;
    for (const auto& item : dialog->items) {
        // Ids 1004 to 1010 without 1005 are the six original and converted colour lists; 1005 is
        // the all-to-black control.
        if (item.id >= 1004 && item.id <= 1010 && item.id != 1005) {
            ++colour_lists;
            EXPECT_EQ(item.class_name, u"ComboBox");
            // The two low style bits choose between simple (1), drop-down (2) and drop-down list
            // (3), so a plain drop-down with an editable field fails here.
            EXPECT_EQ(item.style & 0x3, kDropDownList);
            EXPECT_TRUE(item.style & kOwnerDrawFixed);
            EXPECT_TRUE(item.style & kHasStrings);
            // A sorted combo box would reorder its strings, and then a list position would no
            // longer name the entry added at that position.
            EXPECT_FALSE(item.style & kSort);
        }
    }
    // Counting guards against a missing list, which the loop alone would not notice.
    EXPECT_EQ(colour_lists, 6);
}

TEST_F(DriverResources, SpoolDialogsAndPicturesAsInTheLanguageModule)
{
    // `GetModuleHandleW` only finds a module that is already loaded in the process; it loads
    // nothing, so the language module must be present before this test runs.
    HMODULE language = GetModuleHandleW(kvwin::from_utf8(KV_TEST_RESOURCE_PATH).c_str());
    ASSERT_NE(language, nullptr);
    // For the spool dialogs only the caption and the number of controls are compared, not the
    // controls themselves.
    for (WORD id : {112, 116, 117}) {
        const auto own = Dialog(driver_, id);
        const auto theirs = Dialog(language, id);
        ASSERT_TRUE(own && theirs) << id;
        EXPECT_EQ(own->caption, theirs->caption);
        EXPECT_EQ(own->items.size(), theirs->items.size());
    }
    for (WORD id : {138, 139, 140, 141, 143}) {
        EXPECT_NE(FindResourceW(driver_, MAKEINTRESOURCEW(id), RT_BITMAP), nullptr) << id;
    }
}
