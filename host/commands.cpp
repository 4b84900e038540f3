#include "commands.h"

namespace kavel {

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"info", "[--config FILE]", "load the driver and show what it loaded (and the page of a configuration)", &run_info_command},
  };
  return table;
}

}  // namespace kavel
