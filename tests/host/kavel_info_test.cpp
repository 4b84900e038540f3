// kavel info, run as a program: on the built runtime tree, and on copies of it with the
// language resource module moved or removed. Also what every command makes of its arguments.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The module-not-found message; tests count it in standard error to require it exactly once, or
// not at all.
constexpr const char* kNotFoundText = "DLL not found: ZANTO_MR36X58X_en15_32_12Res.dll";

// exit_code stays -1 when the child did not exit normally, for example when a signal killed it.
struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened yields an empty string rather than an error.
std::string read_file(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches are counted: "aa"
    // occurs twice in "aaa".
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
        ++n;
    }
    return n;
}

class TempDir {
public:
    // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed and then kept as the path.
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "kv-kavel-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path_ = pattern;
    }
    ~TempDir()
    {
        // The error_code overload keeps the destructor from throwing; a folder that cannot be
        // removed is left behind silently.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

RunResult run_kavel(const fs::path& program, const std::string& args, const fs::path& scratch)
{
    fs::path out = scratch / "stdout.txt";
    fs::path err = scratch / "stderr.txt";
    // Runs in the scratch folder, so that relative arguments are taken from there.
    std::string command = "cd '" + scratch.string() + "' && env -u KAVEL_LANGUAGE '" + program.string() + "' " + args
        + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    // The command unsets KAVEL_LANGUAGE so no language setting leaks in from the test's
    // environment, and reads from /dev/null so nothing waits for input; std::system returns a wait
    // status, not the exit code.
    int status = std::system(command.c_str());
    RunResult r;
    // A normal exit gives its status byte (for example 2 for a usage error); anything else is
    // reported as -1.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both files are read even on failure, so a test can print standard error in its message.
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

// A copy of the runtime tree: the program, the driver and its DRC file copied, the libraries
// linked.
fs::path copy_tree(const fs::path& root)
{
    fs::create_directories(root / "bin");
    fs::create_directories(root / "lib" / "kdx");
    // The program is copied, not linked, so it finds its libraries and driver relative to this
    // tree rather than the build tree.
    fs::copy_file(KV_TEST_KAVEL, root / "bin" / "kavel");
    for (const fs::directory_entry& e : fs::directory_iterator(KV_TEST_LIB_DIR)) {
        if (e.is_regular_file() && e.path().extension() == ".so") {
            // Shared libraries are only symlinked into lib; they need not move, since lookup of
            // the driver's files is what the tests vary.
            fs::create_symlink(e.path(), root / "lib" / e.path().filename());
        }
    }
    fs::copy_file(KV_TEST_DRIVER, root / "lib" / "kdx" / fs::path(KV_TEST_DRIVER).filename());
    fs::create_directories(root / "lib" / "kdx" / "en-US");
    // The DRC file goes into the en-US language folder; no language resource module is placed
    // anywhere, so each test puts it where its case needs it.
    fs::copy_file(KV_TEST_DRC, root / "lib" / "kdx" / "en-US" / fs::path(KV_TEST_DRC).filename());
    return root / "bin" / "kavel";
}

// Only the file name, so tests can place the module in any folder of a copied tree.
const std::string kResourceName = fs::path(KV_TEST_RESOURCE).filename().string();

TEST(KavelInfo, PrintsTheLanguageResourceModuleOfTheInstalledDriver)
{
    TempDir scratch;
    // Run from the build tree, the reported module must be the built one at its own path.
    RunResult r = run_kavel(KV_TEST_KAVEL, "info", scratch.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Language resource module: " + std::string(KV_TEST_RESOURCE)), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(KavelInfo, UsesTheModuleBesideTheDriverWhenTheLanguageFolderHasNone)
{
    TempDir scratch;
    fs::path kavel = copy_tree(scratch.path() / "tree");
    // The module goes beside the driver in lib/kdx; the copied en-US folder has none.
    fs::path beside = scratch.path() / "tree" / "lib" / "kdx" / kResourceName;
    fs::copy_file(KV_TEST_RESOURCE, beside);
    RunResult r = run_kavel(kavel, "info", scratch.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Language resource module: " + beside.string()), std::string::npos) << r.out;
}

TEST(KavelInfo, WithoutTheResourceModuleShowsTheMessageOnceAndFails)
{
    TempDir scratch;
    fs::path kavel = copy_tree(scratch.path() / "tree");
    // The copied tree has no module at all: a non-zero exit, the message once, and no info
    // printed.
    RunResult r = run_kavel(kavel, "info", scratch.path());
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(count(r.err, kNotFoundText), 1u) << r.err;
    EXPECT_EQ(r.out.find("Language resource module"), std::string::npos) << r.out;
}

TEST(KavelInfo, DriverOptionLoadsTheGivenModule)
{
    TempDir scratch;
    fs::path kavel = copy_tree(scratch.path() / "tree");
    // A second installation; its driver has no module beside it, only in its language folder.
    copy_tree(scratch.path() / "other");
    fs::path other_kdx = scratch.path() / "other" / "lib" / "kdx";
    fs::create_directories(other_kdx / "en-US");
    // The second tree gets its module only in the language folder, so finding it there shows the
    // lookup follows the given driver, not the program's own tree.
    fs::copy_file(KV_TEST_RESOURCE, other_kdx / "en-US" / kResourceName);
    // A relative path is taken from the current folder.
    RunResult r =
        run_kavel(kavel, "info --driver other/lib/kdx/" + fs::path(KV_TEST_DRIVER).filename().string(), scratch.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Language resource module: " + (other_kdx / "en-US" / kResourceName).string()),
              std::string::npos)
        << r.out;
}

TEST(KavelInfo, MissingDriverFileIsAClearError)
{
    TempDir scratch;
    // The driver path is quoted because it is absolute and comes from the temporary folder.
    RunResult r =
        run_kavel(KV_TEST_KAVEL, "info --driver '" + (scratch.path() / "none.kdx").string() + "'", scratch.path());
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("none.kdx"), std::string::npos) << r.err;
    // A missing driver must be reported by its file name, never as a missing module.
    EXPECT_EQ(count(r.err, kNotFoundText), 0u);
}

TEST(KavelInfo, UnknownCommandIsAUsageError)
{
    TempDir scratch;
    // Status 2 marks a usage error, as opposed to the 1 of a failed run.
    RunResult r = run_kavel(KV_TEST_KAVEL, "frobnicate", scratch.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("unknown command"), std::string::npos) << r.err;
}

// --help and -h wherever a command takes an option: that command's usage on standard output,
// nothing on standard error, status 0, and nothing else done (no file read, written or loaded).
TEST(KavelArguments, HelpOfEachCommandIsItsUsage)
{
    struct Case {
        const char* command;
        const char* before;  // arguments before the help option
    };
    // Each "before" ends with a space, so appending the help option gives, for example, "info
    // --config plotter.json --help"; the arguments name files that must stay untouched.
    const Case cases[] = {
        {"info", ""},      {"info", "--config plotter.json "},
        {"plot", ""},      {"plot", "drawing.json -o page.prn "},
        {"view", ""},      {"view", "page.prn -o page.png "},
        {"configure", ""}, {"configure", "--config plotter.json --script input.script "},
    };
    for (const Case& c : cases) {
        for (const char* help : {"--help", "-h"}) {
            // A fresh folder per run, so files left by one run cannot hide another's.
            TempDir scratch;
            const std::string args = std::string(c.command) + " " + c.before + help;
            RunResult r = run_kavel(KV_TEST_KAVEL, args, scratch.path());
            EXPECT_EQ(r.exit_code, 0) << args;
            // rfind with position 0 is a prefix test: standard output must start with the usage
            // line.
            EXPECT_EQ(r.out.rfind("usage: kavel " + std::string(c.command) + " ", 0), 0u) << args << "\n" << r.out;
            EXPECT_EQ(r.err, "") << args;
            // None of the named files may be created, which would mean the command ran instead of
            // only printing help.
            for (const char* untouched : {"plotter.json", "page.prn", "page.png"}) {
                EXPECT_FALSE(fs::exists(scratch.path() / untouched)) << args << ": " << untouched;
            }
        }
    }
}

// A wrong argument stays a usage error, and after --spooler the help option is the spooler's.
TEST(KavelArguments, WrongArgumentIsStillAUsageError)
{
    // The first element is the command whose name must prefix the error; the second is the whole
    // argument list. "--help2" checks that only the exact option counts as help.
    const std::pair<const char*, const char*> cases[] = {
        {"info", "info --bogus"},          {"plot", "plot drawing.json --bogus"}, {"plot", "plot --spooler lp --help"},
        {"view", "view page.prn --bogus"}, {"configure", "configure --bogus"},    {"configure", "configure --help2"},
    };
    for (const auto& [command, args] : cases) {
        TempDir scratch;
        RunResult r = run_kavel(KV_TEST_KAVEL, args, scratch.path());
        EXPECT_EQ(r.exit_code, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        // The error is prefixed with the failing command, such as "kavel plot: ".
        EXPECT_NE(r.err.find("kavel " + std::string(command) + ": "), std::string::npos) << args << "\n" << r.err;
    }
}

// ---------------------------------------------------------------------------------------------
// What kavel info reads through the driver: the definition and the loaded capabilities.

// The built tree's DRC text with `from` replaced by `to` (each must be there).
std::string edited_drc(const std::string& from, const std::string& to)
{
    // Only the first occurrence of `from` is replaced; a missing one throws, so a changed DRC file
    // fails the test instead of silently testing the unedited text.
    std::string text = read_file(KV_TEST_DRC);
    std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::runtime_error("the DRC file has no " + from);
    }
    return text.replace(at, from.size(), to);
}

void write_file(const fs::path& p, const std::string& text)
{
    // Binary and truncating, so the text lands byte for byte and replaces any earlier file.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// The lines of `text` after the line that starts with `heading`, up to the first line that
// does not start with two spaces.
std::vector<std::string> section(const std::string& text, const std::string& heading)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (inside) {
            // The section ends at the first line without the two-space indent, including an empty
            // line; a missing heading gives an empty list, and only the first matching heading is
            // read.
            if (line.rfind("  ", 0) != 0) {
                break;
            }
            lines.push_back(line);
        } else if (line.rfind(heading, 0) == 0) {
            inside = true;
        }
    }
    return lines;
}

TEST(KavelInfo, PrintsWhatTheDriverReadsFromItsDrcFile)
{
    TempDir scratch;
    RunResult r = run_kavel(KV_TEST_KAVEL, "info", scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* line :
         {"Model: ZANTO MR36x58x\n", "Family: ZANTO\n", "Driver version: 1.00\n", "Maker text: \" - by ZANTO\"\n",
          "Driver file languages: 4B00409\n", "Help file: drv_zanto_mr36x58x_en.chm, topic html/menu01\n",
          "Custom properties dialog: yes\n", "Media sources (4):\n", "Resolution and colour entries (5):\n"}) {
        // Each expected line may appear anywhere in the output.
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("Driver path: " + std::string(KV_TEST_DRIVER) + "\n"), std::string::npos) << r.out;

    std::vector<std::string> sources = section(r.out, "Media sources");
    ASSERT_EQ(sources.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Sources must be listed in order, the i-th line starting "  P" followed by its index: "
        // P0 ", "  P1 " and so on.
        EXPECT_EQ(sources[static_cast<std::size_t>(i)].rfind("  P" + std::to_string(i) + " ", 0), 0u)
            << sources[static_cast<std::size_t>(i)];
    }

    // Every identifier's size and one user-defined size per source, each with its description.
    std::vector<std::string> sizes = section(r.out, "Media sizes");
    // Both searches must land on the same header, so the count printed in it equals the number of
    // lines listed beneath.
    EXPECT_EQ(r.out.find("Media sizes (" + std::to_string(sizes.size()) + "):"), r.out.find("Media sizes ("));
    // 63 identifier sizes plus one user-defined size for each of the 4 sources.
    EXPECT_EQ(sizes.size(), 63u + 4u);
    std::size_t user_sizes = 0;
    for (const std::string& line : sizes) {
        EXPECT_EQ(line.find("no description"), std::string::npos) << line;
        EXPECT_NE(line.find(" mm, printable "), std::string::npos) << line;
        user_sizes += line.rfind("  User-", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(user_sizes, 4u);
    EXPECT_NE(r.out.find("  A0_Roll_Paper_Portrait_(841.0_x_1189.0_MM)"), std::string::npos) << r.out;

    std::vector<std::string> entries = section(r.out, "Resolution and colour entries");
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_NE(entries[2].find("Monochrome"), std::string::npos);
    EXPECT_NE(entries[2].find("colour system 2, depth 2, mode 0: 360 x 360, 720 x 720 dpi"), std::string::npos)
        << entries[2];
    // Negative depth and mode values must be printed as they are, sign included.
    EXPECT_NE(entries[3].find("depth -256, mode -1"), std::string::npos) << entries[3];
}

TEST(KavelInfo, ModelAndFamilyComeFromTheDrcFile)
{
    TempDir scratch;
    fs::path kavel = copy_tree(scratch.path() / "tree");
    // The module goes into the language folder, so the only difference from a working tree is the
    // edited DRC text.
    fs::copy_file(KV_TEST_RESOURCE, scratch.path() / "tree" / "lib" / "kdx" / "en-US" / kResourceName);
    write_file(scratch.path() / "tree" / "lib" / "kdx" / "en-US" / fs::path(KV_TEST_DRC).filename(),
               edited_drc("ZANTO|ZANTO MR36x58x", "ACME \\\\|bar|ACME Plotter 9"));
    RunResult r = run_kavel(kavel, "info", scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Model: ACME Plotter 9\n"), std::string::npos) << r.out;
    // In the file, \\| is an escaped bar: part of the family's name.
    EXPECT_NE(r.out.find("Family: ACME |bar\n"), std::string::npos) << r.out;
}

struct BrokenDrcCase {
    // Also the suffix of the parameterized test's name.
    const char* name;
    // Where the DRC file goes: "en-US" (the language folder), "" (beside the driver only).
    const char* folder;
    // The file's text; null: the built DRC file.
    const char* text;
    // A fragment only: it must occur somewhere in standard error.
    const char* error;  // the one message on standard error
};

// "Truncated" appears twice with the same text, each case checking a different part of the one
// message.
const BrokenDrcCase kBrokenDrcCases[] = {
    {"OnlyBesideTheDriver", "", nullptr,
     "kavel: INTERNAL ERROR - Driver initialization failure: DRC File [KT_RASTER_Plotter_Definition::initMetaCaps]\n"
     "  the driver's DRC file "},
    {"DirectoryWithoutChild", "en-US", R"({"file_type": 5, "root": {"DPIA_directory": {}}})",
     "kavel: INTERNAL ERROR - Driver initialization failure: node_name [KT_RASTER_Plotter_Definition::initMetaCaps]\n"
     "  in the driver's DRC file "},
    {"DescriptorNoCompoundText", "en-US",
     R"({"file_type": 5, "root": {"DPIA_directory": {"M": {"descriptor": "ZANTO", "info": "a|b"}}}})",
     "kavel: INTERNAL ERROR - Driver initialization failure: descriptor "
     "[KT_RASTER_Plotter_Definition::initMetaCaps]\n"},
    {"Truncated", "en-US", R"({"file_type": 5, "root": {"DPIA_directory": {)",
     "kavel: The property file is malformed: parse error"},
    {"TruncatedPassedThroughTheDefinition", "en-US", R"({"file_type": 5, "root": {"DPIA_directory": {)",
     ".DRC [PM_Object::load]\n  passed through: KT_RASTER_Plotter_Definition::initMetaCaps\n"},
    // The definition reads it, the capabilities loader does not find its media.
    {"NoMedia", "en-US", R"({"file_type": 5, "root": {"DPIA_directory": {"M": {"descriptor": "A|B", "info": "C|D"}}}})",
     "kavel: INTERNAL ERROR - Driver initialization failure: \\media\\sources [PM_DRC_Caps_Loader::Load]\n"
     "  in the driver's DRC file "},
};

// Found by argument-dependent lookup, so googletest shows a failing case by its name rather than
// its bytes.
void PrintTo(const BrokenDrcCase& c, std::ostream* out)
{
    *out << c.name;
}

class KavelInfoBrokenDrc : public ::testing::TestWithParam<BrokenDrcCase> {};

TEST_P(KavelInfoBrokenDrc, IsOneClearMessageAndAFailure)
{
    const BrokenDrcCase& c = GetParam();
    TempDir scratch;
    fs::path kavel = copy_tree(scratch.path() / "tree");
    fs::path kdx = scratch.path() / "tree" / "lib" / "kdx";
    fs::path drc_name = fs::path(KV_TEST_DRC).filename();
    // The DRC file copy_tree put into the language folder is removed, so each case decides where,
    // and whether, a DRC file exists.
    fs::remove(kdx / "en-US" / drc_name);
    // The module is supplied so that the DRC file is the only fault.
    fs::copy_file(KV_TEST_RESOURCE, kdx / "en-US" / kResourceName);
    // An empty folder gives kdx/<name>, beside the driver.
    fs::path target = kdx / c.folder / drc_name;
    if (c.text == nullptr) {
        fs::copy_file(KV_TEST_DRC, target);
    } else {
        write_file(target, c.text);
    }

    RunResult r = run_kavel(kavel, "info", scratch.path());
    // Exit status 1 separates a failed initialization from a usage error (2).
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    // Whenever the message names the DRC file, it must give the language-folder path, even in the
    // case where only the copy beside the driver exists.
    if (r.err.find("the driver's DRC file ") != std::string::npos) {
        // The file the language folder should hold, whatever the driver found beside itself.
        EXPECT_NE(r.err.find((kdx / "en-US" / drc_name).string()), std::string::npos) << r.err;
    }
    // Exactly one "kavel: " prefix shows a single message, not one per layer the error passed
    // through.
    EXPECT_EQ(count(r.err, "kavel: "), 1u) << r.err;
    // Nothing of the definition may be printed after the failure.
    EXPECT_EQ(r.out.find("Model:"), std::string::npos) << r.out;
}

// The generator names each instance after its case; googletest requires these names to be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KavelInfoBrokenDrc, ::testing::ValuesIn(kBrokenDrcCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
