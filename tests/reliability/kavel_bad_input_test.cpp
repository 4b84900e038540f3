// kavel plot under bad input, each in a runtime tree of its own (the program, its drv folder,
// the libraries, the driver with its language folder and DRC file): missing, unreadable,
// truncated and malformed drawing, configuration and DRC files; an output that cannot be
// written or a full disk; a missing print-command module. Each ends with a message that names
// the file or the field and a non-zero exit, and an earlier plot file is never replaced.
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <spawn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kDriverName = "zanto_mr36x58x_en15_32_12";
const char* const kModules[] = {"Z_PNK204.DLL", "Z_PRB266.DLL", "Z_PTX41B.DLL", "Z_PSV3KA.DLL"};
const char* const kEarlier = "an earlier plot";

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

struct KavelRun {
    int exit_code = -1;
    std::string errors;
};

class ReliabilityKavel : public ::testing::Test {
protected:
    // A runtime tree of our own: bin/kavel, bin/drv/, lib/*.so, lib/kdx/<driver>.kdx,
    // lib/kdx/en-US/<driver>Res.dll and <driver>.DRC. Libraries and modules are linked, the
    // program, the driver and the DRC file are copied so that a test can change them.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kavel-bad-input-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        const fs::path built_bin = fs::path(KV_TEST_KAVEL).parent_path();
        const fs::path built_lib = built_bin.parent_path() / "lib";
        fs::create_directories(root_ / "bin/drv");
        fs::create_directories(root_ / "lib/kdx/en-US");
        fs::copy_file(KV_TEST_KAVEL, root_ / "bin/kavel");
        for (const char* module : kModules) {
            fs::create_symlink(built_bin / "drv" / module, root_ / "bin/drv" / module);
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(built_lib)) {
            if (entry.is_regular_file()) {
                fs::create_symlink(entry.path(), root_ / "lib" / entry.path().filename());
            }
        }
        const std::string name = kDriverName;
        fs::copy_file(built_lib / "kdx" / (name + ".kdx"), root_ / "lib/kdx" / (name + ".kdx"));
        fs::copy_file(built_lib / "kdx/en-US" / (name + "Res.dll"), root_ / "lib/kdx/en-US" / (name + "Res.dll"));
        fs::copy_file(KV_TEST_DRC, drc());

        write_text(drawing(), R"({"name": "Bad.dwg", "elements": [{"type": "clear"},
            {"type": "line", "from": [10, 10], "to": [100, 50], "width": 0.5, "color": "#FF0000"}]})");
        write_text(config(), R"json({"media_source": "P0", "media_size": "A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)",
            "res_color_mem": "Monochrome", "resolution": 0, "copies": 1})json");
        fs::create_directories(root_ / "out");
        write_text(output(), kEarlier);
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path drc() const { return root_ / "lib/kdx/en-US" / (std::string(kDriverName) + ".DRC"); }
    fs::path drawing() const { return root_ / "plan.json"; }
    fs::path config() const { return root_ / "plotter.json"; }
    fs::path output() const { return root_ / "out/plan.prn"; }

    // kavel plot DRAWING --config CONFIG -o OUT, with standard error kept.
    KavelRun plot(const std::string& drawing_path, const std::string& config_path, const std::string& out)
    {
        std::vector<std::string> args = {
            (root_ / "bin/kavel").string(), "plot", drawing_path, "--config", config_path, "-o", out};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        const std::string errors = (root_ / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child = 0;
        KavelRun run;
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
                run.exit_code = WEXITSTATUS(status);
            }
        }
        posix_spawn_file_actions_destroy(&actions);
        run.errors = read_text(errors);
        return run;
    }
    KavelRun plot() { return plot(drawing().string(), config().string(), output().string()); }

    // A failed plot: non-zero exit, a message naming each of `names`, the earlier plot file as
    // it was and no file of the plot left beside it.
    void expect_refused(const KavelRun& run, const std::vector<std::string>& names)
    {
        EXPECT_NE(run.exit_code, 0);
        EXPECT_NE(run.exit_code, -1) << "kavel did not end by itself";
        for (const std::string& name : names) {
            EXPECT_NE(run.errors.find(name), std::string::npos) << "the message does not name " << name;
        }
        EXPECT_EQ(read_text(output()), kEarlier);
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "out")) {
            if (entry.path() != output()) {
                left.push_back(entry.path().filename().string());
            }
        }
        EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? "" : left.front());
        std::printf("  exit %d: %s", run.exit_code, run.errors.c_str());
    }

    fs::path root_;
};

TEST_F(ReliabilityKavel, TheTreeItselfPlots)
{
    const KavelRun run = plot();
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    const std::string data = read_text(output());
    EXPECT_EQ(data.compare(0, 4, "RaS2"), 0);
}

TEST_F(ReliabilityKavel, BadDrawingFiles)
{
    const std::string good = read_text(drawing());
    struct Case {
        const char* what;
        std::string text;  // empty: no file
        std::string named;
    };
    const Case cases[] = {
        {"missing", "", "plan.json"},
        {"empty", " ", "plan.json"},
        {"truncated", good.substr(0, good.size() / 2), "plan.json"},
        {"not JSON", "\x89PNG\r\n\x1a\n", "plan.json"},
        {"wrong field type", R"({"elements": [{"type": "line", "from": "here", "to": [1, 2]}]})", "from"},
        {"unknown element", R"({"elements": [{"type": "spline", "points": [[0, 0]]}]})", "spline"},
        {"missing picture", R"({"elements": [{"type": "image", "file": "gone.png", "at": [0, 0], "width": 5}]})",
         "gone.png"},
        // A number beyond every type the reader knows (found by fuzzing: it escaped the reader).
        {"number too large", R"({"elements": [{"type": "dot", "at": [1e2001, 0]}]})", "plan.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(drawing());
        if (!c.text.empty()) {
            write_text(drawing(), c.text);
        }
        expect_refused(plot(), {c.named});
    }
    // A folder where the drawing should be (unreadable as a file, also for the superuser).
    fs::remove(drawing());
    fs::create_directories(drawing());
    expect_refused(plot(), {"plan.json"});
}

TEST_F(ReliabilityKavel, BadConfigurationFiles)
{
    const std::string good = read_text(config());
    struct Case {
        const char* what;
        std::string text;
        std::string named;
    };
    const Case cases[] = {
        {"missing", "", "plotter.json"},
        {"truncated", good.substr(0, good.size() / 2), "plotter.json"},
        {"unknown field", R"({"colour": 3})", "colour"},
        {"value out of range", R"({"custom": {"Device_ID": 99}})", "Device_ID"},
        {"unknown media size", R"({"media_size": "Z9_Paper"})", "Z9_Paper"},
        {"wrong type", R"({"copies": "two"})", "copies"},
        // A number beyond every type the reader knows (found by fuzzing: it escaped the reader).
        {"number too large", R"({"copies": 6E666666666660420612})", "plotter.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(config());
        if (!c.text.empty()) {
            write_text(config(), c.text);
        }
        expect_refused(plot(), {c.named});
    }
    fs::remove(config());
    fs::create_directories(config());
    expect_refused(plot(), {"plotter.json"});
}

TEST_F(ReliabilityKavel, BadDrcFiles)
{
    const std::string good = read_text(drc());
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", " "},
        {"truncated", good.substr(0, good.size() / 2)},
        {"another file type", R"({"file_type": 3, "root": {}})"},
        {"duplicate names", R"({"file_type": 5, "root": {"a": 1, "a": 2}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_text(drc(), c.text);
        // The property-file library names the file as the driver handed it over.
        expect_refused(plot(), {std::string(kDriverName) + ".DRC"});
    }
    // The driver's own message for these names only the step; kavel adds the file and, when
    // it can tell, what is wrong with it.
    fs::remove(drc());
    expect_refused(plot(), {"the driver's DRC file " + drc().string() + ": does not exist"});
    // A well-formed file without the printer's directory node: the driver reports the
    // iterator it could not make.
    write_text(drc(), R"({"file_type": 5, "root": {"media": {}}})");
    expect_refused(plot(), {"pIter", "in the driver's DRC file " + drc().string()});
}

TEST_F(ReliabilityKavel, OutputsThatCannotBeWritten)
{
    // A folder that does not exist, and a folder that is a regular file.
    SCOPED_TRACE("no folder");
    // kavel names the folder it cannot write in before anything is drawn.
    KavelRun run = plot(drawing().string(), config().string(), (root_ / "missing/plan.prn").string());
    expect_refused(run, {(root_ / "missing").string(), "No such file or directory"});
    write_text(root_ / "file", "x");
    run = plot(drawing().string(), config().string(), (root_ / "file/plan.prn").string());
    expect_refused(run, {(root_ / "file").string(), "Not a directory"});
    // Neither message names the temporary file the plot would have been written to first.
    EXPECT_EQ(run.errors.find(".kavel-"), std::string::npos) << run.errors;
    // A full disk.
    run = plot(drawing().string(), config().string(), "/dev/full");
    expect_refused(run, {"/dev/full"});
}

TEST_F(ReliabilityKavel, MissingPrintCommandModule)
{
    fs::remove(root_ / "bin/drv/Z_PNK204.DLL");
    expect_refused(plot(), {"Z_PNK204.DLL"});
    // A sibling the module record names is missing too.
    fs::create_symlink(fs::path(KV_TEST_KAVEL).parent_path() / "drv/Z_PNK204.DLL", root_ / "bin/drv/Z_PNK204.DLL");
    // The driver passes on only the module's error code; the module's own report names it.
    fs::remove(root_ / "bin/drv/Z_PRB266.DLL");
    expect_refused(plot(), {"API Call Procedure Violation", "Z_PRB266.DLL\" does not exist"});
}

}  // namespace
