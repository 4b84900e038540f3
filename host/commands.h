// The commands of the kavel program. Each command lives in its own source file and is listed
// in the table of commands.cpp.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kavel {

// Options that every command understands.
struct HostOptions {
    std::string driver_path;  // --driver PATH; empty: the installed driver
};

struct Command {
    const char* name;
    const char* usage;    // arguments after the command name
    const char* summary;  // one line for the help text
    int (*run)(const HostOptions& options, const std::vector<std::string>& args);
};

const std::vector<Command>& commands();
// The command of that name in the table; null for none.
const Command* find_command(const char* name);

// --help and -h, where a command takes an option: they ask for the command's usage.
bool is_help_option(const std::string& arg);
// "usage: kavel NAME ARGS", one line, for the named command of the table.
void print_command_usage(const char* name, std::FILE* out);
// kavel NAME --help: the command's usage and what it does, on standard output. Answers the
// exit status, 0.
int show_command_help(const char* name);

class DriverModule;
// Loads the driver the options name (the installed one by default); when it cannot be loaded,
// says why on standard error and answers false.
bool load_driver(const HostOptions& options, DriverModule& driver);

int run_info(const HostOptions& options, const std::vector<std::string>& args);
// kavel info --config FILE: run_info, then the page the device establishes for the configuration.
int run_info_command(const HostOptions& options, const std::vector<std::string>& args);
// kavel plot DRAWING [--config FILE] [-o OUT | --spooler PROGRAM ARG...] [--copies N]
int run_plot(const HostOptions& options, const std::vector<std::string>& args);
// kavel view PRINTERDATA -o PAGE.png [--scale S] [--copy K]
int run_view(const HostOptions& options, const std::vector<std::string>& args);
// kavel configure [--config FILE] [--script FILE] [--screenshot DIR]: 0 after OK, 1 on a
// failure, 2 for wrong arguments, 3 after Cancel.
int run_configure(const HostOptions& options, const std::vector<std::string>& args);

}  // namespace kavel
