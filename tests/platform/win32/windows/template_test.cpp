// Dialog templates in both forms: the extended form keeps help ids, the font's weight,
// italic flag and character set, and 32-bit control ids.
#include <cstring>

#include "windows_fixture.h"

namespace {

using kvtest::WindowTest;

class Win32Templates : public WindowTest {
protected:
    // Looks up the RT_DIALOG resource in dialogs_, keeps its bytes and size in data_ and size_ for
    // tests that inspect or cut them, then parses. A missing resource fails the expectation and
    // yields nullopt.
    std::optional<kvwin::DialogTemplate> parsed(int id)
    {
        HRSRC found = FindResourceW(dialogs_, MAKEINTRESOURCEW(id), RT_DIALOG);
        EXPECT_NE(found, nullptr);
        if (found == nullptr) {
            return std::nullopt;
        }
        // data_ points into the loaded module, not into a copy.
        data_ = static_cast<const std::uint8_t*>(LockResource(LoadResource(dialogs_, found)));
        size_ = SizeofResource(dialogs_, found);
        return kvwin::parse_dialog_template(data_, size_);
    }
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

TEST_F(Win32Templates, ExtendedTemplateKeepsWhatOnlyItCarries)
{
    const auto t = parsed(210);
    ASSERT_TRUE(t.has_value());
    // Stored as DLGTEMPLATEEX: version 1, signature 0xFFFF.
    ASSERT_GE(size_, 4u);
    // Little-endian 16-bit word at offset 0; the next line reads the one at offset 2.
    EXPECT_EQ(data_[0] | data_[1] << 8, 1);
    EXPECT_EQ(data_[2] | data_[3] << 8, 0xFFFF);
    EXPECT_TRUE(t->extended);
    EXPECT_EQ(t->help_id, 5000u);
    EXPECT_EQ(t->style & (DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU),
              DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(t->caption, u"Controls");
    EXPECT_EQ(t->cx, 240);
    EXPECT_EQ(t->cy, 150);
    EXPECT_EQ(t->point_size, 8);
    EXPECT_EQ(t->weight, 700);
    EXPECT_EQ(t->italic, 1);
    EXPECT_EQ(t->charset, 0);
    EXPECT_EQ(t->font_face, u"MS Sans Serif");
    ASSERT_EQ(t->items.size(), 13u);
    struct Item {
        std::size_t index;
        WORD id;
        const char16_t* class_name;
        DWORD help_id;
    };
    // A sample of the thirteen items, picked by index.
    const std::vector<Item> items = {
        {0, 0xFFFF, u"Static", 0},          {1, 1002, u"ComboBox", 1002}, {3, 1036, u"Edit", 1036},
        {5, 1034, u"msctls_trackbar32", 0}, {12, IDCANCEL, u"Button", 0},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.index);
        const kvwin::DialogItem& item = t->items[i.index];
        EXPECT_EQ(item.id, i.id);
        EXPECT_EQ(item.class_name, i.class_name);
        EXPECT_EQ(item.help_id, i.help_id);
    }
    EXPECT_EQ(t->items[1].style & (CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE | WS_TABSTOP),
              CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    EXPECT_EQ(t->items[0].text, u"Paper");
}

TEST_F(Win32Templates, StandardTemplateHasNoneOfIt)
{
    const auto t = parsed(200);
    ASSERT_TRUE(t.has_value());
    EXPECT_FALSE(t->extended);
    EXPECT_EQ(t->help_id, 0u);
    EXPECT_EQ(t->weight, 0);
    EXPECT_EQ(t->caption, u"Focus");
}

TEST_F(Win32Templates, CutShortOrWrongVersionIsRefused)
{
    const auto t = parsed(210);
    ASSERT_TRUE(t.has_value());
    // A private copy, so the version change below leaves the module's resource alone.
    std::vector<std::uint8_t> copy(data_, data_ + size_);
    // Every cut before the last item's end is refused.
    for (std::size_t cut : {std::size_t{2}, std::size_t{12}, std::size_t{30}, size_ / 2, size_ - 3}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(kvwin::parse_dialog_template(copy.data(), cut).has_value());
    }
    // Version 2 with the 0xFFFF signature left in place.
    copy[0] = 2;  // version 2 with the signature is no template we know
    EXPECT_FALSE(kvwin::parse_dialog_template(copy.data(), copy.size()).has_value());
}

TEST_F(Win32Templates, DialogFromAnExtendedTemplateHasTheItemsHelpIds)
{
    // No dialog procedure; the help ids come from the template alone.
    HWND dialog = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(210), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindowContextHelpId(dialog), 5000u);
    EXPECT_EQ(GetWindowContextHelpId(GetDlgItem(dialog, 1002)), 1002u);
    EXPECT_EQ(kvwin::window_info(GetDlgItem(dialog, 1036))->help_id, 1036u);
    DestroyWindow(dialog);
}

}  // namespace
