#include "commands.h"

namespace kavel {

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"info", "[--config FILE]", "load the driver and show what it loaded (and the page of a configuration)", &run_info_command},
      {"plot", "DRAWING [--config FILE] [-o OUT] [--copies N]", "plot a drawing file to printer data", &run_plot},
      {"view", "PRINTERDATA -o PAGE.png [--scale S]", "decode printer data into a PNG picture", &run_view},
  };
  return table;
}

}  // namespace kavel
