// kavel: the host program. Loads the ZANTO MR36x58x driver as the Kavel plot system does.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "commands.h"

namespace {

void print_usage(std::FILE* out)
{
    std::fprintf(out, "usage: kavel COMMAND [--driver PATH] [ARGS]\n\ncommands:\n");
    for (const kavel::Command& c : kavel::commands()) {
        std::fprintf(out, "  %-10s %-30s %s\n", c.name, c.usage, c.summary);
    }
    std::fprintf(out, "\n  --driver PATH  load this driver module instead of the installed one\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // No command prints usage to standard error and exits with 2; an explicit --help or -h prints
    // it to standard output and exits with 0.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        print_usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }

    const kavel::Command* command = kavel::find_command(argv[1]);
    if (command == nullptr) {
        std::fprintf(stderr, "kavel: unknown command '%s'\n", argv[1]);
        print_usage(stderr);
        return 2;
    }

    kavel::HostOptions options;
    std::vector<std::string> args;
    // --driver may appear anywhere after the command, and a later one replaces an earlier one; all
    // other arguments go to the command in their order.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--driver") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kavel: --driver needs a path\n");
                return 2;
            }
            options.driver_path = argv[++i];
        } else {
            args.emplace_back(argv[i]);
        }
    }

    // What the driver shows a person (message boxes) goes to the terminal.
    kvwin::set_display_backend(std::make_shared<kvwin::TerminalBackend>());
    // The display backend is set before any command runs, so message boxes from the driver appear
    // on the terminal.
    return command->run(options, args);
}
