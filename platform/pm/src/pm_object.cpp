// PM_Object: loading a property file and answering its properties by path.
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document.h"
#include "load_error.h"
#include "win32/path.h"
#include "win32/text.h"

namespace {

// A file descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return m_fd; }

private:
    int m_fd;
};

// Converts strerror's text for the errno value to UTF-16 so it can be joined into the load-error
// messages below.
std::u16string system_error_text(int error)
{
    return kvwin::from_utf8(std::strerror(error));
}

// The whole file as bytes; throws the open error for every way the file cannot be read.
std::string read_property_file(LPCWSTR path)
{
    // The caller's path is kept as given for messages; only the converted POSIX form is passed to
    // open.
    const std::u16string shown(path);
    const std::string posix = kvwin::to_posix_path(path);
    // An empty converted path is reported as a missing file name, before any system call is made.
    if (posix.empty()) {
        pm::throw_load_error(PM_MSG_FILE_OPEN, u"no file name given");
    }
    // O_NONBLOCK keeps open from waiting on a FIFO or device, which the S_ISREG check below then
    // rejects; O_CLOEXEC keeps the descriptor out of child processes.
    Descriptor fd(::open(posix.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        pm::throw_load_error(PM_MSG_FILE_OPEN, u"cannot open the file (" + system_error_text(errno) + u"): " + shown);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        pm::throw_load_error(PM_MSG_FILE_OPEN, u"cannot read the file (" + system_error_text(errno) + u"): " + shown);
    }
    // Only regular files are read, so directories, pipes and devices fail here and st_size below
    // is meaningful.
    if (!S_ISREG(info.st_mode)) {
        pm::throw_load_error(PM_MSG_FILE_OPEN, u"not a regular file: " + shown);
    }
    // This early check on the fstat size rejects a large file before reading it; the loop checks
    // again because the file can grow between fstat and read.
    if (info.st_size > PM_MAX_FILE_BYTES) {
        pm::throw_load_error(PM_MSG_FILE_OPEN, u"the file is larger than 16 MiB: " + shown);
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        // A read interrupted by a signal is retried rather than reported as a failure.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            pm::throw_load_error(PM_MSG_FILE_OPEN,
                                 u"cannot read the file (" + system_error_text(errno) + u"): " + shown);
        }
        if (got == 0) {
            break;
        }
        // The check comes before the append, so bytes never exceeds PM_MAX_FILE_BYTES. For
        // example, with a limit of N and N-10 bytes already held, a chunk of 100 bytes fails here.
        if (bytes.size() + static_cast<std::size_t>(got) > static_cast<std::size_t>(PM_MAX_FILE_BYTES)) {
            pm::throw_load_error(PM_MSG_FILE_OPEN, u"the file is larger than 16 MiB: " + shown);
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    // An empty file gives an empty string; parse_property_file decides whether that is acceptable.
    return bytes;
}

// Bytes of one value as GetProperty writes it.
std::size_t value_size(const pm::Value& value)
{
    // A text counts its code units plus one terminating NUL, in char16_t: "abc" needs (3+1)*2 = 8
    // bytes. Unknown kinds count 0, so they add nothing to a list's total.
    switch (value.kind) {
    case PM_VALUE_TEXT: return (value.text.size() + 1) * sizeof(char16_t);
    case PM_VALUE_INTEGER: return sizeof(LONG);
    case PM_VALUE_REAL: return sizeof(double);
    case PM_VALUE_BOOLEAN: return sizeof(BOOL);
    default: return 0;
    }
}

// Writes exactly value_size(value) bytes and returns the position just past them, so GetProperty
// can chain a list's values. The caller must already have checked the buffer size. memcpy is used
// so the buffer needs no particular alignment.
unsigned char* write_value(const pm::Value& value, unsigned char* out)
{
    switch (value.kind) {
    case PM_VALUE_TEXT: {
        const std::size_t bytes = value.text.size() * sizeof(char16_t);
        std::memcpy(out, value.text.data(), bytes);
        const char16_t zero = 0;
        std::memcpy(out + bytes, &zero, sizeof zero);
        return out + bytes + sizeof zero;
    }
    case PM_VALUE_INTEGER: {
        const LONG v = value.integer;
        std::memcpy(out, &v, sizeof v);
        return out + sizeof v;
    }
    case PM_VALUE_REAL: std::memcpy(out, &value.real, sizeof value.real); return out + sizeof value.real;
    case PM_VALUE_BOOLEAN: {
        const BOOL v = value.boolean ? TRUE : FALSE;
        std::memcpy(out, &v, sizeof v);
        return out + sizeof v;
    }
    default: return out;
    }
}

// The values a (path, index) pair names: one element, or a whole list (which for texts is
// a sequence of NUL-terminated texts closed by one more NUL).
struct Selection {
    // A null entry means nothing was selected; a non-null entry with a null element and whole_list
    // set means the entire list.
    const pm::Entry* entry = nullptr;
    const pm::Value* element = nullptr;  // set for a single value
    bool whole_list = false;
};

// Resolves path from the document's root. Nodes are never selectable. Index -1 on a list selects
// the whole list; on a single property it selects element 0. A list of 3 values with index 3 gives
// an empty Selection, and so does any other negative index.
Selection select(const PM_Document* document, LPCWSTR path, int index)
{
    Selection s;
    if (document == nullptr) {
        return s;
    }
    const pm::Entry* entry = pm::resolve_path(*document->root, path, nullptr);
    if (entry == nullptr || entry->type == PM_NODE) {
        return s;
    }
    if (entry->type == PM_LIST && index == -1) {
        s.entry = entry;
        s.whole_list = true;
        return s;
    }
    const int element = (index == -1) ? 0 : index;
    if (element < 0 || static_cast<std::size_t>(element) >= entry->values.size()) {
        return s;
    }
    s.entry = entry;
    s.element = &entry->values[static_cast<std::size_t>(element)];
    return s;
}

// Requires s.entry to be non-null. For a whole text list the total adds one closing NUL:
// ["a","bc"] gives 4 + 6 + 2 = 12 bytes.
std::size_t selection_size(const Selection& s)
{
    if (s.element != nullptr) {
        return value_size(*s.element);
    }
    std::size_t total = 0;
    for (const pm::Value& v : s.entry->values) {
        total += value_size(v);
    }
    if (s.entry->list_kind == PM_VALUE_TEXT) {
        total += sizeof(char16_t);
    }
    return total;
}

}  // namespace

// No document is held until load succeeds, so isLoaded answers FALSE until then.
PM_Object::PM_Object(KT_Error_Handler* handler) noexcept : m_handler(handler) {}

PM_Object::~PM_Object() = default;

// Steps run in order: read, parse, check the file type, resolve the root. Every failure throws
// before m_document changes, so a failed load keeps any document loaded earlier.
void PM_Object::load(LPCWSTR path, int file_type, LPCWSTR root)
{
    if (path == nullptr || path[0] == 0) {
        pm::throw_load_error(PM_MSG_FILE_OPEN, u"no file name given");
    }
    const std::string bytes = read_property_file(path);

    pm::ParsedFile parsed;
    std::u16string message;
    if (!pm::parse_property_file(bytes, parsed, message)) {
        pm::throw_load_error(PM_MSG_FILE_FORMAT, message + u": " + path);
    }
    if (parsed.file_type != file_type) {
        pm::throw_load_error(PM_MSG_FILE_TYPE,
                             u"the file is of type " + kvwin::from_utf8(std::to_string(parsed.file_type)) + u", not "
                                 + kvwin::from_utf8(std::to_string(file_type)) + u": " + path);
    }

    // The parsed tree is moved into the document so that root, a pointer into that tree, lives
    // exactly as long as the document; sharing it lets iterators keep it alive.
    auto document = std::make_shared<PM_Document>();
    document->tree = std::move(parsed.root);
    // A null or empty root means the top of the tree.
    const char16_t* root_path = (root == nullptr || root[0] == 0) ? u"\\" : root;
    document->root = pm::resolve_path(document->tree, root_path, nullptr);
    // The root must be a node; a property or list named as the root throws PM_MSG_ROOT.
    if (document->root == nullptr || document->root->type != PM_NODE) {
        pm::throw_load_error(PM_MSG_ROOT,
                             u"the root " + std::u16string(root_path) + u" is no node of the file: " + path);
    }
    m_document = std::move(document);
}

BOOL PM_Object::isLoaded() const noexcept
{
    return m_document != nullptr ? TRUE : FALSE;
}

// Answers -1 when nothing is loaded, the path is missing or names a node, or the index is out of
// range. Otherwise it answers the exact byte count GetProperty needs for the same path and index.
LONG PM_Object::getPropertySize(LPCWSTR path, int index) const
{
    const Selection s = select(m_document.get(), path, index);
    if (s.entry == nullptr) {
        return -1;
    }
    return static_cast<LONG>(selection_size(s));
}

BOOL PM_Object::GetProperty(LPCWSTR path, void* buffer, LONG size, int index) const
{
    const Selection s = select(m_document.get(), path, index);
    // Answers FALSE and writes nothing for an empty selection, a null buffer or a negative size. A
    // larger buffer leaves the bytes past the value untouched.
    if (s.entry == nullptr || buffer == nullptr || size < 0) {
        return FALSE;
    }
    if (static_cast<std::size_t>(size) < selection_size(s)) {
        return FALSE;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    if (s.element != nullptr) {
        write_value(*s.element, out);
        return TRUE;
    }
    for (const pm::Value& v : s.entry->values) {
        out = write_value(v, out);
    }
    // The extra NUL after the last text closes a text list, matching the size added in
    // selection_size.
    if (s.entry->list_kind == PM_VALUE_TEXT) {
        const char16_t zero = 0;
        std::memcpy(out, &zero, sizeof zero);
    }
    return TRUE;
}

int PM_Object::getPropertyType(LPCWSTR path, int index) const
{
    const Selection s = select(m_document.get(), path, index);
    if (s.entry == nullptr) {
        return PM_VALUE_NONE;
    }
    // For a whole list this is the list's element kind; an empty selection, which includes any
    // node, gives PM_VALUE_NONE.
    return s.element != nullptr ? s.element->kind : s.entry->list_kind;
}

// Unlike select, this also answers for nodes, with the number of children. Properties and lists
// give their number of values, and -1 means nothing is loaded or the path is not found.
LONG PM_Object::getElementCount(LPCWSTR path) const
{
    if (m_document == nullptr) {
        return -1;
    }
    const pm::Entry* entry = pm::resolve_path(*m_document->root, path, nullptr);
    if (entry == nullptr) {
        return -1;
    }
    const std::size_t count = entry->type == PM_NODE ? entry->children.size() : entry->values.size();
    return static_cast<LONG>(count);
}

// ---- iteration ----

struct PM_Iterator::Walk {
    // One frame per node being walked: the node, the index of its next child, and the node's path
    // text.
    struct Frame {
        const pm::Entry* node;
        std::size_t next;
        std::u16string path;
    };
    // This shared reference keeps the tree alive, and with it start and every frame's node
    // pointer, even if the PM_Object loads another file or is destroyed.
    std::shared_ptr<const PM_Document> document;
    const pm::Entry* start = nullptr;
    std::u16string start_path;
    // The deepest level returned; 0 or less means no limit.
    int depth = 1;
    std::vector<Frame> stack;

    // Leaves one frame on start, so the next nextNode call returns start's first child again.
    void restart()
    {
        stack.clear();
        stack.push_back(Frame{start, 0, start_path});
    }
};

// Answers null when nothing is loaded or the path is missing or is not a node. The caller owns the
// result, and deleting it frees the walk. The path form that resolve_path writes into canonical
// prefixes every path the iterator reports.
PM_Iterator* PM_Object::newIterator(LPCWSTR path, int depth) const
{
    if (m_document == nullptr) {
        return nullptr;
    }
    std::u16string canonical;
    const pm::Entry* start = pm::resolve_path(*m_document->root, path, &canonical);
    if (start == nullptr || start->type != PM_NODE) {
        return nullptr;
    }
    // The nothrow form makes an allocation failure answer null instead of throwing.
    std::unique_ptr<PM_Iterator::Walk> walk(new (std::nothrow) PM_Iterator::Walk);
    if (walk == nullptr) {
        return nullptr;
    }
    walk->document = m_document;
    walk->start = start;
    walk->start_path = std::move(canonical);
    walk->depth = depth;
    walk->restart();
    auto* iterator = new PM_Iterator(walk.get());
    if (iterator == nullptr) {
        return nullptr;  // the host allocator answered null; the walk is freed by its holder
    }
    // Ownership passes to the iterator only after it exists, so the walk is freed exactly once.
    walk.release();
    return iterator;
}

PM_Iterator::PM_Iterator(Walk* walk) noexcept : m_walk(walk) {}

// Deleting the walk also drops its shared reference to the document.
PM_Iterator::~PM_Iterator()
{
    delete m_walk;
}

void PM_Iterator::reset()
{
    m_walk->restart();
}

// Depth-first, parent before children. Each call takes the top frame's next child and pushes that
// child as a frame when it is a node within the depth limit; exhausted frames are popped. The
// level is the stack size, so start's children are level 1. With depth 1 they are returned but
// never entered; with depth 2 their children are returned too. The returned pointer is m_node,
// which the next call overwrites.
const PM_Node* PM_Iterator::nextNode()
{
    auto& stack = m_walk->stack;
    while (!stack.empty()) {
        Walk::Frame& frame = stack.back();
        if (frame.next >= frame.node->children.size()) {
            stack.pop_back();
            continue;
        }
        // next is advanced before any push, so when the walk comes back to this frame the child is
        // not visited again.
        const pm::Entry& child = frame.node->children[frame.next++];
        const int level = static_cast<int>(stack.size());
        std::u16string path = frame.path + u'\\' + child.name;
        m_node.m_name = child.name;
        m_node.m_type = child.type;
        m_node.m_depth = level;
        if (child.type == PM_NODE && (m_walk->depth <= 0 || level < m_walk->depth)) {
            stack.push_back(Walk::Frame{&child, 0, path});  // may move `frame`: not used below
        }
        m_node.m_path = std::move(path);
        return &m_node;
    }
    // Null once every frame is popped; only reset starts the walk again.
    return nullptr;
}
