// The host's plotter output: plot files replaced atomically, device paths, spooler commands
// started without a shell, and the fault switches of the tests.
#include "plotcfg/plotter_io.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "plotcfg/class_factory.h"
#include "plotcfg/plot_status.h"
#include "plotcfg/plotter_configuration.h"
#include "plotcfg/plotter_definition.h"
#include "plotcfg/plotter_parts.h"
#include "plotcfg/shoebox.h"
#include "win32/path.h"
#include "win32/text.h"

// The process environment, handed unchanged to the spooler by posix_spawn and posix_spawnp.
extern char** environ;

namespace {

// Process-wide fault switches; one-shot countdowns over every write of the process.
struct Fault_Switches {
    // Guards the two countdowns and their values; not_ready is atomic as well, since is_ready
    // reads it without taking the lock.
    std::mutex lock;
    std::atomic<bool> not_ready{false};
    // A countdown of 0 is off; k means the k-th counted write from now takes the fault, after
    // which the countdown stays at 0. The same holds for fail_countdown.
    unsigned long short_countdown = 0;
    std::int32_t short_bytes = 0;
    unsigned long fail_countdown = 0;
    int fail_errno = 0;
};

// A function-local static, made on first use with thread-safe initialisation, so every IO object
// of the process shares one set of switches.
Fault_Switches& faults()
{
    static Fault_Switches switches;
    return switches;
}

// What a write is to do by the fault switches.
struct Write_Fault {
    bool short_write = false;
    std::int32_t short_bytes = 0;
    bool failed_write = false;
    int error_number = 0;
};

// Each call advances both countdowns, so only writes that reach this point count. Example: after
// fault_short_write(3, 10) the first two writes are untouched, the third is cut to 10 bytes and
// later ones are untouched again. Both faults can fire on the same write; write checks the failure
// first.
Write_Fault next_write_fault()
{
    Fault_Switches& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    Write_Fault fault;
    if (f.short_countdown != 0 && --f.short_countdown == 0) {
        fault.short_write = true;
        fault.short_bytes = f.short_bytes;
    }
    if (f.fail_countdown != 0 && --f.fail_countdown == 0) {
        fault.failed_write = true;
        fault.error_number = f.fail_errno;
    }
    return fault;
}

std::string error_text(int error_number)
{
    return std::strerror(error_number);
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Examples: "plot.plt" gives ".", "/plot.plt" gives "/", and "out/a/plot.plt" gives "out/a".
std::string parent_folder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The part after the last slash, or the whole path when there is none: "out/a/plot.plt" gives
// "plot.plt".
std::string file_part(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writing to a pipe or FIFO whose reader has gone raises SIGPIPE, which would end the host.
// While this guard lives SIGPIPE is blocked on this thread; a SIGPIPE that a write raised is
// taken back off the pending set, so the write answers EPIPE and nothing else happens.
class Sigpipe_Guard {
public:
    // Records first whether a SIGPIPE was already pending, so the destructor never takes away one
    // that this guard did not cause; the old mask is saved for restoring.
    Sigpipe_Guard() noexcept
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        m_was_pending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    Sigpipe_Guard(const Sigpipe_Guard&) = delete;
    Sigpipe_Guard& operator=(const Sigpipe_Guard&) = delete;
    ~Sigpipe_Guard()
    {
        // Only a SIGPIPE raised inside the guard is removed: sigtimedwait with a zero timeout
        // takes one pending SIGPIPE without waiting, is retried only when interrupted, and returns
        // -1 with EAGAIN when there is none.
        if (m_raised && !m_was_pending) {
            const timespec no_wait{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &no_wait) < 0 && errno == EINTR) {}
        }
        // The mask is restored only after the pending signal has been taken; unblocking first
        // would deliver it.
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    // Called by write_all when a write answers EPIPE.
    void note_broken_pipe() noexcept { m_raised = true; }

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_was_pending = false;
    bool m_raised = false;
};

}  // namespace

// The standard factory's IO object, given the error handler it reports through; the caller
// receives it as a plain pointer.
KT_Plotter_IO*
KT_Std_Plotter_Class_Factory::KD_Create_Plotter_IO(KT_Smart_Pointer<KT_Error_Handler> error_handler) const
{
    return new KT_Plotter_IO(error_handler);
}

// -1 in m_fd and m_child means no open descriptor and no spooler process.
KT_Plotter_IO::KT_Plotter_IO(KT_Smart_Pointer<KT_Error_Handler> error_handler)
    : m_error_handler(error_handler), m_definition(nullptr), m_plot_status(nullptr), m_kind(Output_Kind::none),
      m_fd(-1), m_child(-1), m_open(false), m_failed(false), m_bytes_written(0), m_completed_documents(0)
{
}

// An open document is abandoned, so a temporary plot file is removed and a running spooler is
// stopped and reaped rather than left behind.
KT_Plotter_IO::~KT_Plotter_IO()
{
    if (m_open)
        abandon();
}

void KT_Plotter_IO::set_definition(KT_Plotter_Definition* definition)
{
    m_definition = definition;
}

// Only the first failure of a document is kept and reported; later ones return at once until
// begin_document clears m_failed. m_failed is set before anything that can throw, so the failure
// survives even when the message cannot be built.
void KT_Plotter_IO::fail(const std::string& text) noexcept
{
    if (m_failed)
        return;
    m_failed = true;
    try {
        m_last_error = "Plot output: " + text;
        if (m_error_handler) {
            const std::u16string wide = kvwin::from_utf8(m_last_error);
            m_error_handler->handle_message(KT_Error_Handler::severity_error, wide.c_str());
        }
    } catch (...) {
        // Out of memory while reporting: the failure itself is kept.
    }
}

// Always leaves m_fd at -1, so a second call closes nothing.
void KT_Plotter_IO::close_fd() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// Starts a fresh document: any open one is abandoned and all per-document state is reset. The
// output is chosen in this order: a plot file name from the plancor shoebox; then, from the IO
// configuration, the port as a plot file when plot-to-file is set, a port starting with '|' as a
// spooler command, or any other non-empty port as a device path. Nothing configured is a failure.
bool KT_Plotter_IO::begin_document(KT_Document_Info*)
{
    if (m_open)
        abandon();
    m_failed = false;
    m_bytes_written = 0;
    m_last_error.clear();
    m_kind = Output_Kind::none;
    m_path.clear();
    m_temporary_path.clear();
    m_arguments.clear();
    m_plot_status = nullptr;

    if (!m_definition) {
        fail("no plotter definition was given to the plotter output");
        return false;
    }

    std::u16string plot_file_name;
    if (KT_Smart_Pointer<KT_Shoebox> shoebox = m_definition->get_shoebox()) {
        if (KT_Smart_Pointer<KT_Plancor_Shoebox> plancor = shoebox->get_plancor_shoebox()) {
            plot_file_name = plancor->get_plot_file_name();
            // The plot status, used later to detect cancellation, comes only from the plancor
            // shoebox; otherwise it stays null.
            m_plot_status = plancor->get_plot_status();
        }
    }

    bool opened = false;
    if (!plot_file_name.empty()) {
        opened = open_plot_file(kvwin::to_posix_path(plot_file_name));
    } else {
        std::u16string port;
        bool plot_to_file = false;
        if (KT_Smart_Pointer<KT_Plotter_Configuration> configuration = m_definition->get_plotter_configuration()) {
            if (KT_Smart_Pointer<KT_Plotter_IO_Configuration> io = configuration->get_io_configuration()) {
                port = io->get_port_name();
                plot_to_file = io->get_plot_to_file();
            }
        }
        if (plot_to_file) {
            if (port.empty())
                fail("plotting to a file, but no plot file name is configured");
            else
                opened = open_plot_file(kvwin::to_posix_path(port));
        } else if (!port.empty() && port[0] == u'|') {
            // The '|' is dropped: a port of "|lpr -P big" runs the command "lpr -P big".
            opened = open_spooler(kvwin::to_utf8(std::u16string_view(port).substr(1)));
        } else if (!port.empty()) {
            opened = open_device(kvwin::to_posix_path(port));
        } else {
            fail("no plot file, port or spooler is configured");
        }
    }
    // A failed open leaves m_open false, so write and end_document do nothing for this document.
    m_open = opened;
    return opened;
}

// Writes go to a new temporary file that finish_plot_file renames over the plot file, so an
// existing plot file is replaced only once the whole plot is written.
bool KT_Plotter_IO::open_plot_file(const std::string& path)
{
    m_kind = Output_Kind::plot_file;
    m_path = path;
    // A name that is empty or ends in '/' has no file part to create.
    if (path.empty() || path.back() == '/') {
        fail("the plot file name " + quoted(path) + " names no file");
        return false;
    }
    struct stat info {};
    // An existing folder is refused and a non-regular file goes to open_device; open_device sends
    // regular files back here, so each hands over only what it would refuse.
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            fail("the plot file " + quoted(path) + " is a folder");
            return false;
        }
        // A device node or FIFO named as the plot file is written in place.
        if (!S_ISREG(info.st_mode))
            return open_device(path);
        // A link to a plot file: the file it names is replaced and the link stays a link.
        struct stat link_info {};
        // lstat is needed because stat follows the link; realpath's result replaces m_path so the
        // rename lands on the linked file. When realpath fails, m_path stays as given.
        if (::lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
            if (char* resolved = ::realpath(path.c_str(), nullptr)) {
                m_path = resolved;
                std::free(resolved);
            }
        }
    }
    // A reference, so target always reads the possibly resolved m_path.
    const std::string& target = m_path;

    // A new file beside the plot file, so that the final rename stays on one file system.
    static std::atomic<unsigned long> counter{0};
    const std::string folder = parent_folder(target);
    // Example: target "/out/a.plt" in process 4242 with counter value 7 gives
    // "/out/.a.plt.4242-7.part"; the static counter is shared by all objects and taken with
    // fetch_add, so concurrent opens in one process try different names.
    const std::string stem = folder + "/." + file_part(target) + "." + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem + std::to_string(counter.fetch_add(1)) + ".part";
        // O_EXCL makes the create fail with EEXIST instead of opening a file that already exists;
        // only EEXIST moves on to the next name, for up to 100 tries. Mode 0666 is reduced by the
        // process umask.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temporary_path = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) {
            fail("cannot create a file in " + quoted(folder) + " for the plot file " + quoted(target) + ": "
                 + error_text(errno));
            return false;
        }
    }
    fail("cannot find a free temporary name beside the plot file " + quoted(target));
    return false;
}

bool KT_Plotter_IO::open_device(const std::string& path)
{
    m_kind = Output_Kind::device;
    m_path = path;
    struct stat info {};
    // Unlike a plot file, a device must already exist.
    if (::stat(path.c_str(), &info) != 0) {
        fail("cannot open the device " + quoted(path) + ": " + error_text(errno));
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        fail("the device " + quoted(path) + " is a folder");
        return false;
    }
    // Writing into a regular file in place would leave the tail of its old contents; a port
    // that names a file is a plot file.
    if (S_ISREG(info.st_mode))
        return open_plot_file(path);

    // Non-blocking open: a FIFO that nobody reads is an error, not a wait without end.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // For a FIFO opened for writing with O_NONBLOCK and no reader, open fails with ENXIO,
        // which gets its own message.
        const int error_number = errno;
        if (error_number == ENXIO)
            fail("nothing reads from " + quoted(path));
        else
            fail("cannot open the device " + quoted(path) + ": " + error_text(error_number));
        return false;
    }
    // Once the device is open, O_NONBLOCK is cleared so later writes wait for the device instead
    // of failing with EAGAIN.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error_number = errno;
        ::close(fd);
        fail("cannot set up the device " + quoted(path) + ": " + error_text(error_number));
        return false;
    }
    m_fd = fd;
    return true;
}

// Splits on spaces, tabs and line ends; single or double quotes group text and are themselves
// dropped, with no escapes. A quote does not end an argument: lpr -P 'big plotter' gives lpr, -P
// and big plotter, and a"b c"d gives ab and cd. An unclosed quote or an empty first argument, as
// from '' x, gives false with no arguments.
bool KT_Plotter_IO::split_command(const std::string& command, std::vector<std::string>& arguments)
{
    arguments.clear();
    std::string current;
    bool in_argument = false;
    char quote = 0;
    for (const char c : command) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                current += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            // Setting in_argument here keeps an empty quoted pair such as "" as an empty argument.
            in_argument = true;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (in_argument)
                arguments.push_back(current);
            current.clear();
            in_argument = false;
        } else {
            current += c;
            in_argument = true;
        }
    }
    if (quote) {
        arguments.clear();
        return false;
    }
    if (in_argument)
        arguments.push_back(current);
    if (arguments.empty() || arguments.front().empty()) {
        arguments.clear();
        return false;
    }
    return true;
}

// The reverse of split_command: plain arguments go as they are, others in single quotes, with each
// single quote written as '"'"'. Example: it's becomes 'it'"'"'s', which split_command turns back
// into it's; an empty argument becomes ''.
std::string KT_Plotter_IO::join_command(const std::vector<std::string>& arguments)
{
    std::string command;
    for (const std::string& argument : arguments) {
        if (!command.empty())
            command += ' ';
        const bool plain = !argument.empty() && argument.find_first_of(" \t\n\r\"'") == std::string::npos;
        if (plain) {
            command += argument;
            continue;
        }
        // Single quotes keep everything but a single quote, which goes in double quotes.
        command += '\'';
        for (const char c : argument) {
            if (c == '\'')
                command += "'\"'\"'";
            else
                command += c;
        }
        command += '\'';
    }
    return command;
}

// Runs the program directly, without a shell, with the pipe's read end as its standard input and
// standard output sent to /dev/null; standard error is inherited.
bool KT_Plotter_IO::open_spooler(const std::string& command)
{
    m_kind = Output_Kind::spooler;
    std::vector<std::string> arguments;
    if (!split_command(command, arguments)) {
        fail("the spooler command " + quoted(command) + " is not usable (no program, or an unclosed quote)");
        return false;
    }
    m_arguments = arguments;
    m_path = arguments.front();

    int pipe_fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child and out of other programs the host starts;
    // the dup2 file action gives the child a standard-input copy of the read end without that
    // flag.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        fail("cannot make a pipe to the spooler: " + error_text(errno));
        return false;
    }

    // argv points into the local arguments vector, which outlives the spawn call; the list ends
    // with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // A program name without '/' is searched for in PATH by posix_spawnp; one with '/' is used as
    // a path.
    const bool search_path = m_path.find('/') == std::string::npos;
    const int result = search_path ? ::posix_spawnp(&child, m_path.c_str(), &actions, nullptr, argv.data(), environ)
                                   : ::posix_spawn(&child, m_path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[0]);
    if (result != 0) {
        ::close(pipe_fds[1]);
        fail("cannot start the spooler " + quoted(m_path) + ": " + error_text(result));
        return false;
    }
    m_child = child;
    m_fd = pipe_fds[1];
    return true;
}

// The not-ready switch answers false even for an open, healthy output.
bool KT_Plotter_IO::is_ready()
{
    if (faults().not_ready)
        return false;
    return m_open && !m_failed && m_fd >= 0;
}

// Loops until all bytes are taken, since write may take only part; EINTR is retried and a write
// that returns 0 counts as EIO. taken holds the bytes written even when it returns false.
bool KT_Plotter_IO::write_all(const unsigned char* data, std::size_t length, std::size_t& taken, int& error_number)
{
    Sigpipe_Guard guard;
    taken = 0;
    while (taken < length) {
        const ssize_t n = ::write(m_fd, data + taken, length - taken);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        error_number = n < 0 ? errno : EIO;
        if (error_number == EPIPE)
            guard.note_broken_pipe();
        return false;
    }
    return true;
}

// Returns the bytes taken. A closed or failed output, or a length of 0 or less, returns 0 without
// a new failure; null data with a positive length is a failure.
std::int32_t KT_Plotter_IO::write(const void* data, std::int32_t length)
{
    if (!m_open || m_failed || m_fd < 0 || length <= 0)
        return 0;
    if (!data) {
        fail("a write without data");
        return 0;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t wanted = static_cast<std::size_t>(length);

    // The fault switches are consulted only here, after the checks above, so skipped writes do not
    // move the countdowns.
    const Write_Fault fault = next_write_fault();
    if (fault.failed_write) {
        fail("cannot write to " + quoted(m_path) + ": " + error_text(fault.error_number));
        return 0;
    }
    bool cut_short = false;
    // A short write cuts only when it asks for fewer bytes than given. Example: length 100 with
    // short_bytes 10 writes 10 bytes, returns 10 and fails with "took only 10 of 100 bytes";
    // short_bytes 0 writes nothing and still fails.
    if (fault.short_write && fault.short_bytes >= 0 && static_cast<std::size_t>(fault.short_bytes) < wanted) {
        wanted = static_cast<std::size_t>(fault.short_bytes);
        cut_short = true;
    }

    std::size_t taken = 0;
    int error_number = 0;
    const bool complete = write_all(bytes, wanted, taken, error_number);
    // Bytes written by a failed call are counted too.
    m_bytes_written += static_cast<std::int64_t>(taken);
    if (!complete) {
        if (error_number == EPIPE && m_kind == Output_Kind::spooler)
            fail("the spooler " + quoted(m_path) + " stopped reading the printer data");
        else
            fail("cannot write to " + quoted(m_path) + ": " + error_text(error_number));
    } else if (cut_short) {
        fail("the output " + quoted(m_path) + " took only " + std::to_string(taken) + " of " + std::to_string(length)
             + " bytes");
    }
    return static_cast<std::int32_t>(taken);
}

// Cancellation is turned into a failure, so a cancelled plot is treated like a failed one: the
// temporary file is removed and the old plot file is left as it was.
bool KT_Plotter_IO::finish_plot_file()
{
    if (!m_failed && m_plot_status && m_plot_status->is_cancelled())
        fail("the plot was cancelled; the plot file " + quoted(m_path) + " was not replaced");
    if (m_failed) {
        close_fd();
        ::unlink(m_temporary_path.c_str());
        return false;
    }
    // EINVAL from fsync, returned for a descriptor that does not support syncing, is not a
    // failure.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        fail("cannot write the plot file " + quoted(m_path) + ": " + error_text(errno));
        close_fd();
        ::unlink(m_temporary_path.c_str());
        return false;
    }
    // m_fd is cleared before close so the descriptor is never closed twice, even on error; close
    // can report deferred write errors, so its result decides success.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        fail("cannot write the plot file " + quoted(m_path) + ": " + error_text(errno));
        ::unlink(m_temporary_path.c_str());
        return false;
    }
    // rename replaces the plot file in one step; the temporary file sits in the same folder, so
    // both are on one file system.
    if (::rename(m_temporary_path.c_str(), m_path.c_str()) != 0) {
        fail("cannot put the plot file " + quoted(m_path) + " in place: " + error_text(errno));
        ::unlink(m_temporary_path.c_str());
        return false;
    }
    return true;
}

// The write end is closed before waiting, so the spooler sees end of input and can finish; waitpid
// is retried on EINTR, and the child is forgotten either way.
bool KT_Plotter_IO::finish_spooler()
{
    close_fd();
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(m_child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    m_child = -1;
    if (waited < 0) {
        fail("cannot learn how the spooler " + quoted(m_path) + " ended: " + error_text(errno));
        return false;
    }
    // Success needs a normal exit with status 0 and no earlier failure in the document, such as a
    // broken pipe.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return !m_failed;
    if (WIFEXITED(status))
        fail("the spooler " + quoted(m_path) + " ended with status " + std::to_string(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status))
        fail("the spooler " + quoted(m_path) + " was ended by signal " + std::to_string(WTERMSIG(status)));
    else
        fail("the spooler " + quoted(m_path) + " ended abnormally");
    return false;
}

// m_open is cleared first, so a second end_document returns false and the destructor does not
// abandon a finished document.
bool KT_Plotter_IO::end_document()
{
    if (!m_open)
        return false;
    m_open = false;
    bool succeeded = false;
    switch (m_kind) {
    case Output_Kind::plot_file: succeeded = finish_plot_file(); break;
    case Output_Kind::device: {
        const int fd = m_fd;
        m_fd = -1;
        // An EINTR from closing a device is not counted as a failure.
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
            fail("cannot finish writing to " + quoted(m_path) + ": " + error_text(errno));
        succeeded = !m_failed;
        break;
    }
    case Output_Kind::spooler: succeeded = finish_spooler(); break;
    case Output_Kind::none: break;
    }
    // Only successful documents count toward m_completed_documents.
    if (succeeded)
        ++m_completed_documents;
    return succeeded;
}

void KT_Plotter_IO::abandon_document() noexcept
{
    if (m_open)
        abandon();
}

// Marks the document failed, so writes return 0 until the next begin_document, and tears down
// whatever output was opened; only the temporary file is removed, never the old plot file, and the
// stopped spooler is reaped so no zombie remains.
void KT_Plotter_IO::abandon() noexcept
{
    m_open = false;
    m_failed = true;
    // An unfinished job must not be printed: stop the spooler before it sees the end of its
    // input as the end of a job.
    if (m_kind == Output_Kind::spooler && m_child > 0)
        ::kill(m_child, SIGTERM);
    close_fd();
    if (m_kind == Output_Kind::plot_file && !m_temporary_path.empty())
        ::unlink(m_temporary_path.c_str());
    if (m_kind == Output_Kind::spooler && m_child > 0) {
        int status = 0;
        while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {}
        m_child = -1;
    }
}

// Each switch setter takes the lock, so next_write_fault never sees a change half made.
void KT_Plotter_IO::fault_not_ready(bool on) noexcept
{
    Fault_Switches& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    f.not_ready = on;
}

// A k of 0 turns the short write off and 1 hits the next counted write; a negative n is stored as
// 0, so that write takes no bytes and fails.
void KT_Plotter_IO::fault_short_write(unsigned long k, std::int32_t n) noexcept
{
    Fault_Switches& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    f.short_countdown = k;
    f.short_bytes = n < 0 ? 0 : n;
}

// The k-th counted write fails before writing anything, reporting error_number through strerror; a
// k of 0 turns it off.
void KT_Plotter_IO::fault_failed_write(unsigned long k, int error_number) noexcept
{
    Fault_Switches& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    f.fail_countdown = k;
    f.fail_errno = error_number;
}

// Puts every switch back to its starting state, including not_ready.
void KT_Plotter_IO::clear_faults() noexcept
{
    Fault_Switches& f = faults();
    std::lock_guard<std::mutex> guard(f.lock);
    f.not_ready = false;
    f.short_countdown = 0;
    f.short_bytes = 0;
    f.fail_countdown = 0;
    f.fail_errno = 0;
}
