/*
 * Drives the custom-configuration dialog in tests through the headless backend's text input
 * events, and reads back both the dialog's controls and the stored configuration. Each Step is a
 * callable on the dialog handle. Run queues them all with push_input before it calls
 * CustomConfigure, and the Look steps check controls in between. SetUp points TMPDIR at a fresh
 * folder before the base fixture's SetUp runs, and TearDown restores it only after the base
 * TearDown. The Long, Bool, Has and AllItems queries read the configuration items the dialog left
 * behind, and RemoveCapability narrows the capabilities beforehand.
 */
#include "dialog_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "plotcfg/plotcfg.h"
#include "win32/input.h"

namespace dialog_test {

namespace fs = std::filesystem;

namespace {

HWND Item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

// One input event in its text form, given to the dialog as a person would give it.
Step Event(const std::string& line)
{
    // The line is captured by value, so the step keeps it after the caller's string is gone. A
    // parse failure ends only this step and reports the parser's error; an event that is not
    // applied is reported, but the step goes on.
    return [line](HWND dialog) {
        std::string error;
        const auto event = kvwin::parse_input_line(line, error);
        ASSERT_TRUE(event) << line << ": " << error;
        EXPECT_TRUE(kvwin::apply_input(dialog, *event)) << line;
    };
}

}  // namespace

Step Click(int id)
{
    return Event("click " + std::to_string(id));
}

Step Select(int id, int position)
{
    // "#" before the number selects the entry by its position in the list.
    return Event("select " + std::to_string(id) + " #" + std::to_string(position));
}

Step PickColor(int id, int position)
{
    return Select(id, position);
}

Step Type(int id, const std::u16string& text)
{
    // As a person does: a click into the field (the dialog repaints before the first key, so a
    // slider that lost the focus has written its position into its edit), then the field is
    // emptied and the characters are typed one by one.
    const std::string typed(text.begin(), text.end());  // the tests type ASCII
    return [id, typed](HWND dialog) {
        Event("click " + std::to_string(id))(dialog);
        // The field is emptied directly rather than through keys, so the typed text replaces the
        // old text instead of adding to it.
        SetDlgItemTextW(dialog, id, u"");
        Event("type " + std::to_string(id) + " \"" + typed + "\"")(dialog);
    };
}

Step Slide(int id, int position)
{
    return Event("drag " + std::to_string(id) + " " + std::to_string(position));
}

Step Key(const std::string& key)
{
    return Event("key " + key);
}

Step Ok()
{
    return Click(IDOK);
}

Step Cancel()
{
    return Click(IDCANCEL);
}

Step CloseBox()
{
    return Event("close");
}

Step Look(std::function<void(HWND dialog)> check)
{
    // A check runs in its place among the queued steps, so it sees the dialog as the earlier steps
    // left it.
    return check;
}

std::u16string Text(HWND dialog, int id)
{
    WCHAR buffer[512] = {};
    // Text longer than 511 units is cut, and the buffer stays NUL-terminated.
    GetDlgItemTextW(dialog, id, buffer, 512);
    return buffer;
}

bool Checked(HWND dialog, int id)
{
    // The indeterminate state also counts as not checked.
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(Item(dialog, id)) != FALSE;
}

int Selection(HWND dialog, int id)
{
    // Gives -1 (CB_ERR) when no entry is selected.
    return static_cast<int>(SendMessageW(Item(dialog, id), CB_GETCURSEL, 0, 0));
}

std::vector<std::u16string> Entries(HWND dialog, int id)
{
    std::vector<std::u16string> entries;
    HWND list = Item(dialog, id);
    const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR buffer[256] = {};
        SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        entries.emplace_back(buffer);
    }
    return entries;
}

int SliderPosition(HWND dialog, int id)
{
    return static_cast<int>(SendMessageW(Item(dialog, id), TBM_GETPOS, 0, 0));
}

void CustomConfigureTest::SetUp()
{
    char pattern[] = "/tmp/kv_dialog_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const char* old = std::getenv("TMPDIR");
    old_tmpdir_ = old ? std::optional<std::string>(old) : std::nullopt;
    // TMPDIR is set before DeviceTest::SetUp, so the base setup already sees the private folder.
    setenv("TMPDIR", folder_.c_str(), 1);
    kvwin::headless_backend().clear();
    DeviceTest::SetUp();
}

void CustomConfigureTest::TearDown()
{
    DeviceTest::TearDown();
    if (old_tmpdir_) {
        setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool CustomConfigureTest::Run(const std::vector<Step>& steps, HWND parent)
{
    // Steps are queued in the order given, before the dialog is opened.
    for (const Step& step : steps) {
        kvwin::headless_backend().push_input(step);
    }
    return definition_->CustomConfigure(parent);
}

namespace {

KT_Smart_Pointer<KT_Custom_Data> ValueOf(KT_Plotter_Definition& definition, const WCHAR* name)
{
    KT_Smart_Pointer<KT_Custom_Config_Item> item =
        definition.get_plotter_configuration()->get_custom_configuration()->find_config_item(name);
    // A missing item yields an empty pointer, which Has reports as false.
    return item ? item->get_config_value() : KT_Smart_Pointer<KT_Custom_Data>();
}

}  // namespace

LONG CustomConfigureTest::Long(const WCHAR* name)
{
    // -12345 is returned after a recorded failure when the item is missing or holds no long.
    LONG value = -12345;
    KT_Smart_Pointer<KT_Custom_Data> data = ValueOf(*definition_, name);
    EXPECT_TRUE(data && data->get_value(value)) << "no long item";
    return value;
}

bool CustomConfigureTest::Bool(const WCHAR* name)
{
    bool value = false;
    KT_Smart_Pointer<KT_Custom_Data> data = ValueOf(*definition_, name);
    EXPECT_TRUE(data && data->get_value(value)) << "no boolean item";
    return value;
}

bool CustomConfigureTest::Has(const WCHAR* name)
{
    return static_cast<bool>(ValueOf(*definition_, name));
}

std::map<std::u16string, LONG> CustomConfigureTest::AllItems()
{
    std::map<std::u16string, LONG> items;
    KT_Smart_Pointer<KT_Custom_Configurations> custom =
        definition_->get_plotter_configuration()->get_custom_configuration();
    for (int i = 0; i < custom->get_count(); ++i) {
        KT_Smart_Pointer<KT_Custom_Config_Item> item = custom->get_config_item(i);
        KT_Smart_Pointer<KT_Custom_Data> data = item->get_config_value();
        LONG value = -12345;
        EXPECT_TRUE(data && data->get_value(value)) << "no long or boolean value";
        // Values are keyed by item name; a later item with the same name overwrites an earlier
        // one.
        items[item->get_name()] = value;
    }
    return items;
}

void CustomConfigureTest::RemoveCapability(const WCHAR* name)
{
    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = definition_->get_plotter_capabilities();
    KT_Smart_Pointer<KT_Custom_Capabilities> custom = capabilities->get_custom_capabilities();
    // The new set is built from every capability except the named one, then replaces the old set.
    // The count check fails when no capability had that name.
    KT_Custom_Capabilities rest;
    for (int i = 0; i < custom->get_count(); ++i) {
        KT_Smart_Pointer<KT_Custom_Capability> capability = custom->get_capability(i);
        if (std::u16string_view(capability->get_name()) != name) {
            ASSERT_TRUE(rest.add_capability(capability->get_name(), capability->get_default_data_value().get()));
        }
    }
    ASSERT_EQ(rest.get_count(), custom->get_count() - 1) << "no such capability";
    capabilities->set_custom_capabilities(&rest);
}

std::string CustomConfigureTest::ReadFile(const fs::path& path) const
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CustomConfigureTest::WriteFile(const fs::path& path, const std::string& text) const
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<kvwin::MessageBoxRecord> CustomConfigureTest::Boxes() const
{
    return kvwin::headless_backend().message_boxes();
}

}  // namespace dialog_test
