// Property-file parser: a SAX handler over nlohmann-json that builds the property tree
// directly, so that every rule of the format (no null, lists of one kind of plain value,
// unique names, bounded nesting, 32-bit integers) is checked while the file is read.
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "document.h"
#include "win32/text.h"

namespace pm {

// Turns the text of a property file into a tree of Entry values and resolves paths in that tree.
// parse_property_file feeds the text to nlohmann's SAX parser with a TreeBuilder. The builder
// keeps one frame per open object or array and appends each member to the entry on top; a broken
// rule stops the parse with a message naming the path. take_header then checks the top-level
// object and moves its "root" member out. find_child answers the first child with exactly that
// name, and resolve_path walks the tree one name at a time with it.
const Entry* Entry::find_child(std::u16string_view child_name) const
{
    for (const Entry& child : children) {
        if (child.name == child_name) {
            return &child;
        }
    }
    return nullptr;
}

// A leading backslash is optional, and "\" or an empty path answers the root with canonical "".
// For example, "\a\b" finds child a of the root, then child b of a, and builds "\a\b". Two
// backslashes in a row give an empty name and answer null, and so does any step below a list or a
// property.
const Entry* resolve_path(const Entry& root, const char16_t* path, std::u16string* canonical)
{
    if (path == nullptr) {
        return nullptr;
    }
    std::u16string_view rest(path);
    if (!rest.empty() && rest.front() == u'\\') {
        rest.remove_prefix(1);
    }
    std::u16string built;
    const Entry* entry = &root;
    while (!rest.empty()) {
        const std::size_t cut = rest.find(u'\\');
        const std::u16string_view name = rest.substr(0, cut);
        if (name.empty() || entry->type != PM_NODE) {
            return nullptr;
        }
        entry = entry->find_child(name);
        if (entry == nullptr) {
            return nullptr;
        }
        built.push_back(u'\\');
        built.append(name);
        if (cut == std::u16string_view::npos) {
            rest = {};
        } else {
            rest.remove_prefix(cut + 1);
            if (rest.empty()) {
                return nullptr;  // a trailing backslash leaves an empty name
            }
        }
    }
    // canonical is written only on success, so a failed lookup leaves the caller's string as it
    // was.
    if (canonical != nullptr) {
        *canonical = std::move(built);
    }
    return entry;
}

namespace {

using json = nlohmann::json;

// nlohmann calls these methods in document order, and answering false stops the parse. fail keeps
// the message that parse_property_file reports. The bottom frame is m_top, the unnamed top-level
// object.
class TreeBuilder {
public:
    explicit TreeBuilder(Entry& top) : m_top(top) {}

    const std::u16string& message() const { return m_message; }

    bool null() { return fail(u"null is no property value"); }
    bool boolean(bool value)
    {
        Value v;
        v.kind = PM_VALUE_BOOLEAN;
        v.boolean = value;
        return add_value(std::move(v));
    }
    bool number_integer(json::number_integer_t value) { return add_integer(value, false); }
    // An unsigned value above 2147483647, such as 3000000000, goes to add_integer flagged as too
    // large instead of being converted to a signed type.
    bool number_unsigned(json::number_unsigned_t value)
    {
        if (value > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int32_t>::max())) {
            return add_integer(0, true);
        }
        return add_integer(static_cast<json::number_integer_t>(value), false);
    }
    bool number_float(json::number_float_t value, const json::string_t&)
    {
        Value v;
        v.kind = PM_VALUE_REAL;
        v.real = value;
        return add_value(std::move(v));
    }
    // The text is converted from UTF-8 to UTF-16. A NUL inside is refused because values are
    // handed out NUL-terminated and would end early.
    bool string(json::string_t& value)
    {
        Value v;
        v.kind = PM_VALUE_TEXT;
        v.text = kvwin::from_utf8(value);
        if (v.text.find(u'\0') != std::u16string::npos) {
            return fail(u"a text holds a NUL character");
        }
        return add_value(std::move(v));
    }
    bool binary(json::binary_t&) { return fail(u"binary values are not supported"); }

    bool start_object(std::size_t)
    {
        if (m_stack.empty()) {
            // Once the bottom frame has closed, the stack is empty again, and m_started is what
            // marks a second object as a second top-level value.
            if (m_started) {
                return fail(u"more than one top-level value");
            }
            m_started = true;
            m_top.type = PM_NODE;
            m_stack.push_back(Frame{&m_top, {}, {}});
            return true;
        }
        Entry* parent = m_stack.back().entry;
        if (parent->type == PM_LIST) {
            return fail(u"a list holds plain values only, not objects");
        }
        // The stack holds the top-level frame plus the open nodes. A new object is refused once
        // the stack has 33 frames, so the top-level object can hold at most 32 levels of nested
        // objects, root included.
        if (static_cast<int>(m_stack.size()) > PM_MAX_DEPTH) {
            return fail(u"nodes are nested more than 32 levels deep");
        }
        Entry* node = add_member(PM_NODE);
        m_stack.push_back(Frame{node, {}, {}});
        return true;
    }
    // The backslash is refused in names because resolve_path reads it as a separator. Duplicates
    // are found by the raw UTF-8 name in this node's own set, so the same name may appear in
    // different nodes.
    bool key(json::string_t& value)
    {
        Frame& frame = m_stack.back();
        frame.key = kvwin::from_utf8(value);
        if (frame.key.empty()) {
            return fail(u"a member has an empty name");
        }
        if (frame.key.find(u'\\') != std::u16string::npos || frame.key.find(u'\0') != std::u16string::npos) {
            return fail(u"the name \"" + frame.key + u"\" holds a backslash or a NUL character");
        }
        if (!frame.names.insert(value).second) {
            return fail(u"the name \"" + frame.key + u"\" appears twice");
        }
        return true;
    }
    bool end_object()
    {
        m_stack.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        if (m_stack.empty()) {
            return fail(u"the file holds no JSON object");
        }
        if (m_stack.back().entry->type == PM_LIST) {
            return fail(u"a list holds plain values only, not lists");
        }
        Entry* list = add_member(PM_LIST);
        m_stack.push_back(Frame{list, {}, {}});
        return true;
    }
    bool end_array()
    {
        m_stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        // nlohmann's text reads "[json.exception.parse_error.101] parse error at line L,
        // column C: ..."; keep what follows the bracketed id.
        std::string text = error.what();
        if (const std::size_t close = text.find("] "); close != std::string::npos) {
            text.erase(0, close + 2);
        }
        m_message = kvwin::from_utf8(text);
        return false;
    }

private:
    struct Frame {
        Entry* entry;
        std::u16string key;                     // name of the member being read
        std::unordered_set<std::string> names;  // names met so far in this node
    };

    // Builds the path for messages from frame 1 upward, skipping the top-level object, and adds
    // the current key when the top frame is a node. For example, an error at member pens of root
    // reads "\root\pens". The key is not cleared after use, so it names the last member read in
    // that node.
    std::u16string where() const
    {
        std::u16string path;
        for (std::size_t i = 1; i < m_stack.size(); ++i) {
            path += u'\\';
            path += m_stack[i].entry->name;
        }
        if (!m_stack.empty() && m_stack.back().entry->type == PM_NODE && !m_stack.back().key.empty()) {
            path += u'\\';
            path += m_stack.back().key;
        }
        return path.empty() ? std::u16string(u"\\") : path;
    }

    bool fail(const std::u16string& what)
    {
        m_message = what + u" (at " + where() + u")";
        return false;
    }

    // Answers a pointer into the parent's children vector. The pointer stays valid while its frame
    // is open, because the parse adds nothing to that parent until the child's object or array
    // closes. The new member takes the parent frame's current key as its name.
    Entry* add_member(int type)
    {
        Frame& frame = m_stack.back();
        Entry child;
        child.name = frame.key;
        child.type = type;
        frame.entry->children.push_back(std::move(child));
        return &frame.entry->children.back();
    }

    bool add_integer(json::number_integer_t value, bool too_large)
    {
        if (too_large || value < std::numeric_limits<std::int32_t>::min()
            || value > std::numeric_limits<std::int32_t>::max()) {
            return fail(u"an integer is out of the 32-bit range (write a real number with a decimal point)");
        }
        Value v;
        v.kind = PM_VALUE_INTEGER;
        v.integer = static_cast<std::int32_t>(value);
        return add_value(std::move(v));
    }

    // In a node, the value becomes a property named by the current key, with list_kind recording
    // the value's kind. In a list, it becomes the next element. With no frame open, the value is
    // at the top level or after the top-level object, and it is refused.
    bool add_value(Value value)
    {
        if (m_stack.empty()) {
            return fail(u"the file holds no JSON object");
        }
        Entry* container = m_stack.back().entry;
        if (container->type == PM_NODE) {
            Entry* property = add_member(PM_PROPERTY);
            property->list_kind = value.kind;
            property->values.push_back(std::move(value));
            return true;
        }
        return add_element(*container, std::move(value));
    }

    // Lists hold one kind of value; integers among reals become reals.
    bool add_element(Entry& list, Value value)
    {
        // For example, [1, 2.5] first makes the list integer, then 2.5 turns the earlier 1 into
        // 1.0 and the list into real. [2.5, 3] stores 3 as 3.0. A boolean after an integer is
        // refused, and an empty list keeps kind PM_VALUE_NONE.
        const bool numeric_mix = (list.list_kind == PM_VALUE_INTEGER && value.kind == PM_VALUE_REAL)
            || (list.list_kind == PM_VALUE_REAL && value.kind == PM_VALUE_INTEGER);
        if (list.list_kind != PM_VALUE_NONE && list.list_kind != value.kind && !numeric_mix) {
            return fail(u"a list mixes values of different types");
        }
        if (numeric_mix) {
            if (list.list_kind == PM_VALUE_INTEGER) {
                for (Value& earlier : list.values) {
                    earlier.kind = PM_VALUE_REAL;
                    earlier.real = earlier.integer;
                }
            } else {
                value.real = value.integer;
            }
            value.kind = PM_VALUE_REAL;
            list.list_kind = PM_VALUE_REAL;
        } else {
            list.list_kind = value.kind;
        }
        list.values.push_back(std::move(value));
        return true;
    }

    Entry& m_top;
    std::vector<Frame> m_stack;
    bool m_started = false;
    std::u16string m_message;
};

// The top-level object: "file_type" (integer), "root" (object), "comment" (text, ignored).
bool take_header(Entry& top, ParsedFile& out, std::u16string& message)
{
    // The builder keeps member names unique, so each header member is met at most once. Any name
    // other than the three is refused.
    bool have_type = false;
    bool have_root = false;
    for (Entry& member : top.children) {
        if (member.name == u"file_type") {
            if (member.type != PM_PROPERTY || member.list_kind != PM_VALUE_INTEGER) {
                message = u"\"file_type\" is no integer";
                return false;
            }
            // A property holds exactly one value, so front() is the integer.
            out.file_type = member.values.front().integer;
            have_type = true;
        } else if (member.name == u"root") {
            if (member.type != PM_NODE) {
                message = u"\"root\" is no object";
                return false;
            }
            out.root = std::move(member);
            have_root = true;
        } else if (member.name == u"comment") {
            if (member.type != PM_PROPERTY || member.list_kind != PM_VALUE_TEXT) {
                message = u"\"comment\" is no text";
                return false;
            }
        } else {
            message = u"unknown top-level member \"" + member.name + u"\"";
            return false;
        }
    }
    if (!have_type) {
        message = u"the top-level member \"file_type\" is missing";
        return false;
    }
    if (!have_root) {
        message = u"the top-level member \"root\" is missing";
        return false;
    }
    // The entry was named "root" in the file; clearing the name leaves the tree's root unnamed.
    out.root.name.clear();
    return true;
}

}  // namespace

bool parse_property_file(std::string_view text, ParsedFile& out, std::u16string& message)
{
    Entry top;
    TreeBuilder builder(top);
    bool ok = false;
    // Strict mode refuses anything after the top-level value, and comments in the text are not
    // accepted. A json::exception thrown during the parse is caught and its text is reported
    // whole.
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json,
                             /*strict=*/true, /*ignore_comments=*/false);
    } catch (const json::exception& error) {
        message = kvwin::from_utf8(error.what());
        return false;
    }
    if (!ok) {
        message = builder.message().empty() ? std::u16string(u"the file is no JSON text") : builder.message();
        return false;
    }
    return take_header(top, out, message);
}

}  // namespace pm
