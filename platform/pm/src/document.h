// The loaded property tree, shared (read-only) by a PM_Object and its iterators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pm/pm.h"

namespace pm {

struct Value {
    int kind = PM_VALUE_NONE;  // PM_VALUE_TEXT, _INTEGER, _REAL, _BOOLEAN
    std::u16string text;
    std::int32_t integer = 0;
    double real = 0.0;
    bool boolean = false;
};

struct Entry {
    std::u16string name;
    int type = PM_NODE;           // PM_NODE, PM_LIST or PM_PROPERTY
    std::vector<Entry> children;  // members of a node, in file order
    std::vector<Value> values;    // one for a property, the elements of a list
    int list_kind = PM_VALUE_NONE;

    const Entry* find_child(std::u16string_view child_name) const;
};

// What the parser answers: the file's type and its tree (the member "root" of the file).
struct ParsedFile {
    std::int32_t file_type = 0;
    Entry root;
};

// Parses the text of a property file. On failure answers false and a message (in English,
// with the line and column of a syntax error or the path of the offending member).
bool parse_property_file(std::string_view text, ParsedFile& out, std::u16string& message);

// Resolves a path ("\", "\a\b", or "a\b") below `root`; null when a name is missing, a step
// passes through a non-node, or the path has an empty name. `canonical` (when given)
// receives the path in its "\a\b" form ("" for the root).
const Entry* resolve_path(const Entry& root, const char16_t* path, std::u16string* canonical);

}  // namespace pm

struct PM_Document {
    pm::Entry tree;         // the whole tree of the file
    const pm::Entry* root;  // the node chosen as root at load
};
