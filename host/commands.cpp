/*
 * Holds kavel's table of commands and the helpers that look a command up by name, print its usage
 * or help, and load the driver a command needs. commands() builds the table once; find_command,
 * print_command_usage and show_command_help all search that same table, so a name missing from it
 * prints nothing.
 */
#include "commands.h"

#include <cstdio>
#include <cstring>

#include "driver_module.h"
#include "win32/text.h"

namespace kavel {

const std::vector<Command>& commands()
{
    // A function-local static is built on the first call and lives until exit, so the Command
    // pointers find_command hands out stay valid for the whole run.
    static const std::vector<Command> table = {
        {"info", "[--config FILE]", "load the driver and show what it loaded (and the page of a configuration)",
         &run_info_command},
        {"plot", "DRAWING [--config PLOTTER.json] [-o OUT | --spooler PROGRAM [ARG...]] [--copies N]",
         "plot a drawing file to printer data", &run_plot},
        {"view", "PRINTERDATA -o PAGE.png [--scale S] [--copy K]", "decode printer data into a PNG picture", &run_view},
        {"configure", "[--config FILE] [--script FILE] [--screenshot DIR]",
         "change the driver's custom properties in its dialog (exit 3: cancelled)", &run_configure},
    };
    return table;
}

bool is_help_option(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

const Command* find_command(const char* name)
{
    // A linear search in table order where the first exact, case-sensitive match wins; name must
    // not be null, since strcmp is given it directly.
    for (const Command& c : commands()) {
        if (std::strcmp(c.name, name) == 0) {
            return &c;
        }
    }
    return nullptr;
}

void print_command_usage(const char* name, std::FILE* out)
{
    if (const Command* c = find_command(name)) {
        std::fprintf(out, "usage: kavel %s %s\n", c->name, c->usage);
    }
}

int show_command_help(const char* name)
{
    // An unknown name prints neither the usage nor the summary, yet the answer is still exit
    // status 0.
    print_command_usage(name, stdout);
    if (const Command* c = find_command(name)) {
        std::printf("\n%s\n", c->summary);
    }
    return 0;
}

bool load_driver(const HostOptions& options, DriverModule& driver)
{
    // An empty --driver value selects the installed driver; any other value goes through
    // driver_path_from_argument before the load.
    const std::u16string path =
        options.driver_path.empty() ? installed_driver_path() : driver_path_from_argument(options.driver_path);
    if (driver.load(path)) {
        return true;
    }
    // When the driver's start-up refused, it has already told the user why.
    std::fprintf(stderr, "kavel: the driver %s could not be loaded: %s (error %u)\n", kvwin::to_utf8(path).c_str(),
                 load_error_text(driver.error()), static_cast<unsigned>(driver.error()));
    return false;
}

}  // namespace kavel
