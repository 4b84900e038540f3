// kavel info, run as a program: on the built runtime tree, and on copies of it with the
// language resource module moved or removed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kNotFoundText = "DLL not found: ZANTO_MR36X58X_en15_32_12Res.dll";

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
    ++n;
  }
  return n;
}

class TempDir {
public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kv-kavel-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

RunResult run_kavel(const fs::path& program, const std::string& args, const fs::path& scratch) {
  fs::path out = scratch / "stdout.txt";
  fs::path err = scratch / "stderr.txt";
  // Runs in the scratch folder, so that relative arguments are taken from there.
  std::string command = "cd '" + scratch.string() + "' && env -u KAVEL_LANGUAGE '" + program.string() + "' " + args + " >'" + out.string() + "' 2>'" +
                        err.string() + "' </dev/null";
  int status = std::system(command.c_str());
  RunResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

// A copy of the runtime tree: the program and the driver copied, the libraries linked.
fs::path copy_tree(const fs::path& root) {
  fs::create_directories(root / "bin");
  fs::create_directories(root / "lib" / "kdx");
  fs::copy_file(KV_TEST_KAVEL, root / "bin" / "kavel");
  for (const fs::directory_entry& e : fs::directory_iterator(KV_TEST_LIB_DIR)) {
    if (e.is_regular_file() && e.path().extension() == ".so") {
      fs::create_symlink(e.path(), root / "lib" / e.path().filename());
    }
  }
  fs::copy_file(KV_TEST_DRIVER, root / "lib" / "kdx" / fs::path(KV_TEST_DRIVER).filename());
  return root / "bin" / "kavel";
}

const std::string kResourceName = fs::path(KV_TEST_RESOURCE).filename().string();

TEST(KavelInfo, PrintsTheLanguageResourceModuleOfTheInstalledDriver) {
  TempDir scratch;
  RunResult r = run_kavel(KV_TEST_KAVEL, "info", scratch.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Language resource module: " + std::string(KV_TEST_RESOURCE)), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(KavelInfo, UsesTheModuleBesideTheDriverWhenTheLanguageFolderHasNone) {
  TempDir scratch;
  fs::path kavel = copy_tree(scratch.path() / "tree");
  fs::path beside = scratch.path() / "tree" / "lib" / "kdx" / kResourceName;
  fs::copy_file(KV_TEST_RESOURCE, beside);
  RunResult r = run_kavel(kavel, "info", scratch.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Language resource module: " + beside.string()), std::string::npos) << r.out;
}

TEST(KavelInfo, WithoutTheResourceModuleShowsTheMessageOnceAndFails) {
  TempDir scratch;
  fs::path kavel = copy_tree(scratch.path() / "tree");
  RunResult r = run_kavel(kavel, "info", scratch.path());
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(count(r.err, kNotFoundText), 1u) << r.err;
  EXPECT_EQ(r.out.find("Language resource module"), std::string::npos) << r.out;
}

TEST(KavelInfo, DriverOptionLoadsTheGivenModule) {
  TempDir scratch;
  fs::path kavel = copy_tree(scratch.path() / "tree");
  // A second installation; its driver has no module beside it, only in its language folder.
  copy_tree(scratch.path() / "other");
  fs::path other_kdx = scratch.path() / "other" / "lib" / "kdx";
  fs::create_directories(other_kdx / "en-US");
  fs::copy_file(KV_TEST_RESOURCE, other_kdx / "en-US" / kResourceName);
  // A relative path is taken from the current folder.
  RunResult r = run_kavel(kavel, "info --driver other/lib/kdx/" + fs::path(KV_TEST_DRIVER).filename().string(),
                          scratch.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Language resource module: " + (other_kdx / "en-US" / kResourceName).string()),
            std::string::npos)
      << r.out;
}

TEST(KavelInfo, MissingDriverFileIsAClearError) {
  TempDir scratch;
  RunResult r = run_kavel(KV_TEST_KAVEL, "info --driver '" + (scratch.path() / "none.kdx").string() + "'",
              scratch.path());
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("none.kdx"), std::string::npos) << r.err;
  EXPECT_EQ(count(r.err, kNotFoundText), 0u);
}

TEST(KavelInfo, UnknownCommandIsAUsageError) {
  TempDir scratch;
  RunResult r = run_kavel(KV_TEST_KAVEL, "frobnicate", scratch.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("unknown command"), std::string::npos) << r.err;
}

}  // namespace
