/*
 * Runs a child program on a pseudo-terminal made by forkpty and gathers everything it writes into
 * output_, reading from the master end only inside the public calls. wait_for, wait_until,
 * read_until_quiet, type and wait_exit all pull pending output through read_available. wait_until
 * and wait_exit also reap the child with a non-blocking waitpid and set ended_, after which
 * status_ holds the wait status that wait_exit decodes. The destructor kills and reaps a child not
 * yet seen to end, then closes the master.
 */
#include "pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace kvtest {

namespace {

// A bound on every wait, far above what a run takes, so that a broken run fails the test
// instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(60);

}  // namespace

PtyProgram::PtyProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                       const std::vector<std::string>& environment, int rows, int cols)
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    // The parent gets the master descriptor and the child's pid. The child's standard streams are
    // the terminal's other end, already sized rows x cols.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (pid_ == 0) {
        if (chdir(folder.c_str()) != 0) {
            // Exit 126 when the folder cannot be entered and 127 when execv fails; wait_exit
            // reports these codes.
            _exit(126);
        }
        setenv("TERM", "xterm", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        for (const std::string& item : environment) {
            // putenv keeps the pointer, so each entry needs a copy that outlives the call. Added
            // after TERM and LANG, an entry such as TERM=xterm-256color overrides them.
            putenv(strdup(item.c_str()));
        }
        std::vector<char*> argv;
        // argv[0] is the program path, and the array ends with nullptr as execv requires.
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Non-blocking, so the read loop in read_available stops once nothing is pending instead of
    // waiting.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram()
{
    // Only a child not yet reaped is killed and waited for; a reaped pid must not be waited on
    // again.
    if (!ended_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
        close(master_);
    }
}

void PtyProgram::read_available(int timeout_ms)
{
    pollfd poll_fd{master_, POLLIN, 0};
    // Returns without reading on timeout or error; timeout 0 only takes what is already there.
    if (poll(&poll_fd, 1, timeout_ms) <= 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master_, buffer, sizeof buffer);
        // Stops when nothing more is pending or the terminal's other end has closed after the
        // child ended.
        if (got <= 0) {
            return;
        }
        output_.append(buffer, static_cast<std::size_t>(got));
    }
}

bool PtyProgram::wait_for(const std::string& text)
{
    return wait_until([this, &text] { return output_.find(text) != std::string::npos; });
}

bool PtyProgram::wait_until(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        read_available(50);
        // Polls for the end without blocking; once ended_ is set, the pid is not waited on again.
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
        }
        if (ended_) {
            // One last drain takes output written just before the end, and done gets one more
            // chance; false means the condition never came.
            read_available(0);
            return done();
        }
    }
    return true;
}

void PtyProgram::read_until_quiet()
{
    // before starts at npos, so at least one read happens; the loop stops after a 100 ms read that
    // added nothing.
    for (std::size_t before = std::string::npos; before != output_.size();) {
        before = output_.size();
        read_available(100);
    }
}

void PtyProgram::type(const std::string& keys)
{
    // The program reads a lone Escape as Escape only when nothing follows it at once.
    const bool lone_escape = keys == keys::kEscape;
    if (lone_escape) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::size_t done = 0;
    while (done < keys.size()) {
        const ssize_t written = write(master_, keys.data() + done, keys.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else {
            // While the terminal takes no more input, reading the program's output lets a program
            // blocked on writing go on and take the keys.
            read_available(10);
        }
    }
    if (lone_escape) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Takes whatever the program answered at once.
    read_available(0);
}

void PtyProgram::signal(int signal_number)
{
    kill(pid_, signal_number);
}

int PtyProgram::wait_exit()
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!ended_) {
        read_available(50);
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            // After the deadline the child is killed and reaped with a blocking wait, and -1 is
            // returned.
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            ended_ = true;
            return -1;
        }
    }
    read_available(0);
    if (WIFEXITED(status_)) {
        return WEXITSTATUS(status_);
    }
    // A child ended by SIGTERM (15) gives 128 + 15 = 143.
    return WIFSIGNALED(status_) ? 128 + WTERMSIG(status_) : -1;
}

}  // namespace kvtest
