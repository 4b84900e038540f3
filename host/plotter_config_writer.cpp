// Writing custom items back into a stored plotter configuration without disturbing the rest
// of the file: the text is edited in place at the spans of the values it replaces.
#include "plotter_config_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace kavel {

namespace {

namespace fs = std::filesystem;

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last character
};

// One scanned member: the key unescaped, the span of the quoted key including both quotes, and the
// span of the value text.
struct Member {
    std::string key;
    Span key_span;
    Span value;
};

// Where an object's braces sit and its members in file order; duplicate keys stay as separate
// members. A default-constructed one, used when the file has no custom object, has no members.
struct ObjectSpans {
    std::size_t open = 0;   // the '{'
    std::size_t close = 0;  // the '}'
    std::vector<Member> members;
};

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A scanner over a text that nlohmann::json has already accepted, so it can trust the syntax.
class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

    std::size_t skip_space(std::size_t at) const
    {
        while (at < text_.size() && is_space(text_[at])) {
            ++at;
        }
        return at;
    }

    // Given the offset of an opening quote, returns one past the closing quote. A backslash skips
    // the character after it, so an escaped quote does not end the string: for "a\"b" at offset 0
    // it returns 6.
    std::size_t string_end(std::size_t quote) const
    {
        std::size_t at = quote + 1;
        while (at < text_.size() && text_[at] != '"') {
            at += text_[at] == '\\' ? 2 : 1;
        }
        return at + 1;
    }

    // Returns one past the value that starts at `at`. A string ends at its closing quote. A
    // number, true, false or null ends at the next blank, comma or closing bracket. An object or
    // array ends where bracket counting returns to zero, with strings skipped so brackets inside
    // them do not count. For [1,{}] at 0 the depth goes 1, 2, 1, 0 and the result is 6.
    std::size_t value_end(std::size_t at) const
    {
        const char first = text_[at];
        if (first == '"') {
            return string_end(at);
        }
        if (first != '{' && first != '[') {
            while (at < text_.size() && !is_space(text_[at]) && std::strchr(",]}", text_[at]) == nullptr) {
                ++at;
            }
            return at;
        }
        int depth = 0;
        while (at < text_.size()) {
            const char c = text_[at];
            if (c == '"') {
                at = string_end(at);
                continue;
            }
            depth += (c == '{' || c == '[') ? 1 : (c == '}' || c == ']') ? -1 : 0;
            ++at;
            if (depth == 0) {
                break;
            }
        }
        return at;
    }

    // Walks an object from its '{' through each key, ':', value and optional comma, until the '}'
    // whose offset becomes `close`. Keys are unescaped with nlohmann::json, so they compare with
    // item names as the reader sees them.
    ObjectSpans object(std::size_t open) const
    {
        ObjectSpans spans;
        spans.open = open;
        std::size_t at = skip_space(open + 1);
        while (at < text_.size() && text_[at] != '}') {
            Member member;
            member.key_span = {at, string_end(at)};
            member.key = nlohmann::json::parse(text_.substr(at, member.key_span.end - at)).get<std::string>();
            at = skip_space(skip_space(member.key_span.end) + 1);  // past the ':'
            member.value = {at, value_end(at)};
            spans.members.push_back(std::move(member));
            at = skip_space(spans.members.back().value.end);
            if (at < text_.size() && text_[at] == ',') {
                at = skip_space(at + 1);
            }
        }
        spans.close = at;
        return spans;
    }

    // The blank text in front of a member's key: the indentation the file uses there.
    std::string indent_before(const Member& member) const
    {
        // For a key straight after '{' or a comma with no blank, the result is empty; callers then
        // use a single space.
        std::size_t at = member.key_span.begin;
        while (at > 0 && is_space(text_[at - 1])) {
            --at;
        }
        return text_.substr(at, member.key_span.begin - at);
    }

private:
    const std::string& text_;
};

std::string value_text(const CustomItemValue& item)
{
    // Booleans become JSON literals and anything else a decimal integer; a boolean item with value
    // 5 is written true.
    return item.is_boolean ? (item.value != 0 ? "true" : "false") : std::to_string(item.value);
}

std::string member_text(const CustomItemValue& item)
{
    return nlohmann::json(item.name).dump() + ": " + value_text(item);
}

// Members joined, each preceded by `indent` (a line break and spaces, or one space).
std::string members_text(const std::vector<const CustomItemValue*>& items, const std::string& indent,
                         bool leading_comma)
{
    std::string text;
    for (const CustomItemValue* item : items) {
        if (leading_comma || !text.empty()) {
            text += ',';
        }
        text += indent + member_text(*item);
    }
    return text;
}

// A new "custom" object: on lines of its own when the members around it are on lines of
// their own (`indent` holds a line break), else on one line.
std::string object_text(const std::vector<const CustomItemValue*>& items, const std::string& indent)
{
    // With indent " " and items a=1, b=2 the result is { "a": 1, "b": 2 }. With a line-break
    // indent, the members sit two spaces deeper than it and the '}' takes the indent itself.
    if (indent.find('\n') == std::string::npos) {
        return '{' + members_text(items, " ", false) + " }";
    }
    return '{' + members_text(items, indent + "  ", false) + indent + "}";
}

struct Edit {
    Span span;
    std::string text;
};

[[noreturn]] void refuse_file(const std::string& path, const std::string& why)
{
    throw PlotterConfigError(path + ": " + why);
}

// Closes the descriptor and removes the new file unless it was put in place.
class NewFile {
public:
    NewFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
    ~NewFile()
    {
        close();
        if (!kept_) {
            unlink(path_.c_str());
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int descriptor() const { return descriptor_; }
    const std::string& path() const { return path_; }
    // Marks the descriptor closed before closing it, so the destructor does not close it again;
    // returns true when it was already closed.
    bool close()
    {
        const int descriptor = std::exchange(descriptor_, -1);
        return descriptor < 0 || ::close(descriptor) == 0;
    }
    void keep() { kept_ = true; }

private:
    int descriptor_;
    std::string path_;
    bool kept_ = false;
};

// Writes until every byte is out and restarts after a signal interruption. A write of zero bytes
// counts as failure, so the loop cannot spin.
bool write_all(int descriptor, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The umask can only be read by setting it, so it is set to 0 and restored at once. With mask 022
// the mode is 0644, as a plain create would give.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string with_custom_items(const std::string& text, const std::vector<CustomItemValue>& items)
{
    Scanner scanner(text);
    const std::size_t start = scanner.skip_space(0);
    if (start == text.size()) {
        std::vector<const CustomItemValue*> all;
        for (const CustomItemValue& item : items) {
            all.push_back(&item);
        }
        return "{\n  \"custom\": " + object_text(all, "\n  ") + "\n}\n";
    }
    // With exceptions off, parse returns a discarded value on bad syntax; the Scanner below trusts
    // the syntax only because this check passed.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        throw PlotterConfigError("a plotter configuration is a JSON object");
    }

    const ObjectSpans root = scanner.object(start);
    const Member* custom = nullptr;
    for (const Member& member : root.members) {
        if (member.key == "custom") {
            custom = &member;  // the last one counts, as when the file is read
        }
    }
    // A custom value that is not an object cannot be merged into, so the call throws instead of
    // overwriting it.
    if (custom != nullptr && text[custom->value.begin] != '{') {
        throw PlotterConfigError("custom: must be an object of custom item names and values");
    }

    std::vector<Edit> edits;
    std::vector<const CustomItemValue*> added;
    const ObjectSpans items_spans = custom != nullptr ? scanner.object(custom->value.begin) : ObjectSpans{};
    for (const CustomItemValue& item : items) {
        bool found = false;
        for (const Member& member : items_spans.members) {
            // Every member with the item's key is edited, so duplicate keys all end up holding the
            // new value.
            if (member.key == item.name) {
                edits.push_back({member.value, value_text(item)});
                found = true;
            }
        }
        if (!found) {
            added.push_back(&item);
        }
    }

    if (!added.empty() && custom != nullptr) {
        if (items_spans.members.empty()) {
            // An empty custom object has its interior replaced: {} becomes { "a": 1 }.
            edits.push_back({{items_spans.open + 1, items_spans.close}, members_text(added, " ", false) + " "});
        } else {
            const Member& last = items_spans.members.back();
            // New members copy the blank text before the last member's key, so they line up with
            // it; the root branch below does the same.
            const std::string indent = scanner.indent_before(last);
            edits.push_back(
                {{last.value.end, last.value.end}, members_text(added, indent.empty() ? " " : indent, true)});
        }
    } else if (!added.empty()) {
        if (root.members.empty()) {
            edits.push_back({{root.open + 1, root.close}, "\n  \"custom\": " + object_text(added, "\n  ") + "\n"});
        } else {
            const Member& last = root.members.back();
            const std::string indent = scanner.indent_before(last).empty() ? " " : scanner.indent_before(last);
            edits.push_back(
                {{last.value.end, last.value.end}, "," + indent + "\"custom\": " + object_text(added, indent)});
        }
    }

    std::string result = text;
    // Edits are applied from the end of the text backwards, so each replacement leaves the offsets
    // of the edits still to come valid. An insertion after the last value (its begin is that
    // value's end) sorts before the replacement of that value, which then still covers the old
    // value.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.span.begin > b.span.begin; });
    for (const Edit& edit : edits) {
        result.replace(edit.span.begin, edit.span.end - edit.span.begin, edit.text);
    }
    return result;
}

void replace_config_file(const std::string& path, const std::string& text)
{
    std::error_code error;
    fs::path target(path);
    // A link is resolved so that the rename replaces the file it names, not the link; if resolving
    // fails the path is used as given.
    if (fs::is_symlink(target, error)) {
        const fs::path resolved = fs::weakly_canonical(target, error);
        if (!error) {
            target = resolved;
        }
    }

    struct stat status {};
    const bool exists = stat(target.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        refuse_file(path, "is a folder, not a file");
    }
    // Read-only means the mode has no write bit at all, or access() denies this process write
    // permission.
    if (exists && ((status.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) {
        refuse_file(path, "is read-only");
    }

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The new file sits in the target's folder, so the rename stays within one file system; for
    // config.json the pattern is .config.json.XXXXXX.
    std::string pattern = (folder / ('.' + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        refuse_file(path, std::string("a new file cannot be made beside it: ") + std::strerror(errno));
    }
    NewFile file(descriptor, pattern);
    // An existing file's permission bits carry over, including the set-id and sticky bits. A new
    // file gets what a plain create would, since mkstemp makes it 0600.
    const mode_t mode = exists ? (status.st_mode & 07777) : new_file_mode();
    // Each step runs only if the one before succeeded. On any failure the throw unwinds through
    // NewFile, which closes and unlinks the new file and leaves the target untouched.
    if (fchmod(file.descriptor(), mode) != 0 || !write_all(file.descriptor(), text) || fsync(file.descriptor()) != 0
        || !file.close()) {
        refuse_file(path, std::string("cannot be written: ") + std::strerror(errno));
    }
    if (rename(file.path().c_str(), target.c_str()) != 0) {
        refuse_file(path, std::string("cannot be replaced: ") + std::strerror(errno));
    }
    // From here the new file is the target, so the destructor must not unlink its path.
    file.keep();
    // The rename itself reaches the disk with the folder.
    const int folder_descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened or flushed, nothing is reported; the file is already in
    // place.
    if (folder_descriptor >= 0) {
        fsync(folder_descriptor);
        ::close(folder_descriptor);
    }
}

}  // namespace kavel
