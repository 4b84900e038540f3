// Where the dialogs of kavel configure get their input: a person at the terminal (the
// terminal display backend's screens) or a script of input events (win32/input.h, one event
// a line). Both give the dialogs the same events. Either can also take a PNG picture of each
// dialog as it opens, and the script one after its last step.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace kavel {

class ConfigureInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConfigureInput {
public:
    virtual ~ConfigureInput() = default;

    // For its length, this input's display backend is the process's (the terminal backend
    // comes back afterwards, for the messages that follow).
    class Run {
    public:
        explicit Run(ConfigureInput& input) : input_(input) { input_.begin(); }
        ~Run() { input_.end(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        ConfigureInput& input_;
    };

    // Why the run could not be completed as asked (a script line that cannot be given, a
    // script that ended with a dialog open); empty when nothing went wrong.
    virtual std::string failure() const = 0;

protected:
    virtual void begin() = 0;
    virtual void end() = 0;
};

// A person at the terminal. Throws ConfigureInputError when standard input and output are
// not a terminal (nobody could answer the dialog) or the picture folder cannot be made.
std::unique_ptr<ConfigureInput> terminal_input(const std::string& screenshot_dir);

// The events of a script file. Throws ConfigureInputError when the file cannot be read or a
// line is not an event (naming the line), or the picture folder cannot be made.
std::unique_ptr<ConfigureInput> script_input(const std::string& script_path, const std::string& screenshot_dir);

// Gives the terminal back as it was before a dialog screen opened; for a signal handler.
void restore_terminal_on_signal() noexcept;

}  // namespace kavel
