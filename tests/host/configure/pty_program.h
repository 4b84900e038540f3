// A program run on a pseudo-terminal of a given size, as a person would run it in a terminal
// window: the test reads what it draws and types keys to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kvtest {

// Keys as an xterm sends them (TERM=xterm, keypad transmit mode, which ncurses turns on).
namespace keys {
inline constexpr const char* kTab = "\t";
inline constexpr const char* kBackTab = "\x1b[Z";
inline constexpr const char* kEnter = "\r";
inline constexpr const char* kEscape = "\x1b";
inline constexpr const char* kSpace = " ";
inline constexpr const char* kUp = "\x1bOA";
inline constexpr const char* kDown = "\x1bOB";
inline constexpr const char* kRight = "\x1bOC";
inline constexpr const char* kLeft = "\x1bOD";
inline constexpr const char* kF4 = "\x1bOS";
}  // namespace keys

class PtyProgram {
public:
    // Starts `program` with `args` on a new pseudo-terminal of rows x cols, in `folder`, with
    // `environment` ("NAME=value") added to TERM=xterm and a UTF-8 locale.
    PtyProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               const std::vector<std::string>& environment, int rows, int cols);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Reads what the program draws until `text` has appeared (counted from the start) or the
    // program has ended; a generous bound keeps a broken program from hanging the test.
    bool wait_for(const std::string& text);
    // The same until `done` answers true, asked again whenever more has been read.
    bool wait_until(const std::function<bool()>& done);
    // Reads until the program has written nothing more for a moment: then a screen it was
    // drawing is whole.
    void read_until_quiet();
    // Types the keys. An Escape key alone is given its own moment, so that it is not read as
    // the start of another key.
    void type(const std::string& keys);
    // Signals the program.
    void signal(int signal_number);
    // Waits for the end (bounded as above; then kills it); the exit status, 128 + the signal
    // for a program a signal ended, -1 when it had to be killed.
    int wait_exit();

    // Everything the program wrote to the terminal (standard output and error).
    const std::string& output() const { return output_; }

private:
    void read_available(int timeout_ms);

    int master_ = -1;
    int pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
    std::string output_;
};

}  // namespace kvtest
