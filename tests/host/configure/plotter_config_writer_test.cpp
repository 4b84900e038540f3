// Writing custom items back into a stored plotter configuration: only the values named
// change, everything else of the text stays byte for byte; the file is replaced atomically.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/plotter_config_writer.h"

namespace {

namespace fs = std::filesystem;
using kavel::CustomItemValue;

// Shared by several cases and the refusal test: a number item expected back as 3 and a boolean
// item whose value 1 is expected back as true.
const std::vector<CustomItemValue> kPaperAndBlack = {
    {"PaperKindMode_mk_color", false, 3},
    {"RASTER_Draw2Black", true, 1},
};

// One table row: the stored text, the items to set and the exact text expected back; name labels a
// failure through SCOPED_TRACE.
struct EditCase {
    const char* name;
    std::string before;
    std::vector<CustomItemValue> items;
    std::string after;
};

TEST(WithCustomItems, ChangesOnlyTheNamedValues)
{
    // Added items appear in the order given, existing ones keep their place, and indentation or
    // one-line layout is copied from what is there. "{}" comes back without a final newline, while
    // "" comes back with one.
    const EditCase cases[] = {
        {"replaces values in place, keeps spacing, order and other fields",
         "{\n  \"copies\": 2,\n  \"custom\": {\n    \"RASTER_Draw2Black\": false,\n    \"PaperKindMode_mk_color\":   "
         "0,\n"
         "    \"Device_ID\": 2\n  }\n}\n",
         kPaperAndBlack,
         "{\n  \"copies\": 2,\n  \"custom\": {\n    \"RASTER_Draw2Black\": true,\n    \"PaperKindMode_mk_color\":   "
         "3,\n"
         "    \"Device_ID\": 2\n  }\n}\n"},
        {"adds missing items after the last one, with its indentation",
         "{\n  \"custom\": {\n    \"Device_ID\": 2\n  }\n}\n", kPaperAndBlack,
         "{\n  \"custom\": {\n    \"Device_ID\": 2,\n    \"PaperKindMode_mk_color\": 3,\n    \"RASTER_Draw2Black\": "
         "true\n  }\n}\n"},
        {"adds to a one-line object on its line",
         R"({ "custom": { "Device_ID": 2 } })",
         {{"FeedOffset_360", false, -70}},
         R"({ "custom": { "Device_ID": 2, "FeedOffset_360": -70 } })"},
        {"fills an empty object",
         R"({"custom": {}})",
         {{"CartrigeOpt", false, 1}},
         R"({"custom": { "CartrigeOpt": 1 }})"},
        {"adds the object to a file without one, one member a line",
         "{\n  \"media_source\": \"P0\",\n  \"copies\": 1\n}\n", kPaperAndBlack,
         "{\n  \"media_source\": \"P0\",\n  \"copies\": 1,\n  \"custom\": {\n    \"PaperKindMode_mk_color\": 3,\n"
         "    \"RASTER_Draw2Black\": true\n  }\n}\n"},
        {"adds the object to a one-line file on its line",
         R"({"copies": 1})",
         {{"Device_ID", false, 0}},
         R"({"copies": 1, "custom": { "Device_ID": 0 }})"},
        {"adds the object to an empty object",
         "{}",
         {{"Device_ID", false, 1}},
         "{\n  \"custom\": {\n    \"Device_ID\": 1\n  }\n}"},
        {"makes a new file from nothing",
         "",
         {{"Device_ID", false, 1}},
         "{\n  \"custom\": {\n    \"Device_ID\": 1\n  }\n}\n"},
        {"is not misled by braces, quotes and escapes inside texts",
         "{\"plot_file\": \"a}\\\"{b,\", \"custom\": {\"RASTER_Draw2Black\": true}}",
         {{"RASTER_Draw2Black", true, 0}},
         "{\"plot_file\": \"a}\\\"{b,\", \"custom\": {\"RASTER_Draw2Black\": false}}"},
        {"finds a name written with escapes",
         "{\"custom\": {\"\\u0044evice_ID\": 3}}",
         {{"Device_ID", false, 0}},
         "{\"custom\": {\"\\u0044evice_ID\": 0}}"},
        {"leaves a text untouched when nothing is set", "{ \"copies\" : 4 }\n", {}, "{ \"copies\" : 4 }\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the whole text proves that nothing but the named values changed.
        const std::string after = kavel::with_custom_items(c.before, c.items);
        EXPECT_EQ(after, c.after);
        // parse throws on invalid JSON and so fails the test; this checks that the edited text
        // still reads as JSON.
        const auto document = nlohmann::json::parse(after);
        for (const CustomItemValue& item : c.items) {
            // at throws when "custom" or the name is missing. In the escaped-name case the entry
            // is still found under its plain name, so no second key was added.
            const auto& value = document.at("custom").at(item.name);
            if (item.is_boolean) {
                // A boolean item reads back as value != 0, so 1 gives true and 0 gives false.
                EXPECT_EQ(value.get<bool>(), item.value != 0);
            } else {
                EXPECT_EQ(value.get<long>(), item.value);
            }
        }
    }
}

TEST(WithCustomItems, RefusesWhatIsNotAConfiguration)
{
    // A top-level array, a "custom" that is no object, an unterminated object and text that is no
    // JSON must each throw PlotterConfigError instead of returning text.
    for (const char* text : {"[1, 2]", "{\"custom\": 5}", "{\"custom\": {", "not json"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(kavel::with_custom_items(text, kPaperAndBlack), kavel::PlotterConfigError);
    }
}

// Gives each test an empty folder of its own, named by process id and test name so that tests and
// parallel runs do not share files.
class ReplaceConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path()
            / ("kv_writer_" + std::to_string(getpid()) + "_"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left under the same name by an earlier run before the test starts.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Gives the owner full rights on the folder again before removing it; the error_code
        // overloads keep teardown from throwing.
        fs::permissions(folder_, fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }

    static std::string read(const fs::path& path)
    {
        // Binary mode, so the bytes are compared exactly as written.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static mode_t mode_of(const fs::path& path)
    {
        struct stat status {};
        stat(path.c_str(), &status);
        // Keeps only the permission bits, dropping the file type, so the result can be compared
        // with values such as 0640.
        return status.st_mode & 07777;
    }
    // Only the named files are in the folder: no new file was left behind.
    void expect_only(std::vector<std::string> names) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            found.push_back(entry.path().filename().string());
        }
        // Both sides are sorted because directory_iterator gives no order; a leftover temporary
        // file would show up as an extra name.
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }

    fs::path folder_;
};

TEST_F(ReplaceConfigFile, ReplacesTheTextAndKeepsThePermissions)
{
    const fs::path file = folder_ / "plotter.json";
    write(file, "{}");
    // The mode is set apart from the default, so the test shows it survives the replacement.
    chmod(file.c_str(), 0640);
    kavel::replace_config_file(file.string(), "{\"copies\": 2}\n");
    EXPECT_EQ(read(file), "{\"copies\": 2}\n");
    EXPECT_EQ(mode_of(file), 0640u);
    expect_only({"plotter.json"});
}

TEST_F(ReplaceConfigFile, CreatesAFileThatDidNotExist)
{
    const fs::path file = folder_ / "new.json";
    // Fixes the umask at 022 for the call, so the expected 0644 does not depend on the runner's
    // umask; the old mask is restored right after.
    const mode_t mask = umask(022);
    kavel::replace_config_file(file.string(), "{}\n");
    umask(mask);
    EXPECT_EQ(read(file), "{}\n");
    EXPECT_EQ(mode_of(file), 0644u);
}

TEST_F(ReplaceConfigFile, WritesThroughASymbolicLinkToItsFile)
{
    const fs::path real = folder_ / "real.json";
    const fs::path link = folder_ / "link.json";
    write(real, "{}");
    fs::create_symlink(real, link);
    kavel::replace_config_file(link.string(), "{\"copies\": 3}");
    // The link must still be a link, with the text landing in the file it points to and no third
    // file left.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(real), "{\"copies\": 3}");
    expect_only({"link.json", "real.json"});
}

TEST_F(ReplaceConfigFile, RefusesAndLeavesTheEarlierFileWhenItCannotBeWritten)
{
    struct Refusal {
        const char* name;
        fs::path path;
        const char* why;
    };
    const fs::path read_only = folder_ / "read_only.json";
    write(read_only, "{\"copies\": 1}");
    // A file whose mode forbids writing, one of the three paths the loop below expects to be
    // refused.
    chmod(read_only.c_str(), 0444);
    fs::create_directories(folder_ / "folder.json");
    const Refusal refusals[] = {
        {"a read-only file", read_only, "is read-only"},
        {"a folder", folder_ / "folder.json", "is a folder"},
        {"a file in a folder that does not exist", folder_ / "missing" / "plotter.json", "cannot be made"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        try {
            kavel::replace_config_file(r.path.string(), "{\"copies\": 9}");
            // Reached only when no exception came; the failure is recorded and the loop goes on.
            ADD_FAILURE() << "no error";
        } catch (const kavel::PlotterConfigError& error) {
            // The message must carry both the full path and the reason phrase from the table.
            EXPECT_NE(std::string(error.what()).find(r.path.string()), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(r.why), std::string::npos) << error.what();
        }
    }
    // After all three refusals the read-only file keeps its text and no temporary file remains.
    EXPECT_EQ(read(read_only), "{\"copies\": 1}");
    expect_only({"folder.json", "read_only.json"});
}

}  // namespace
