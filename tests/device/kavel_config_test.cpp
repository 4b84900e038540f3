// kavel info --config: the page the device establishes for the example configurations, and
// clear refusals of broken configuration files.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// status is the exit code, or -1 when kavel could not be started or did not exit normally.
struct KavelRun {
    int status = -1;
    std::string out;
};

// Runs kavel with the arguments (no shell: every argument is a file name we made).
KavelRun run_kavel(const std::string& config)
{
    // Each path is wrapped in single quotes and stderr is merged into the pipe, so error messages
    // land in out alongside the normal output.
    const std::string command = std::string("'") + KV_TEST_KAVEL + "' info --config '" + config + "' 2>&1";
    KavelRun run;
    FILE* pipe = popen(command.c_str(), "r");
    // If popen fails, the run comes back with status -1 and no output.
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    // Reads in 4096-byte chunks until fread returns 0, appending exactly the bytes read.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // pclose returns a wait status; a run ended by a signal maps to -1 so it never matches an
    // expected exit code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string example(const char* name)
{
    return std::string(KV_TEST_EXAMPLES) + "/" + name;
}

// Each example must exit 0, print the Established page heading and contain its three lines; the
// search is by substring, so order and other lines do not matter. Pattern scale is half the dpi,
// 180 at 360 and 360 at 720.
TEST(DeviceKavelConfig, ExamplesShowTheEstablishedPage)
{
    struct Case {
        const char* file;
        const char* lines[3];
    };
    const Case cases[] = {
        {"a4_roll_palette_360.json",
         {"Renderer window size: 2901 x 4125", "Colour system: 0 (8-bit palette index)", "Pattern scale: 180"}},
        {"a1_roll_truecolor_720.json",
         {"Renderer window size: 16679 x 23672", "Colour system: 1 (32-bit RGB)", "Pattern scale: 360"}},
        {"ansi_d_save_roll_mono_360.json",
         {"Renderer window size: 7845 x 12240", "Colour system: 2 (1 bit per pixel)", "Bitonal format: 3"}},
        {"a2_borderless_grey_720.json",
         {"Renderer window size: 17015 x 11962", "Colour system: 0 (8-bit palette index)", "Pattern scale: 360"}},
        {"arch_c_manual_feed_narrow.json",
         {"Renderer window size: 6405 x 8400", "Colour system: 1 (32-bit RGB)", "Pattern scale: 180"}},
        {"user_roll_color_conversion.json",
         {"Renderer window size: 14182 x 22677", "Colour system: 0 (8-bit palette index)", "Pattern scale: 360"}},
    };
    for (const Case& c : cases) {
        KavelRun run = run_kavel(example(c.file));
        EXPECT_EQ(run.status, 0) << c.file << "\n" << run.out;
        EXPECT_NE(run.out.find("Established page:"), std::string::npos) << c.file;
        for (const char* line : c.lines)
            EXPECT_NE(run.out.find(line), std::string::npos) << c.file << ": " << line << "\n" << run.out;
    }
}

TEST(DeviceKavelConfig, BrokenConfigurationsNameTheField)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Each case pairs a broken text with the message kavel must print, naming the field and, for
    // numbers, the range it enforces, such as 1..15 for paper thickness.
    const Case cases[] = {
        {R"cfg({"paper": "A4"})cfg", "paper: unknown field"},
        {R"cfg({"media_size": "A5_Roll_Paper"})cfg", "media_size: no media size \"A5_Roll_Paper\""},
        {R"cfg({"media_source": "P9"})cfg", "media_source: no media source \"P9\""},
        {R"cfg({"media_source": "P1", "media_size": "A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)"})cfg",
         "media_source: \"P1\" does not feed the media size"},
        {R"cfg({"res_color_mem": "Sepia"})cfg", "res_color_mem: no resolution-and-colour entry \"Sepia\""},
        {R"cfg({"resolution": 2})cfg", "resolution: 2 is out of range 0..1"},
        {R"cfg({"copies": 0})cfg", "copies: 0 is out of range 1..9999"},
        {R"cfg({"copies": "two"})cfg", "copies: must be a whole number"},
        {R"cfg({"plot_file": 7})cfg", "plot_file: must be a text"},
        {R"cfg({"custom": {"Gamma": 1}})cfg", "custom.Gamma: no such custom item"},
        {R"cfg({"custom": {"PaperThick_360": 0}})cfg", "custom.PaperThick_360: 0 is out of range 1..15"},
        {R"cfg({"custom": {"FeedOffset_720": 71}})cfg", "custom.FeedOffset_720: 71 is out of range -70..70"},
        {R"cfg({"custom": {"InkDensity_360": -51}})cfg", "custom.InkDensity_360: -51 is out of range -50..50"},
        {R"cfg({"custom": {"VacuumIndex_720": 5}})cfg", "custom.VacuumIndex_720: 5 is out of range 0..4"},
        {R"cfg({"custom": {"PaperKindMode_pk_mono": 4}})cfg", "custom.PaperKindMode_pk_mono: 4 is out of range 0..3"},
        {R"cfg({"custom": {"RASTER_ChangeColor": 1}})cfg", "custom.RASTER_ChangeColor: must be true or false"},
        {R"cfg({"custom": {"RASTER_RGB_Back_Color": 16777216}})cfg",
         "custom.RASTER_RGB_Back_Color: 16777216 is out of range"},
        {R"cfg({"custom": {"Device_ID": 18446744073709551615}})cfg",
         "custom.Device_ID: 18446744073709551615 is out of range"},
        {R"cfg([1, 2])cfg", "a plotter configuration is a JSON object"},
        {R"cfg({"copies": 2,)cfg", "not a JSON document"},
    };
    // The process id keeps concurrent runs from sharing a folder.
    const fs::path folder = fs::temp_directory_path() / ("kv-device-config-" + std::to_string(getpid()));
    fs::create_directories(folder);
    int n = 0;
    for (const Case& c : cases) {
        const fs::path file = folder / ("case" + std::to_string(n++) + ".json");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before kavel reads it.
        std::ofstream(file) << c.text;
        KavelRun run = run_kavel(file.string());
        // Every refusal must exit 1 and establish no page.
        EXPECT_EQ(run.status, 1) << c.text << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.text << "\n" << run.out;
        EXPECT_EQ(run.out.find("Established page:"), std::string::npos) << c.text;
    }
    // A path that was never written must also be refused with exit 1, naming the unreadable file.
    KavelRun missing = run_kavel((folder / "none.json").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("none.json: cannot be read"), std::string::npos) << missing.out;
    // EXPECT failures do not stop the test, so the folder is removed even when cases fail.
    fs::remove_all(folder);
}

}  // namespace
