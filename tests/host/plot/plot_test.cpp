// kavel plot, run as a program on the built runtime tree: a small drawing plotted in each
// colour system and read back with libcups at chosen points; copies; the example drawing; and
// failed plots, which exit non-zero with one message and leave an earlier plot file alone.
#include <gtest/gtest.h>

#include <cups/raster.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <regex>

#include "plot_test_support.h"

namespace {

using namespace kvtest;

const fs::path kKavel = KV_TEST_KAVEL;
const fs::path kExamples = KV_TEST_EXAMPLES;
// The same roll paper size goes into every configuration this file builds.
constexpr const char* kA4 = "A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)";

// Builds a plotter configuration whose `custom` object is added only when given. The tests expect
// a resolution of 0 to give 360 dpi and 1 to give 720 dpi.
std::string config(const std::string& entry, int resolution, const std::string& custom = "")
{
    return std::string("{\"media_source\": \"P0\", \"media_size\": \"") + kA4 + "\", \"res_color_mem\": \"" + entry
        + "\", \"resolution\": " + std::to_string(resolution) + (custom.empty() ? "" : ", \"custom\": " + custom) + "}";
}

// 20 mm squares side by side (centres at x = 30, 60, 90, 120 mm, y = 200 mm), a white square
// drawn over a black one (x = 150), and a picture of red, green, blue over white, black,
// white at the bottom (x 20..50, y 100..120; each pixel 10 mm).
const char* kDrawing = R"({"name": "C:\\dwg\\Plan-A.dwg", "elements": [
  {"type": "clear"},
  {"type": "polygon", "points": [[20, 190], [40, 190], [40, 210], [20, 210]], "color": "#FF0000"},
  {"type": "polygon", "points": [[50, 190], [70, 190], [70, 210], [50, 210]], "color": "#00FF00"},
  {"type": "polygon", "points": [[80, 190], [100, 190], [100, 210], [80, 210]], "color": "#0000FF"},
  {"type": "polygon", "points": [[110, 190], [130, 190], [130, 210], [110, 210]], "color": "#000000"},
  {"type": "circle", "center": [150, 200], "radius": 10, "fill": true, "color": "#000000"},
  {"type": "polygon", "points": [[146, 196], [154, 196], [154, 204], [146, 204]], "color": [255, 255, 255]},
  {"type": "line", "from": [20, 150], "to": [180, 150], "width": 2, "color": "#000000"},
  {"type": "image", "file": "rgb.png", "at": [20, 100], "width": 30, "form": "FORM"}
]})";

// The 3 x 2 picture of the drawing: red, green, blue / white, black, white.
void write_picture(const fs::path& path)
{
    const unsigned char pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    // Three bytes a pixel, with no alpha, so the picture of the drawing has no transparent pixel.
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr)) << image.message;
}

// raster_height and dpi stay 0 when kavel's output has no summary line; the callers catch that by
// asserting the dpi.
struct Plotted {
    RunResult run;
    unsigned raster_height = 0;  // rows of the page raster (kavel's summary line)
    unsigned dpi = 0;
};

// Writes the drawing, the configuration and the picture again on each call, with `form` put in the
// place of the FORM marker of the image element. `extra` follows the fixed arguments.
Plotted plot(const Scratch& scratch, const std::string& config_text, const std::vector<std::string>& extra = {},
             const std::string& form = "rgb32")
{
    std::string drawing = kDrawing;
    // kDrawing holds FORM exactly once, so find never returns npos here.
    drawing.replace(drawing.find("FORM"), 4, form);
    write_file(scratch.path() / "drawing.json", drawing);
    write_file(scratch.path() / "plotter.json", config_text);
    write_picture(scratch.path() / "rgb.png");
    std::vector<std::string> args = {"plot", "drawing.json", "--config", "plotter.json"};
    args.insert(args.end(), extra.begin(), extra.end());
    Plotted p;
    p.run = run(kKavel, args, scratch.path());
    std::smatch m;
    // Matches a summary such as ": 2976 x 4209 dots at 360 dpi"; the second number is the raster
    // height and the third the resolution.
    static const std::regex summary(R"(: (\d+) x (\d+) dots at (\d+) dpi)");
    if (std::regex_search(p.run.out, m, summary)) {
        p.raster_height = static_cast<unsigned>(std::stoul(m[2]));
        p.dpi = static_cast<unsigned>(std::stoul(m[3]));
    }
    return p;
}

// The page pixel of a drawing point in millimetres (y upwards on the page raster).
const std::uint8_t* pixel(const Page& page, const Plotted& p, double x_mm, double y_mm)
{
    // Adding 0.5 before truncation rounds to the nearest dot: 30 mm at 360 dpi is 425.2, so dot
    // 425.
    const auto x = static_cast<unsigned>(x_mm * p.dpi / 25.4 + 0.5);
    const auto y = static_cast<unsigned>(y_mm * p.dpi / 25.4 + 0.5);
    // Raster rows count down from the top while drawing y grows upwards, so row 0 is the highest
    // y.
    return page.at(x, p.raster_height - 1 - y);
}

struct Probe {
    double x, y;
    // The number of values read per probe is the page's channel count, so a grey or ink probe
    // fills only value[0].
    int value[3];  // sRGB; grey and ink use value[0]
};

struct SystemCase {
    const char* name;
    std::string config;
    int color_space;
    // The image form given to the picture element, so each colour system is also tried with a
    // different way of sending the picture.
    const char* form;
    std::vector<Probe> probes;
};

TEST(KavelPlot, EachColourSystemPrintsTheDrawnColoursAtTheirPlaces)
{
    // Besides the square centres, the probes check the ring of the black circle outside the white
    // square (143), the line and the paper above it (y 150 and 160), both rows of the picture (y
    // 115 and 105), and the paper to its right (60, 110).
    const std::vector<Probe> colour = {
        {30, 200, {255, 0, 0}},      {60, 200, {0, 255, 0}},     {90, 200, {0, 0, 255}}, {120, 200, {0, 0, 0}},
        {150, 200, {255, 255, 255}}, {143, 200, {0, 0, 0}},      {100, 150, {0, 0, 0}},  {100, 160, {255, 255, 255}},
        {25, 115, {255, 0, 0}},      {35, 115, {0, 255, 0}},     {45, 115, {0, 0, 255}}, {25, 105, {255, 255, 255}},
        {35, 105, {0, 0, 0}},        {60, 110, {255, 255, 255}},
    };
    // Grey prints with black ink: 255 less the grey (30 R + 59 G + 11 B) / 100.
    const std::vector<Probe> grey = {
        {30, 200, {255 - 76}}, {60, 200, {255 - 150}}, {90, 200, {255 - 28}}, {120, 200, {255}}, {150, 200, {0}},
        {100, 150, {255}},     {25, 115, {255 - 76}},  {35, 105, {255}},      {60, 110, {0}},
    };
    // One bit on a white background: only black is ink.
    const std::vector<Probe> mono = {
        {30, 200, {0}},  {120, 200, {255}}, {150, 200, {0}}, {143, 200, {255}}, {100, 150, {255}},
        {100, 160, {0}}, {35, 105, {255}},  {25, 105, {0}},  {60, 110, {0}},
    };
    // For the monochrome case the background colour 16777215 is 0xFFFFFF, the white the probes
    // expect as no ink.
    const std::vector<SystemCase> cases = {
        {"palette", config("Palette_Color", 0), CUPS_CSPACE_SRGB, "index8", colour},
        {"true colour", config("True_Color", 0), CUPS_CSPACE_SRGB, "rgb32", colour},
        {"true colour banded", config("True_Color", 0), CUPS_CSPACE_SRGB, "banded", colour},
        {"palette grey", config("Palette_Grayscale", 0), CUPS_CSPACE_K, "rgb32", grey},
        {"true grey", config("True_Grayscale", 0), CUPS_CSPACE_K, "banded", grey},
        {"monochrome", config("Monochrome", 0, "{\"RASTER_RGB_Back_Color\": 16777215}"), CUPS_CSPACE_K, "bitonal",
         mono},
    };
    for (const SystemCase& c : cases) {
        // A fresh folder per case, so no case reads a page or a copy file left by another.
        Scratch scratch;
        const Plotted p = plot(scratch, c.config, {"-o", "page.prn"}, c.form);
        ASSERT_EQ(p.run.exit_code, 0) << c.name << "\n" << p.run.err;
        ASSERT_EQ(p.dpi, 360u) << p.run.out;
        Page page;
        ASSERT_TRUE(decode_page(read_file(scratch.path() / "page.prn"), 0, page)) << c.name;
        EXPECT_EQ(page.color_space, c.color_space) << c.name;
        for (const Probe& probe : c.probes) {
            const std::uint8_t* v = pixel(page, p, probe.x, probe.y);
            // A colour page has 3 channels and a K page 1, so the same Probe type serves both.
            for (unsigned k = 0; k < page.channels; ++k) {
                EXPECT_EQ(v[k], probe.value[k]) << c.name << " at " << probe.x << ", " << probe.y << " channel " << k;
            }
        }
    }
}

TEST(KavelPlot, SevenHundredTwentyDpiPlacesTheSameMillimetres)
{
    Scratch scratch;
    const Plotted p = plot(scratch, config("True_Color", 1), {"-o", "page.prn"});
    ASSERT_EQ(p.run.exit_code, 0) << p.run.err;
    // At 720 dpi the same millimetres land on twice as many dots; pixel() uses the parsed dpi, so
    // the probes need no change.
    ASSERT_EQ(p.dpi, 720u);
    Page page;
    ASSERT_TRUE(decode_page(read_file(scratch.path() / "page.prn"), 0, page));
    EXPECT_EQ(page.resolution, 720u);
    const std::uint8_t* red = pixel(page, p, 30, 200);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    // 41 mm lies 1 mm right of the red square's edge at 40; a green value of 255 there means
    // paper, not red.
    const std::uint8_t* outside = pixel(page, p, 41, 200);
    EXPECT_EQ(outside[1], 255);
}

TEST(KavelPlot, CopiesAreStreamsBackToBackAndViewReadsEach)
{
    Scratch scratch;
    const Plotted p = plot(scratch, config("Palette_Color", 0), {"-o", "three.prn", "--copies", "3"});
    ASSERT_EQ(p.run.exit_code, 0) << p.run.err;
    const std::string data = read_file(scratch.path() / "three.prn");
    // The copies are whole streams placed back to back, so the size must split into three equal
    // parts, each beginning with the CUPS raster sync word "RaS2".
    ASSERT_EQ(data.size() % 3, 0u);
    const std::size_t one = data.size() / 3;
    EXPECT_EQ(data.substr(0, 4), "RaS2");
    EXPECT_EQ(data.substr(one, one), data.substr(0, one));
    EXPECT_EQ(data.substr(2 * one), data.substr(0, one));
    // The driver keeps the first copy's data in its copy file in the current folder.
    EXPECT_EQ(read_file(scratch.path() / "zanto.cpy"), data.substr(0, one));

    const RunResult view =
        run(kKavel, {"view", "three.prn", "-o", "third.png", "--copy", "3", "--scale", "10"}, scratch.path());
    ASSERT_EQ(view.exit_code, 0) << view.err;
    EXPECT_NE(view.out.find("copy 3 of 3"), std::string::npos) << view.out;
}

TEST(KavelPlot, TheExampleDrawingPlotsAndViews)
{
    Scratch scratch;
    const RunResult r = run(kKavel,
                            {"plot", (kExamples / "drawings" / "cad_plan.json").string(), "--config",
                             (kExamples / "a4_roll_palette_360.json").string(), "-o", "plan.prn"},
                            scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const RunResult view = run(kKavel, {"view", "plan.prn", "-o", "plan.png", "--scale", "4"}, scratch.path());
    ASSERT_EQ(view.exit_code, 0) << view.err;
    Picture picture;
    ASSERT_TRUE(read_png(scratch.path() / "plan.png", picture));
    // A check that the whole width of the page came through.
    EXPECT_GT(picture.width, 700u);
    // The photograph's sky (x 105..190 mm, y 70..123 mm) is blue, not paper.
    const unsigned x = static_cast<unsigned>(150 * 360 / 25.4 / 4);
    const unsigned y = picture.height - 1 - static_cast<unsigned>(120 * 360 / 25.4 / 4);
    const std::uint8_t* sky = &picture.pixels[(std::size_t(y) * picture.width + x) * 3];
    // The sky passes when its blue exceeds its red by more than 40.
    EXPECT_GT(sky[2], sky[0] + 40) << int(sky[0]) << " " << int(sky[1]) << " " << int(sky[2]);
}

TEST(KavelPlot, TheConfigurationsPlotFileHoldsOneCopy)
{
    // The host's own plot-file name: the driver prints the page once whatever the copy count.
    Scratch scratch;
    write_file(scratch.path() / "stored.prn", "EARLIER PLOT");
    std::string stored = config("Palette_Color", 0);
    // Inserting before the last character keeps the closing brace of the configuration object.
    stored.insert(stored.size() - 1, ", \"plot_file\": \"stored.prn\", \"copies\": 2");
    const Plotted p = plot(scratch, stored);
    ASSERT_EQ(p.run.exit_code, 0) << p.run.err;
    EXPECT_NE(p.run.out.find("to stored.prn:"), std::string::npos) << p.run.out;
    const std::string data = read_file(scratch.path() / "stored.prn");
    Page page;
    ASSERT_TRUE(decode_page(data, 0, page));
    // Searching from offset 4 skips the first stream's own sync word, so any later match would
    // mean a second copy.
    EXPECT_EQ(data.find("RaS2", 4), std::string::npos);  // one stream
    EXPECT_FALSE(fs::exists(scratch.path() / "zanto.cpy"));
}

TEST(KavelPlot, ADeviceIsWrittenInPlace)
{
    Scratch scratch;
    // Each run's summary names its target, so the check on the output shows the plot went to the
    // device itself.
    const Plotted p = plot(scratch, config("Monochrome", 0), {"-o", "/dev/null"});
    ASSERT_EQ(p.run.exit_code, 0) << p.run.err;
    EXPECT_NE(p.run.out.find("to /dev/null:"), std::string::npos) << p.run.out;
}

TEST(KavelPlot, SpoolerGetsThePrinterDataWithoutAShell)
{
    Scratch scratch;
    // An argument with a blank and a quote reaches the program as one argument.
    const fs::path target = scratch.path() / "spooled 'job'.prn";
    // tee writes everything it reads to the file it is given, so the file holds the printer data
    // the spooler received.
    const Plotted p = plot(scratch, config("Palette_Color", 0), {"--spooler", "/usr/bin/tee", target.string()});
    ASSERT_EQ(p.run.exit_code, 0) << p.run.err;
    Page page;
    ASSERT_TRUE(decode_page(read_file(target), 0, page));
    EXPECT_EQ(pixel(page, p, 30, 200)[0], 255);
}

TEST(KavelPlot, InterruptCancelsThePlot)
{
    // The spooler interrupts kavel as Ctrl-C would, before it reads anything; kavel waits for
    // the spooler before it ends the plot, so the interrupt always arrives during the plot.
    Scratch scratch;
    const Plotted p =
        plot(scratch, config("Palette_Color", 0), {"--spooler", "/bin/sh", "-c", "kill -INT $PPID; cat >/dev/null"});
    // 130 is 128 plus 2, the number of SIGINT, as expected from a program that stops on an
    // interrupt.
    EXPECT_EQ(p.run.exit_code, 130) << p.run.err;
    EXPECT_EQ(p.run.messages(),
              std::vector<std::string>{"kavel: plot cancelled; the plot to the spooler /bin/sh was not completed"});
}

// Each test starts with a plot file holding "EARLIER PLOT" and a working configuration, drawing
// and picture, then breaks one thing.
class FailedPlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(scratch_.path() / "page.prn", "EARLIER PLOT");
        write_file(scratch_.path() / "plotter.json", config("Palette_Color", 0));
        std::string drawing = kDrawing;
        drawing.replace(drawing.find("FORM"), 4, "rgb32");
        write_file(scratch_.path() / "drawing.json", drawing);
        write_picture(scratch_.path() / "rgb.png");
    }

    // The plot failed with exactly one message that begins with `start` and contains
    // `contains`; the earlier plot file is as it was and nothing else was left behind.
    void expect_failed(const RunResult& r, const std::string& start, const std::string& contains = "")
    {
        EXPECT_NE(r.exit_code, 0);
        std::size_t kavel_lines = 0;
        std::string all;
        for (const std::string& line : r.messages()) {
            // Only lines that begin with "kavel:" count, so a driver's own output, such as a
            // message box, may appear as well.
            kavel_lines += line.rfind("kavel:", 0) == 0 ? 1 : 0;
            all += line + "\n";
        }
        EXPECT_EQ(kavel_lines, 1u) << r.err;
        EXPECT_NE(all.find(start), std::string::npos) << r.err;
        // With the default empty `contains`, find returns 0 and the check always passes.
        EXPECT_NE(all.find(contains), std::string::npos) << r.err;
        EXPECT_EQ(read_file(scratch_.path() / "page.prn"), "EARLIER PLOT");
        for (const auto& e : fs::directory_iterator(scratch_.path())) {
            const std::string name = e.path().filename().string();
            // The allowed names are the fixture's files plus those some tests create themselves:
            // tree, bad.json and zanto.cpy.
            EXPECT_TRUE(name == "page.prn" || name == "plotter.json" || name == "drawing.json" || name == "rgb.png"
                        || name == "tree" || name == "zanto.cpy" || name == "bad.json")
                << "left behind: " << name;
        }
    }

    Scratch scratch_;
};

TEST_F(FailedPlot, DriverMissing)
{
    const RunResult r =
        run(kKavel,
            {"plot", "drawing.json", "--config", "plotter.json", "-o", "page.prn", "--driver", "no-such-driver.kdx"},
            scratch_.path());
    // The driver name is given with --driver; the message must name it.
    expect_failed(r, "kavel: the driver ", "no-such-driver.kdx could not be loaded");
}

TEST_F(FailedPlot, PrintCommandModuleMissing)
{
    // A runtime tree whose drv folder lacks Z_PNK204.DLL.
    const fs::path root = scratch_.path() / "tree";
    fs::create_directories(root / "bin" / "drv");
    fs::create_directories(root / "lib" / "kdx" / "en-US");
    fs::copy_file(KV_TEST_KAVEL, root / "bin" / "kavel");
    for (const auto& e : fs::directory_iterator(KV_TEST_LIB_DIR)) {
        if (e.is_regular_file() && e.path().extension() == ".so") {
            fs::create_symlink(e.path(), root / "lib" / e.path().filename());
        }
    }
    for (const auto& e : fs::directory_iterator(KV_TEST_DRV_DIR)) {
        if (e.path().filename() != "Z_PNK204.DLL") {
            fs::create_symlink(e.path(), root / "bin" / "drv" / e.path().filename());
        }
    }
    fs::copy_file(KV_TEST_DRIVER, root / "lib" / "kdx" / fs::path(KV_TEST_DRIVER).filename());
    fs::copy_file(KV_TEST_RESOURCE, root / "lib" / "kdx" / "en-US" / fs::path(KV_TEST_RESOURCE).filename());
    fs::copy_file(KV_TEST_DRC, root / "lib" / "kdx" / "en-US" / fs::path(KV_TEST_DRC).filename());

    const RunResult r = run(root / "bin" / "kavel",
                            {"plot", "drawing.json", "--config", "plotter.json", "-o", "page.prn"}, scratch_.path());
    // The failure must come out of begin_picture, before the page is drawn.
    expect_failed(r, "kavel: INTERNAL ERROR - Device initialization failure", "RASTER_Driver::begin_picture");
    // The driver shows its message box first.
    EXPECT_NE(r.err.find("Z_PNK204.DLL has not been installed."), std::string::npos) << r.err;
}

TEST_F(FailedPlot, ModuleFailsHalfwayThroughThePage)
{
    const RunResult r = run(kKavel, {"plot", "drawing.json", "--config", "plotter.json", "-o", "page.prn"},
                            scratch_.path(), {"ZANTO_PNK204_FAIL=BandOut:50:-4"});
    expect_failed(r, "kavel: Image Engine File Writer DLL load failure: Failed to write to memory.",
                  "RASTER_Driver::end_picture");
}

TEST_F(FailedPlot, SpoolerThatFails)
{
    const RunResult r =
        run(kKavel, {"plot", "drawing.json", "--config", "plotter.json", "--spooler", "/bin/false"}, scratch_.path());
    expect_failed(r, "kavel: the plot failed: Plot output: ");
}

TEST_F(FailedPlot, OutputFolderMissing)
{
    const RunResult r = run(
        kKavel, {"plot", "drawing.json", "--config", "plotter.json", "-o", "no-such-folder/page.prn"}, scratch_.path());
    // Refused before anything is drawn, by the folder's name (not the temporary file's).
    expect_failed(r,
                  "kavel: no-such-folder/page.prn: cannot write in the folder no-such-folder: "
                  "No such file or directory");
    // The refusal must not create the missing folder.
    EXPECT_FALSE(fs::exists(scratch_.path() / "no-such-folder"));
}

TEST_F(FailedPlot, OutputIsAFolder)
{
    fs::create_directories(scratch_.path() / "tree");
    const RunResult r =
        run(kKavel, {"plot", "drawing.json", "--config", "plotter.json", "-o", "tree"}, scratch_.path());
    expect_failed(r, "kavel: tree: is a folder, not a plot file");
    // A folder given as the output stays as it was.
    EXPECT_TRUE(fs::is_directory(scratch_.path() / "tree"));
}

TEST_F(FailedPlot, BadDrawingOrConfiguration)
{
    write_file(scratch_.path() / "bad.json", R"({"elements": [{"type": "clear"}, {"type": "dot", "at": [1]}]})");
    RunResult r = run(kKavel, {"plot", "bad.json", "--config", "plotter.json", "-o", "page.prn"}, scratch_.path());
    expect_failed(r, "kavel: bad.json: elements[1] (dot) at: must be a point [x, y] in millimetres");

    // The second run overwrites the configuration, so the drawing is valid and only the copy count
    // is wrong; 0 lies below the range 1..9999.
    write_file(scratch_.path() / "plotter.json", R"({"copies": 0})");
    r = run(kKavel, {"plot", "drawing.json", "--config", "plotter.json", "-o", "page.prn"}, scratch_.path());
    expect_failed(r, "kavel: plotter.json: copies: 0 is out of range 1..9999");
}

TEST(KavelPlotArguments, AreCheckedBeforeAnythingLoads)
{
    Scratch scratch;
    // Each call is refused with exit code 2 and the usage text. The named drawing does not exist,
    // so a refusal for a missing file would fail the check.
    const std::vector<std::vector<std::string>> cases = {
        {"plot"},
        {"plot", "a.json", "b.json"},
        {"plot", "a.json", "--copies", "0"},
        {"plot", "a.json", "--copies", "many"},
        {"plot", "a.json", "-o"},
        {"plot", "a.json", "-o", "x", "--spooler", "lp"},
        {"plot", "a.json", "--spooler"},
        {"plot", "a.json", "--colour"},
    };
    for (const auto& args : cases) {
        const RunResult r = run(kKavel, args, scratch.path());
        EXPECT_EQ(r.exit_code, 2) << args.back();
        EXPECT_NE(r.err.find("usage: kavel plot"), std::string::npos) << args.back();
    }
}

}  // namespace
