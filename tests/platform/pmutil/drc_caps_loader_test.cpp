// PM_DRC_Caps_Loader over the driver's DRC file: what each policy fills, that everything of
// the file arrives, where the file is looked for, and what a missing or broken file does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kcreg/kcreg.h"
#include "plotcfg/plotcfg.h"
#include "pm/pm.h"
#include "pmutil/drc_caps_loader.h"
#include "win32/text.h"

namespace {

// Base name for the driver and DRC files built by Driver_Folder, and the name the committed DRC
// file is laid out for.
constexpr const char* k_driver_name = "zanto_mr36x58x_en15_32_12";

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string wide(const std::string& utf8)
{
    return kvwin::from_utf8(utf8);
}

// Maps a null pointer to "<null>", so a missing string shows up as a readable mismatch in
// EXPECT_EQ instead of building a u16string from null.
std::u16string text(const WCHAR* value)
{
    return value ? std::u16string(value) : std::u16string(u"<null>");
}

// Sets KAVEL_LANGUAGE for one test and puts the old value back.
class Language_Setting {
public:
    // Remembers whether the variable was set at all; an empty optional means "unset", which is
    // kept apart from a set but empty value.
    explicit Language_Setting(const char* value)
    {
        if (const char* old = std::getenv("KAVEL_LANGUAGE"))
            m_old = old;
        ::setenv("KAVEL_LANGUAGE", value, 1);
    }
    ~Language_Setting()
    {
        // Puts back the earlier value, or removes the variable if it was unset before, so no
        // language leaks into later tests.
        if (m_old)
            ::setenv("KAVEL_LANGUAGE", m_old->c_str(), 1);
        else
            ::unsetenv("KAVEL_LANGUAGE");
    }
    Language_Setting(const Language_Setting&) = delete;
    Language_Setting& operator=(const Language_Setting&) = delete;

private:
    std::optional<std::string> m_old;
};

// A driver folder of its own: the driver's path (the module itself need not exist) and its
// language folder en-US, where the DRC file goes.
class Driver_Folder {
public:
    // The en-US subfolder is created because, as the DrcPath cases show, the DRC path is looked up
    // in a language-named folder beside the driver.
    Driver_Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pmutil_test_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        std::filesystem::create_directory(m_path + "/en-US");
    }
    ~Driver_Folder()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(m_path, ignored);
    }
    Driver_Folder(const Driver_Folder&) = delete;
    Driver_Folder& operator=(const Driver_Folder&) = delete;

    // The .kdx file is never written; only its folder and name are used to find the DRC file.
    std::string driver_path() const { return m_path + "/" + k_driver_name + ".kdx"; }
    std::string drc_path() const { return m_path + "/en-US/" + k_driver_name + ".DRC"; }
    // Used only to show that a DRC file lying next to the driver, outside the language folder, is
    // not found.
    std::string beside_driver_path() const { return m_path + "/" + k_driver_name + ".DRC"; }

    static void write(const std::string& file, const std::string& bytes)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        // The stream state is checked after the write, so both open and write failures throw.
        out << bytes;
        if (!out)
            throw std::runtime_error("cannot write " + file);
    }

private:
    std::string m_path;
};

// A standard definition whose meta capabilities name `driver_path`.
KT_Smart_Pointer<KT_Plotter_Definition> definition_for(const std::string& driver_path)
{
    KT_Smart_Pointer<KT_Plotter_Definition> definition(new KT_Std_Plotter_Definition());
    auto* meta = new KT_Meta_Capabilities();
    // The driver path is converted to UTF-16 before it is handed to the meta capabilities.
    meta->set_driver_path(wide(driver_path).c_str());
    definition->set_meta_capabilities(meta);
    return definition;
}

class DrcCapsLoader : public testing::Test {
protected:
    void SetUp() override
    {
        // Zero turns off injected allocation failure, the same reset that
        // AllocatorFailureAtEveryStep uses after each attempt.
        KT_Host_Allocator::fail_allocation(0);
        // The loader reads its copy from the driver folder, while m_drc loads the committed file
        // itself as the reference that every check compares against.
        Driver_Folder::write(m_folder.drc_path(), read_file(PMUTIL_TEST_DRC_PATH));
        m_drc.load(wide(PMUTIL_TEST_DRC_PATH).c_str(), PM_FILE_TYPE_DRC, u"\\");
    }
    // Resets again so a test that failed midway cannot leave injected failures on for the next
    // test.
    void TearDown() override { KT_Host_Allocator::fail_allocation(0); }

    // The names below a node of the committed DRC file, in file order.
    std::vector<std::u16string> drc_members(const std::u16string& path) const
    {
        std::vector<std::u16string> names;
        // The caller owns the iterator and deletes it below. A path that does not exist throws,
        // which ends the test.
        PM_Iterator* it = m_drc.newIterator(path.c_str(), 1);
        if (!it)
            throw std::runtime_error("no node");
        while (const PM_Node* node = it->nextNode())
            names.push_back(node->getName());
        delete it;
        return names;
    }
    std::u16string drc_text(const std::u16string& path) const
    {
        // getPropertySize answers bytes, so halving gives WCHARs, and one more zero-filled WCHAR
        // ends the text. For example, 8 bytes give a 5-WCHAR buffer, passed on as 10 bytes.
        std::vector<WCHAR> buffer(static_cast<std::size_t>(m_drc.getPropertySize(path.c_str(), -1)) / 2 + 1, 0);
        m_drc.GetProperty(path.c_str(), buffer.data(), static_cast<LONG>(buffer.size() * 2), -1);
        return buffer.data();
    }
    LONG drc_integer(const std::u16string& path) const
    {
        LONG value = 0;
        // Stays 0 when the read writes nothing.
        m_drc.GetProperty(path.c_str(), &value, sizeof value, -1);
        return value;
    }
    // Checks that a loaded custom value has the type and the value of the DRC property `path`.
    void expect_drc_value(const KT_Smart_Pointer<KT_Custom_Data>& value, const std::u16string& path) const
    {
        ASSERT_NE(value.get(), nullptr);
        const int type = m_drc.getPropertyType(path.c_str(), -1);
        // A text property must load as Text_Data with equal text. Any other type is expected as
        // Boolean_Data for booleans and Long_Data otherwise, and its value must match the file's
        // integer.
        if (type == PM_VALUE_TEXT) {
            EXPECT_EQ(value->get_data_type(), KT_Custom_Data::Text_Data);
            const WCHAR* t = nullptr;
            ASSERT_TRUE(value->get_value(t));
            EXPECT_EQ(text(t), drc_text(path));
            return;
        }
        EXPECT_EQ(value->get_data_type(),
                  type == PM_VALUE_BOOLEAN ? KT_Custom_Data::Boolean_Data : KT_Custom_Data::Long_Data);
        // The -99 start value differs from the usual 0 and 1 values, so a get_value that leaves it
        // untouched does not pass by chance.
        LONG l = -99;
        ASSERT_TRUE(value->get_value(l));
        EXPECT_EQ(l, drc_integer(path));
    }
    // Checks that a list of `count` custom values holds those of the DRC node `node`, each of its
    // file type; `value_of(name)` answers the loaded value named `name`, null when there is none.
    template <class Value_Of>
    void expect_drc_values(int count, const std::u16string& node, Value_Of value_of) const
    {
        // `count` is the loaded list's size, so a loader that adds or drops items fails the size
        // check even when each named value matches. SCOPED_TRACE names the member in any failure.
        const std::vector<std::u16string> names = drc_members(node);
        EXPECT_EQ(count, static_cast<int>(names.size()));
        for (const std::u16string& name : names) {
            SCOPED_TRACE(kvwin::to_utf8(name));
            expect_drc_value(value_of(name.c_str()), node + u"\\" + name);
        }
    }
    double drc_number(const std::u16string& path, int index) const
    {
        // Numbers in the file may be stored as integers or reals, so the element's type decides
        // how it is read; both are returned as double.
        if (m_drc.getPropertyType(path.c_str(), index) == PM_VALUE_INTEGER) {
            LONG value = 0;
            m_drc.GetProperty(path.c_str(), &value, sizeof value, index);
            return value;
        }
        double value = 0;
        m_drc.GetProperty(path.c_str(), &value, sizeof value, index);
        return value;
    }

    // Members are built in this order and destroyed in reverse: the language is set before
    // anything loads and restored only after m_drc and the folder are gone.
    Language_Setting m_language{"en-US"};
    Driver_Folder m_folder;
    PM_Object m_drc;
};

TEST(DrcPath, TheLanguageFolderBesideTheDriver)
{
    // Each case gives a language, a driver path and the DRC path expected, or null when
    // get_drc_path must fail.
    struct Case {
        const char* language;
        const WCHAR* driver;
        const WCHAR* drc;  // null: no path
    };
    // Traced: fr-FR with C:\a.b\driver gives C:\a.b\fr-FR\driver.DRC. The dot in "a.b" does not
    // count as an extension, and a name without an extension still gets .DRC. An empty language
    // drops the language folder, and an empty or null driver fails.
    const Case cases[] = {
        {"en-US", u"C:\\Kavel\\drv\\zanto_mr36x58x_en15_32_12.kdx",
         u"C:\\Kavel\\drv\\en-US\\zanto_mr36x58x_en15_32_12.DRC"},
        {"en-US", u"/opt/kavel/lib/kdx/z.kdx", u"/opt/kavel/lib/kdx/en-US\\z.DRC"},
        {"fr-FR", u"C:\\a.b\\driver", u"C:\\a.b\\fr-FR\\driver.DRC"},
        {"en-US", u"z.kdx", u"en-US\\z.DRC"},
        {"", u"C:\\drv\\z.kdx", u"C:\\drv\\z.DRC"},
        {"en-US", u"", nullptr},
        {"en-US", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kvwin::to_utf8(text(c.driver)) + " in " + c.language);
        Language_Setting language(c.language);
        // Starting from "old" shows that a failed lookup clears the string to empty text.
        KT_String drc(u"old");
        EXPECT_EQ(PM_DRC_Caps_Loader::get_drc_path(c.driver, drc), c.drc != nullptr);
        EXPECT_EQ(text(drc.get_text()), c.drc ? c.drc : u"");
    }
}

TEST_F(DrcCapsLoader, LoadAllBringsEverythingOfTheFile)
{
    // The checks run in an inner block so every smart pointer is released before the allocation
    // count is compared at the end.
    const long baseline = KT_Host_Allocator::live_allocations();
    {
        KT_Smart_Pointer<KT_Plotter_Definition> definition = definition_for(m_folder.driver_path());
        KT_Smart_Pointer<KT_Error_Handler> handler(new KT_Error_Handler());
        PM_DRC_Caps_Loader loader(handler);
        // An error handler is passed so any record a successful load writes would show up as a
        // nonzero count.
        ASSERT_TRUE(loader.Load(definition, KT_Caps_Loader::Load_All));
        EXPECT_EQ(handler->get_record_count(), 0);

        KT_Smart_Pointer<KT_Plotter_Capabilities> caps = definition->get_plotter_capabilities();
        ASSERT_NE(caps.get(), nullptr);

        // Media: every source, description and size, with their values.
        KT_Smart_Pointer<KT_Media_Capabilities> media = caps->get_media_capabilities();
        ASSERT_NE(media.get(), nullptr);
        const std::vector<std::u16string> sources = drc_members(u"\\media\\sources");
        // The source names are also checked as an exact list, so a file that lost a source fails
        // here and not only through the loop.
        EXPECT_EQ(sources, (std::vector<std::u16string>{u"P0", u"P1", u"P2", u"P3"}));
        for (const std::u16string& name : sources) {
            KT_Smart_Pointer<KT_Media_Source> source = media->find_media_source(name.c_str());
            ASSERT_NE(source.get(), nullptr);
            EXPECT_EQ(text(source->get_display_name()), drc_text(u"\\media\\sources\\" + name));
        }
        for (const std::u16string& name : drc_members(u"\\media\\descriptions")) {
            SCOPED_TRACE(kvwin::to_utf8(name));
            const std::u16string path = u"\\media\\descriptions\\" + name;
            KT_Smart_Pointer<KT_Media_Description> d = media->find_media_description(name.c_str());
            ASSERT_NE(d.get(), nullptr);
            EXPECT_EQ(d->get_units(), drc_integer(path + u"\\units"));
            EXPECT_FLOAT_EQ(d->get_size().width, static_cast<float>(drc_number(path + u"\\size", 0)));
            EXPECT_FLOAT_EQ(d->get_size().height, static_cast<float>(drc_number(path + u"\\size", 1)));
            const KT_Media_Bounds b = d->get_printable_bounds();
            // Only the upper bounds are compared, at elements 1 and 3 of printable_bounds.
            EXPECT_FLOAT_EQ(b.x_max, static_cast<float>(drc_number(path + u"\\printable_bounds", 1)));
            EXPECT_FLOAT_EQ(b.y_max, static_cast<float>(drc_number(path + u"\\printable_bounds", 3)));
        }
        const std::vector<std::u16string> sizes = drc_members(u"\\media\\sizes");
        // The loaded size list must hold exactly the file's 67 members, and each size must point
        // to a description that exists.
        EXPECT_EQ(sizes.size(), 67u) << "63 identifiers and one user size per source";
        EXPECT_EQ(media->get_media_size_list().get_count(), sizes.size());
        for (const std::u16string& name : sizes) {
            SCOPED_TRACE(kvwin::to_utf8(name));
            KT_Smart_Pointer<KT_Media_Size> size = media->find_media_size(name.c_str());
            ASSERT_NE(size.get(), nullptr);
            EXPECT_EQ(text(size->get_media_source_name()), drc_text(u"\\media\\sizes\\" + name + u"\\source"));
            EXPECT_EQ(text(size->get_media_description_name()),
                      drc_text(u"\\media\\sizes\\" + name + u"\\description"));
            EXPECT_NE(find_named_object(media->get_media_description_list(), size->get_media_description_name()),
                      nullptr);
        }

        // Resolution-and-colour entries in file order.
        KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm = caps->get_res_color_mem_capabilities();
        ASSERT_NE(rcm.get(), nullptr);
        const std::vector<std::u16string> entries = drc_members(u"\\res_color_mem\\entries");
        // Entries are reached by index, so the loaded order must match the file order.
        ASSERT_EQ(rcm->get_res_color_mem_count(), static_cast<int>(entries.size()));
        EXPECT_EQ(entries.size(), 5u);
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
            SCOPED_TRACE(kvwin::to_utf8(entries[static_cast<std::size_t>(i)]));
            const std::u16string path = u"\\res_color_mem\\entries\\" + entries[static_cast<std::size_t>(i)];
            KT_Smart_Pointer<KT_ResColorMem> entry = rcm->get_res_color_mem(i);
            EXPECT_EQ(text(entry->get_name()), entries[static_cast<std::size_t>(i)]);
            EXPECT_EQ(text(entry->get_description()), drc_text(path + u"\\description"));
            EXPECT_EQ(entry->get_color_system_kind(), drc_integer(path + u"\\color_system"));
            EXPECT_EQ(entry->get_color_depth(), drc_integer(path + u"\\color_depth"));
            EXPECT_EQ(entry->get_color_mode(), drc_integer(path + u"\\color_mode"));
            const std::vector<std::u16string> resolutions = drc_members(path + u"\\resolutions");
            ASSERT_EQ(entry->get_resolution_count(), static_cast<int>(resolutions.size()));
            for (int r = 0; r < static_cast<int>(resolutions.size()); ++r) {
                const KT_Resolution_XY xy = entry->get_resolution(r)->get_resolution_xy();
                const std::u16string rpath = path + u"\\resolutions\\" + resolutions[static_cast<std::size_t>(r)];
                EXPECT_FLOAT_EQ(xy.x, static_cast<float>(drc_number(rpath, 0)));
                EXPECT_FLOAT_EQ(xy.y, static_cast<float>(drc_number(rpath, 1)));
            }
        }

        // Custom capabilities and the default configuration items, each of its file type.
        KT_Smart_Pointer<KT_Custom_Capabilities> custom = caps->get_custom_capabilities();
        ASSERT_NE(custom.get(), nullptr);
        // A missing name yields a null pointer, which expect_drc_value's ASSERT_NE reports as a
        // failure.
        expect_drc_values(custom->get_count(), u"\\custom_capabilities", [&](const WCHAR* name) {
            KT_Smart_Pointer<KT_Custom_Capability> capability = custom->find_capability(name);
            return capability ? capability->get_default_data_value() : KT_Smart_Pointer<KT_Custom_Data>();
        });

        KT_Smart_Pointer<KT_Plotter_Configuration> cfg = definition->get_plotter_configuration();
        ASSERT_NE(cfg.get(), nullptr);
        KT_Smart_Pointer<KT_Custom_Configurations> items = cfg->get_custom_configuration();
        ASSERT_NE(items.get(), nullptr);
        expect_drc_values(items->get_count(), u"\\custom_configuration", [&](const WCHAR* name) {
            KT_Smart_Pointer<KT_Custom_Config_Item> item = items->find_config_item(name);
            return item ? item->get_config_value() : KT_Smart_Pointer<KT_Custom_Data>();
        });

        // The configuration's defaults.
        KT_Smart_Pointer<KT_Media_Configuration> chosen = cfg->get_media_configuration();
        ASSERT_NE(chosen.get(), nullptr);
        EXPECT_EQ(text(chosen->get_media_size_name()), drc_text(u"\\media\\default_size"));
        EXPECT_EQ(text(chosen->get_media_source_name()), drc_text(u"\\media\\default_source"));
        EXPECT_EQ(chosen->get_number_of_copies(), 1);
        // The default printable bounds must equal those of the A4_Roll_Paper_Portrait description.
        EXPECT_FLOAT_EQ(chosen->get_printable_bounds().x_max,
                        media->find_media_description(u"A4_Roll_Paper_Portrait")->get_printable_bounds().x_max);
        KT_Smart_Pointer<KT_ResColorMem_Configuration> rcm_chosen = cfg->get_res_color_mem_configuration();
        ASSERT_NE(rcm_chosen.get(), nullptr);
        // The default entry is held as an index, found by looking up the file's default_entry
        // name.
        EXPECT_EQ(rcm_chosen->get_res_color_mem_index(),
                  rcm->find_res_color_mem(drc_text(u"\\res_color_mem\\default_entry").c_str()));
        ASSERT_NE(rcm_chosen->get_rescolormem_settings().get(), nullptr);
        // The expected depth of 256 and X resolution of 360 are the values this test requires of
        // the default entry's settings.
        EXPECT_EQ(rcm_chosen->get_rescolormem_settings()->get_color_depth(), 256);
        EXPECT_FLOAT_EQ(rcm_chosen->get_rescolormem_settings()->get_resolution_xy().x, 360.0f);

        const KT_Plotter_Validator validator;
        // The configuration that was filled in must pass the validator against the capabilities
        // that were loaded with it.
        EXPECT_TRUE(validator.is_valid(cfg.get(), caps.get()));
    }
    // All allocations made by the load were released with the definition and the loader.
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), baseline);
}

TEST_F(DrcCapsLoader, EachPolicyFillsWhatItNames)
{
    // For each policy: the return value expected, and which parts of the capabilities and which
    // configuration must exist after the load.
    struct Case {
        const char* what;
        KT_Caps_Loader::Load_Policy policy;
        bool answer;
        bool media;
        bool res_color_mem_and_custom;
        bool configuration;
    };
    const Case cases[] = {
        {"all", KT_Caps_Loader::Load_All, true, true, true, true},
        {"capabilities", KT_Caps_Loader::Load_Capabilities, true, true, true, false},
        {"media", KT_Caps_Loader::Load_Media, true, true, false, false},
        {"none", KT_Caps_Loader::Load_None, false, false, false, false},
        {"no policy", static_cast<KT_Caps_Loader::Load_Policy>(9), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KT_Smart_Pointer<KT_Plotter_Definition> definition = definition_for(m_folder.driver_path());
        // A driver's definition comes with capabilities that have an IO part; it stays.
        auto* caps = new KT_Std_Plotter_Capabilities();
        KT_Plotter_IO_Capabilities io;
        io.set_io_setting(5, 4);
        caps->set_io_capabilities(&io);
        definition->set_plotter_capabilities(caps);

        PM_DRC_Caps_Loader loader;
        EXPECT_EQ(loader.Load(definition, c.policy), c.answer);
        KT_Smart_Pointer<KT_Plotter_Capabilities> after = definition->get_plotter_capabilities();
        EXPECT_EQ(after.get(), caps) << "the definition keeps its capabilities object";
        EXPECT_EQ(after->get_io_capabilities()->get_io_setting(5), 4);
        EXPECT_EQ(after->get_media_capabilities() != nullptr, c.media);
        EXPECT_EQ(after->get_res_color_mem_capabilities() != nullptr, c.res_color_mem_and_custom);
        EXPECT_EQ(after->get_custom_capabilities() != nullptr, c.res_color_mem_and_custom);
        EXPECT_EQ(definition->get_plotter_configuration() != nullptr, c.configuration);
    }
}

TEST_F(DrcCapsLoader, NullDefinitionAnswersFalse)
{
    PM_DRC_Caps_Loader loader;
    // An empty smart pointer answers false instead of throwing.
    EXPECT_FALSE(loader.Load(KT_Smart_Pointer<KT_Plotter_Definition>(), KT_Caps_Loader::Load_All));
}

TEST_F(DrcCapsLoader, ASecondLoadReplacesTheParts)
{
    KT_Smart_Pointer<KT_Plotter_Definition> definition = definition_for(m_folder.driver_path());
    PM_DRC_Caps_Loader loader;
    ASSERT_TRUE(loader.Load(definition, KT_Caps_Loader::Load_All));
    KT_Smart_Pointer<KT_Plotter_Configuration> cfg = definition->get_plotter_configuration();
    // Device_ID is changed to 0 so the second load must bring the file's value of 2 back.
    const KT_Std_Long_Custom_Data narrow(0);
    cfg->get_custom_configuration()->find_config_item(u"Device_ID")->set_config_value(&narrow);
    ASSERT_TRUE(loader.Load(definition, KT_Caps_Loader::Load_All));
    LONG device = -1;
    definition->get_plotter_configuration()
        ->get_custom_configuration()
        ->find_config_item(u"Device_ID")
        ->get_config_value()
        ->get_value(device);
    EXPECT_EQ(device, 2) << "the defaults come back";
    // The size count is still 67, so the second load replaced the list instead of adding to it.
    EXPECT_EQ(definition->get_plotter_capabilities()->get_media_capabilities()->get_media_size_list().get_count(), 67u);
}

TEST_F(DrcCapsLoader, ADrcOnlyBesideTheDriverIsNotFound)
{
    // With the DRC file only next to the driver, the load throws pm's own file-open exception
    // pointer and leaves the definition empty.
    std::filesystem::rename(m_folder.drc_path(), m_folder.beside_driver_path());
    KT_Smart_Pointer<KT_Plotter_Definition> definition = definition_for(m_folder.driver_path());
    PM_DRC_Caps_Loader loader;
    try {
        loader.Load(definition, KT_Caps_Loader::Load_All);
        ADD_FAILURE() << "no exception";
    } catch (KT_Exception* error) {
        EXPECT_EQ(error->get_message_id(), PM_MSG_FILE_OPEN) << "pm's own exception passes through";
        // A pm exception arrives as a pointer, and the catcher must delete it.
        delete error;
    }
    EXPECT_EQ(definition->get_plotter_capabilities(), nullptr) << "nothing was touched";
    EXPECT_EQ(definition->get_plotter_configuration(), nullptr);
}

TEST_F(DrcCapsLoader, NoDriverPathIsError103)
{
    struct Case {
        const char* what;
        bool meta;
        const WCHAR* path;
    };
    // A definition without meta capabilities and one with an empty driver path both throw KT_Error
    // 103, whose detail is "driverPathName".
    for (const Case& c : {Case{"no meta capabilities", false, nullptr}, Case{"empty driver path", true, u""}}) {
        SCOPED_TRACE(c.what);
        KT_Smart_Pointer<KT_Plotter_Definition> definition(new KT_Std_Plotter_Definition());
        if (c.meta) {
            auto* meta = new KT_Meta_Capabilities();
            meta->set_driver_path(c.path);
            definition->set_meta_capabilities(meta);
        }
        PM_DRC_Caps_Loader loader;
        try {
            loader.Load(definition, KT_Caps_Loader::Load_All);
            ADD_FAILURE() << "no exception";
        } catch (const KT_Error& e) {
            EXPECT_EQ(e.get_message_id(), 103);
            EXPECT_EQ(text(e.get_detail()), u"driverPathName");
        }
    }
}

TEST_F(DrcCapsLoader, ADrcThatLacksAnEntryIsError103NamingIt)
{
    struct Case {
        const char* what;
        const char* find;
        const char* replace;
        const WCHAR* detail;
    };
    const Case cases[] = {
        {"size without its description", R"x("description": "A4_Roll_Paper_Portrait")x",
         R"x("description": "Nowhere")x", u"\\media\\sizes\\A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)\\description"},
        {"default size not offered", R"x("default_size": "A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)")x",
         R"x("default_size": "B0")x", u"\\media\\default_size"},
        {"units as text", R"x("units": 1)x", R"x("units": "mm")x",
         u"\\media\\descriptions\\A4_Roll_Paper_Portrait\\units"},
        {"default entry not offered", R"x("default_entry": "Palette_Color")x", R"x("default_entry": "Sepia")x",
         u"\\res_color_mem\\default_entry"},
        {"custom item of real type", R"x("RASTER_RGB_Back_Color": 16777215)x", R"x("RASTER_RGB_Back_Color": 1.5)x",
         u"\\custom_configuration\\RASTER_RGB_Back_Color"},
    };
    const std::string original = read_file(PMUTIL_TEST_DRC_PATH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string broken = original;
        // find replaces only the first occurrence of the snippet.
        const std::size_t at = broken.find(c.find);
        // Fails the case if the committed file no longer holds the snippet, so the case cannot
        // pass without breaking anything.
        ASSERT_NE(at, std::string::npos);
        broken.replace(at, std::string(c.find).size(), c.replace);
        Driver_Folder::write(m_folder.drc_path(), broken);

        KT_Smart_Pointer<KT_Plotter_Definition> definition = definition_for(m_folder.driver_path());
        // The baseline is taken after the definition is built, so only the loader's own
        // allocations are counted.
        const long baseline = KT_Host_Allocator::live_allocations();
        PM_DRC_Caps_Loader loader;
        try {
            loader.Load(definition, KT_Caps_Loader::Load_All);
            ADD_FAILURE() << "no exception";
        } catch (const KT_Error& e) {
            EXPECT_EQ(e.get_message_id(), 103);
            EXPECT_EQ(text(e.get_detail()), c.detail);
            EXPECT_EQ(text(e.get_location()), u"PM_DRC_Caps_Loader::Load");
        }
        // A failed load leaves the definition without capabilities and frees all it allocated.
        EXPECT_EQ(definition->get_plotter_capabilities(), nullptr) << "nothing was touched";
        EXPECT_EQ(KT_Host_Allocator::live_allocations(), baseline) << "nothing leaked";
    }
}

// The host allocator failing at each allocation of a load: a clean error every time, nothing
// leaked, and a full load once no allocation fails.
TEST_F(DrcCapsLoader, AllocatorFailureAtEveryStep)
{
    const long baseline = KT_Host_Allocator::live_allocations();
    bool loaded = false;
    int failures = 0;
    // Makes allocation n fail for n = 1, 2, ... until a load succeeds. The cap of 20000 bounds the
    // loop if a load never succeeds.
    for (unsigned long n = 1; !loaded && n < 20000; ++n) {
        {
            KT_Smart_Pointer<KT_Plotter_Definition> definition = definition_for(m_folder.driver_path());
            PM_DRC_Caps_Loader loader;
            KT_Host_Allocator::fail_allocation(n);
            try {
                loaded = loader.Load(definition, KT_Caps_Loader::Load_All);
                // A nonzero pending fault means the load finished before reaching allocation n. A
                // load that returns while the fault has already fired answered without noticing
                // the failure.
                const bool fired = KT_Host_Allocator::pending_fault() == 0;
                EXPECT_FALSE(fired) << "a load that met a failed allocation " << n << " answered as if whole";
            } catch (const KT_Error& e) {
                ++failures;
                // A failed allocation must surface as KT_Error 100; a pm exception pointer counts
                // as a failure of the test.
                EXPECT_EQ(e.get_message_id(), 100) << "at allocation " << n;
            } catch (KT_Exception* e) {
                ++failures;
                ADD_FAILURE() << "pm exception " << e->get_message_id() << " at allocation " << n;
                delete e;
            } catch (const std::bad_alloc&) {
                ++failures;  // pm could not even make its exception
            }
            // Injection is switched off before the block closes, so destroying the definition and
            // the loader cannot hit the fault.
            KT_Host_Allocator::fail_allocation(0);
        }
        // Checked after every step, so the first leaking allocation is named and the test stops
        // there.
        ASSERT_EQ(KT_Host_Allocator::live_allocations(), baseline) << "leak after failing allocation " << n;
    }
    EXPECT_TRUE(loaded);
    // More than 100 failed attempts show that this many allocation points of the load were each
    // exercised.
    EXPECT_GT(failures, 100);
}

}  // namespace
