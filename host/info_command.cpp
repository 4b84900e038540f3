// kavel info: loads the driver and shows what it loaded.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "driver_module.h"

namespace kavel {

namespace {

std::u16string file_name_of(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The language resource module of a driver is named after it: <driver name>Res.dll.
std::u16string resource_module_name(const std::u16string& driver_path) {
  std::u16string name = file_name_of(driver_path);
  std::size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) {
    name.erase(dot);
  }
  return name + u"Res.dll";
}

}  // namespace

int run_info(const HostOptions& options, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "kavel info: unexpected argument '%s'\n", args.front().c_str());
    return 2;
  }
  std::u16string path =
      options.driver_path.empty() ? installed_driver_path() : driver_path_from_argument(options.driver_path);

  DriverModule driver;
  if (!driver.load(path)) {
    // The driver has already told the user why, when its start-up refused.
    std::fprintf(stderr, "kavel: the driver %s could not be loaded: %s (error %u)\n",
                 kvwin::to_utf8(path).c_str(), load_error_text(driver.error()),
                 static_cast<unsigned>(driver.error()));
    return 1;
  }

  std::printf("Driver: %s\n", kvwin::to_utf8(path).c_str());
  const std::u16string wanted = resource_module_name(path);
  for (const std::u16string& loaded : loaded_module_paths()) {
    if (_wcsicmp(file_name_of(loaded).c_str(), wanted.c_str()) == 0) {
      std::printf("Language resource module: %s\n", kvwin::to_utf8(loaded).c_str());
      return 0;
    }
  }
  std::fprintf(stderr, "kavel: the driver loaded no language resource module %s\n",
               kvwin::to_utf8(wanted).c_str());
  return 1;
}

}  // namespace kavel
