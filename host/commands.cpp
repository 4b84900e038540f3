#include "commands.h"

namespace kavel {

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {"info", "", "load the driver and show what it loaded", &run_info},
  };
  return table;
}

}  // namespace kavel
