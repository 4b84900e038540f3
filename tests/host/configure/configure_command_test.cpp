// kavel configure, run as a program on the built runtime tree: a scripted run whose changes a
// following kavel plot prints with (the print-command module's record dump and the printer
// data), the interactive screen through a pseudo-terminal, and bad input, after which the
// earlier configuration file is intact.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../plot/plot_test_support.h"
#include "pty_program.h"

namespace {

using namespace kvtest;
using namespace kvtest::keys;
using json = nlohmann::json;

const fs::path kKavel = KV_TEST_KAVEL;
const fs::path kExamples = KV_TEST_EXAMPLES;

// The whole A4 page in red.
constexpr const char* kRedPage = R"({"name": "red.dwg", "elements": [
  {"type": "clear"},
  {"type": "polygon", "points": [[0, 0], [210, 0], [210, 297], [0, 297]], "color": "#FF0000"}
]})";

// The issue's changes: a paper, the quality, a colour substitution (red printed as blue) and
// a Paper Config value (colour density -20 %), then OK in both dialogs.
constexpr const char* kChangeScript = R"(# Custom Properties
select 1002 #2
select 1011 #1
click 1001
click 1021
select 1004 "Red"
select 1008 "Blue"
# Paper Config
click 1032
drag 1034 -20
click 1
# OK of Custom Properties
click 1
)";

constexpr const char* kNoDialog = "does not export KT_RASTER_Plotter_Definition::CustomConfigure(HWND)";

// Whether the built driver has its Custom Properties dialog (CustomConfigure exported).
bool driver_has_dialog()
{
    static const bool has = [] {
        Scratch scratch;
        write_file(scratch.path() / "script.txt", "close\n");
        const RunResult result = run(kKavel, {"configure", "--script", (scratch.path() / "script.txt").string()},
                                     scratch.path(), {"TMPDIR=" + scratch.path().string() + "/"});
        return result.err.find(kNoDialog) == std::string::npos;
    }();
    return has;
}

class ConfigureCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp());
        original_ = read_file(kExamples / "a4_roll_palette_360.json");
        write_file(config(), original_);
        if (!driver_has_dialog() && needs_dialog()) {
            GTEST_SKIP() << "the driver exports no CustomConfigure: kavel configure has no dialog to run";
        }
    }
    virtual bool needs_dialog() const { return true; }

    fs::path temp() const { return scratch_.path() / "tmp"; }
    fs::path config() const { return scratch_.path() / "plotter.json"; }
    // The user's temporary folder of every run is the test's own: the driver keeps its
    // advanced-definitions working file there. Variables in `more` come after it, so a TMPDIR
    // there takes its place.
    std::vector<std::string> environment(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> all = {"TMPDIR=" + temp().string() + "/"};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    RunResult configure_with_script(const std::string& script, std::vector<std::string> args = {},
                                    const std::vector<std::string>& more_environment = {})
    {
        write_file(scratch_.path() / "script.txt", script);
        std::vector<std::string> all = {"configure", "--config", config().string(), "--script",
                                        (scratch_.path() / "script.txt").string()};
        all.insert(all.end(), args.begin(), args.end());
        return run(kKavel, all, scratch_.path(), environment(more_environment));
    }

    // Plots the red page with the configuration; answers the InitJob and InitPage records.
    json plot(const std::string& name, Page& page)
    {
        write_file(scratch_.path() / "red.json", kRedPage);
        const fs::path dump = scratch_.path() / (name + ".jsonl");
        const RunResult result = run(kKavel,
                                     {"plot", (scratch_.path() / "red.json").string(), "--config", config().string(),
                                      "-o", (scratch_.path() / (name + ".prn")).string()},
                                     scratch_.path(), environment({"ZANTO_PNK204_DUMP=" + dump.string()}));
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(decode_page(read_file(scratch_.path() / (name + ".prn")), 0, page));
        json records = json::object();
        std::istringstream lines(read_file(dump));
        for (std::string line; std::getline(lines, line);) {
            const json record = json::parse(line);
            records[record.at("call").get<std::string>()] = record;
        }
        return records;
    }

    // The colour in the middle of the page.
    static std::vector<int> middle(const Page& page)
    {
        const std::uint8_t* p = page.at(page.width / 2, page.height / 2);
        return std::vector<int>(p, p + page.channels);
    }

    Scratch scratch_;
    std::string original_;
};

TEST_F(ConfigureCommand, ScriptedChangesReachTheNextPlot)
{
    Page before_page;
    const json before = plot("before", before_page);
    EXPECT_EQ(middle(before_page), (std::vector<int>{255, 0, 0}));

    const fs::path shots = scratch_.path() / "shots";
    const RunResult result = configure_with_script(kChangeScript, {"--screenshot", shots.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("written to " + config().string()), std::string::npos) << result.out;

    // The file keeps its own fields and holds the changed items.
    const json written = json::parse(read_file(config()));
    const json original = json::parse(original_);
    for (const auto& [field, value] : original.items()) {
        EXPECT_EQ(written.at(field), value) << field;
    }
    const json& custom = written.at("custom");
    EXPECT_EQ(custom.at("PaperKindMode_mk_color"), 2);
    EXPECT_EQ(custom.at("ColorCorrectMode"), 1);
    EXPECT_EQ(custom.at("InkDensity_360"), -20);
    EXPECT_EQ(custom.at("RASTER_ChangeColor"), true);
    EXPECT_EQ(custom.at("RASTER_ConvertColor1"), true);
    // Red is already the driver's first original colour, so only a changed value is written.
    EXPECT_EQ(custom.value("RASTER_RGB_Compare1_IndexColor", 0x0000FF), 0x0000FF);
    EXPECT_EQ(custom.at("RASTER_RGB_Swap1_IndexColor"), 0xFF0000);
    // The advanced-definitions working file holds the Paper Config value.
    EXPECT_NE(read_file(temp() / "zanto36X58X.px_").find("<inkdensity>-20</inkdensity>"), std::string::npos);

    // The next plot prints with them: less ink, another paper and quality, red as blue.
    Page after_page;
    const json after = plot("after", after_page);
    EXPECT_LT(after.at("InitJob").at("quality").at("density_factor").get<int>(),
              before.at("InitJob").at("quality").at("density_factor").get<int>());
    EXPECT_NE(after.at("InitJob").at("setup"), before.at("InitJob").at("setup"));
    EXPECT_EQ(middle(after_page), (std::vector<int>{0, 0, 255}));

    // A picture of each dialog as it opened and one after the script's last step.
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(shots)) {
        pictures.push_back(entry.path().filename().string());
    }
    std::sort(pictures.begin(), pictures.end());
    EXPECT_EQ(pictures,
              (std::vector<std::string>{"01-ZANTO_Custom_Properties-open.png", "02-Paper_Config-open.png",
                                        "03-ZANTO_Custom_Properties-end.png"}));
    Picture picture;
    ASSERT_TRUE(read_png(shots / pictures.front(), picture));
    EXPECT_GT(picture.width, 300u);
}

TEST_F(ConfigureCommand, ATemporaryFolderThatCannotHoldTheWorkingFileStillStoresTheItems)
{
    struct Case {
        const char* name;
        fs::path folder;
        bool make_file;  // a plain file stands where the folder should be
    };
    const Case cases[] = {
        {"a missing folder", scratch_.path() / "nonexistent", false},
        {"a file in the folder's place", scratch_.path() / "not-a-folder", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(config(), original_);
        if (c.make_file) {
            write_file(c.folder, "x");
        }
        // A quality change and OK.
        const RunResult result =
            configure_with_script("select 1011 #1\nclick 1\n", {}, {"TMPDIR=" + c.folder.string()});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_NE(result.err.find("The advanced definitions could not be saved in the working file."),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("stored in the plotter configuration only"), std::string::npos) << result.err;
        EXPECT_EQ(json::parse(read_file(config())).at("custom").at("ColorCorrectMode"), 1);
        EXPECT_FALSE(fs::is_directory(c.folder));  // nothing made it a folder
    }
}

// An advanced-definitions file with the same value line for every paper at both resolutions.
std::string definitions_file(const std::string& value_line)
{
    std::string text = "<zanto>\n";
    for (const char* dpi : {"dpi360", "dpi720"}) {
        text += std::string("<") + dpi + ">\n";
        for (int n = 1; n <= 22; ++n) {
            const std::string paper = std::string("paper") + (n < 10 ? "0" : "") + std::to_string(n);
            text += "<" + paper + ">" + value_line + "</" + paper + ">\n";
        }
        text += std::string("</") + dpi + ">\n";
    }
    return text + "</zanto>\n";
}

TEST_F(ConfigureCommand, AnImportedBidirectionalTwoIsWrittenAndPlots)
{
    // Bidirectional printing 2 and list positions outside their lists: values the dialogs never
    // write themselves, but that an imported file brings and a plot can use.
    const fs::path imported = scratch_.path() / "in" / "zanto36X58X.px_";
    fs::create_directories(imported.parent_path());
    write_file(imported,
               definitions_file("<gamma>5</gamma><bothway>2</bothway><inkdensity>0</inkdensity>"
                                "<delaytime>0</delaytime><feedoffset>0</feedoffset><vacuum>0</vacuum>"
                                "<rolltension>9</rolltension><paperthick>1</paperthick><gap>-1</gap>"
                                "<mono>12</mono>"));
    const RunResult result = configure_with_script("file \"" + imported.string() + "\"\nclick 1033\nclick 1\n");
    ASSERT_EQ(result.exit_code, 0) << result.err;

    const json custom = json::parse(read_file(config())).at("custom");
    for (const char* dpi : {"360", "720"}) {
        SCOPED_TRACE(dpi);
        EXPECT_EQ(custom.at(std::string("BothSideProcess_") + dpi), 2);
        EXPECT_EQ(custom.at(std::string("GammaMode_") + dpi), 5);
        EXPECT_EQ(custom.at(std::string("RollTensionMode_") + dpi), 9);
        EXPECT_EQ(custom.at(std::string("PlatenGapMode_") + dpi), -1);
        EXPECT_EQ(custom.at(std::string("MonoGammaMode_") + dpi), 12);
    }

    // The configuration loads again and plots bidirectionally, the positions read as row 0.
    Page page;
    const json records = plot("imported", page);
    EXPECT_EQ(middle(page), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(records.at("InitJob").at("setup").at("mode_flags").get<int>() & 4, 4);
    EXPECT_EQ(records.at("InitJob").at("quality").at("back_tension"), 0);
    EXPECT_EQ(records.at("InitJob").at("quality").at("platen_gap"), 0);
    EXPECT_EQ(records.at("InitPage").at("color").at("gamma_value"), 180);
}

TEST_F(ConfigureCommand, CancelWritesNothing)
{
    const RunResult result = configure_with_script("select 1002 #3\nclick 1028\nkey Escape\n");
    EXPECT_EQ(result.exit_code, 3) << result.err;
    EXPECT_NE(result.err.find("cancelled"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(config()), original_);
}

TEST_F(ConfigureCommand, BadInputIsNamedAndTheEarlierFileStays)
{
    struct Case {
        const char* name;
        std::string script;
        bool read_only;
        const char* message;
    };
    const Case cases[] = {
        {"a control the dialog does not have", "click 1001\nclick 4242\nclick 1\n", false,
         "script line 2 (click 4242): the dialog \"ZANTO Custom Properties\" has no control 4242"},
        {"a list entry that does not exist", "select 1002 \"No Such Paper\"\n", false,
         "script line 1 (select 1002 \"No Such Paper\"): control 1002 of the dialog \"ZANTO Custom Properties\" has "
         "no such entry"},
        {"a script that ends with the dialog open", "click 1001\n", false,
         "the script ended while the dialog \"ZANTO Custom Properties\" was still open"},
        {"a configuration file that cannot be written", "click 1001\nclick 1\n", true, "plotter.json: is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chmod(config().c_str(), c.read_only ? 0444 : 0644);
        const RunResult result = configure_with_script(c.script);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(read_file(config()), original_);
    }
}

// What does not need the dialog: refusals before it would open.
class ConfigureRefusal : public ConfigureCommand {
protected:
    bool needs_dialog() const override { return false; }
};

TEST_F(ConfigureRefusal, ADriverWithoutTheDialogIsNamed)
{
    if (driver_has_dialog()) {
        GTEST_SKIP() << "the driver has its dialog";
    }
    const RunResult result = configure_with_script("click 1\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(kNoDialog), std::string::npos) << result.err;
    EXPECT_EQ(read_file(config()), original_);
}

TEST_F(ConfigureRefusal, WithoutATerminalOrScriptItRefusesAtOnce)
{
    const RunResult result = run(kKavel, {"configure", "--config", config().string()}, scratch_.path(), environment());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("needs a terminal"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(config()), original_);
}

TEST_F(ConfigureRefusal, AScriptLineThatIsNoEventIsNamedBeforeAnythingRuns)
{
    const RunResult result = configure_with_script("click 1001\nfrobnicate 3\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("script.txt: line 2: unknown event \"frobnicate\""), std::string::npos) << result.err;
    EXPECT_EQ(read_file(config()), original_);
}

TEST_F(ConfigureCommand, AFileThatDidNotExistIsCreated)
{
    fs::remove(config());
    const RunResult result = configure_with_script("click 1001\nclick 1\n");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(json::parse(read_file(config())).at("custom").at("RASTER_ChangeColor"), true);
}

// The interactive screen: started on a pseudo-terminal of the given size; the dialog's title
// shows before any key is typed.
class ConfigureScreen : public ConfigureCommand {
protected:
    std::unique_ptr<PtyProgram> start(int rows, int cols)
    {
        auto program = std::make_unique<PtyProgram>(
            kKavel.string(), std::vector<std::string>{"configure", "--config", config().string()},
            scratch_.path().string(), environment(), rows, cols);
        EXPECT_TRUE(program->wait_for("ZANTO Custom Properties")) << program->output();
        return program;
    }
};

TEST_F(ConfigureScreen, OpenMoveChangeOk)
{
    for (const auto& [rows, cols] : {std::pair{25, 80}, std::pair{12, 40}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        write_file(config(), original_);
        auto screen = start(rows, cols);
        // The first control has the focus ("Apply Color Conversion"); the next one is
        // "Convert all to black".
        screen->type(std::string(kSpace) + kTab + kSpace + kEnter);
        ASSERT_EQ(screen->wait_exit(), 0) << screen->output();
        const json custom = json::parse(read_file(config())).at("custom");
        EXPECT_EQ(custom.at("RASTER_ChangeColor"), true);
        EXPECT_EQ(custom.at("RASTER_Draw2Black"), true);
    }
}

TEST_F(ConfigureScreen, CancelLeavesTheFileUntouched)
{
    auto screen = start(25, 80);
    screen->type(std::string(kSpace) + kTab + kSpace);
    screen->type(kEscape);
    EXPECT_EQ(screen->wait_exit(), 3) << screen->output();
    EXPECT_EQ(read_file(config()), original_);
}

TEST_F(ConfigureScreen, AKilledRunSaysSoAndLeavesTheFile)
{
    auto screen = start(25, 80);
    screen->type(std::string(kSpace) + kTab + kSpace);
    screen->signal(SIGTERM);
    EXPECT_EQ(screen->wait_exit(), 128 + SIGTERM);
    EXPECT_NE(screen->output().find("stopped by a signal before OK"), std::string::npos) << screen->output();
    EXPECT_EQ(read_file(config()), original_);
}

}  // namespace
