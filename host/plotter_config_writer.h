// Writing custom items back into a stored plotter configuration (the JSON file that
// plotter_config.h reads). Only the values of the named items change: every other byte of the
// file -- other fields, other items, spacing, order -- stays as it was. An item the file does
// not name yet is added at the end of its "custom" object, which is added at the end of the
// file's object when the file has none.
#pragma once

#include <string>
#include <vector>

#include "plotter_config.h"

namespace kavel {

// One custom item's value as the configuration file stores it.
struct CustomItemValue {
    std::string name;
    bool is_boolean = false;  // written as true/false, else as a whole number
    long value = 0;
};

// The configuration text with the items set. An empty (or all-blank) text is a new file.
// Throws PlotterConfigError when the text is not a JSON object.
std::string with_custom_items(const std::string& text, const std::vector<CustomItemValue>& items);

// Replaces the file with the text atomically: a new file beside it, flushed to disk, then
// renamed over it (a symbolic link is followed to the file it names). An existing file keeps
// its permissions. Throws PlotterConfigError, naming the file and why, when the file is
// read-only or the new file cannot be written; the earlier file is then untouched.
void replace_config_file(const std::string& path, const std::string& text);

}  // namespace kavel
