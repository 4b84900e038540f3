// The host's property-file library (pm12): reads a property file -- a tree of named nodes
// that hold named properties -- and answers its nodes and properties by path.
//
// The file is JSON; platform/pm/README.md documents the format, the node types, the value
// types and sizes, the compound text and the load errors. In short:
//   - a path is "\" (the root) or "\name\name..."; names are case-sensitive;
//   - a JSON object is a node (PM_NODE), an array a list property (PM_LIST), any other
//     value a property (PM_PROPERTY);
//   - a text property's size in bytes counts its UTF-16 characters and the terminating zero.
#pragma once

#include <memory>
#include <string>

#include "kavel/object.h"
#include "win32/types.h"

class KT_Error_Handler;
struct PM_Document;

// Node types, as PM_Node::getType answers them.
inline constexpr int PM_NODE = 1;      // an object: has children, no value
inline constexpr int PM_LIST = 2;      // a list property: values addressed by index
inline constexpr int PM_PROPERTY = 3;  // a single-valued property

// Value types of a property or of a list's elements (getPropertyType).
inline constexpr int PM_VALUE_NONE = 0;     // no such property, a node, or an empty list
inline constexpr int PM_VALUE_TEXT = 1;     // UTF-16 text, NUL-terminated
inline constexpr int PM_VALUE_INTEGER = 2;  // LONG (32-bit signed)
inline constexpr int PM_VALUE_REAL = 3;     // double
inline constexpr int PM_VALUE_BOOLEAN = 4;  // BOOL (0 or 1)

// File types. The loader demands the type the caller names.
inline constexpr int PM_FILE_TYPE_DRC = 5;  // a driver resource catalogue

// Message ids of the exceptions that PM_Object::load throws (module: none; the detail text
// says what went wrong and names the file).
inline constexpr int PM_MSG_FILE_OPEN = 201;    // missing, not a regular file, unreadable, too large
inline constexpr int PM_MSG_FILE_FORMAT = 202;  // not JSON, or JSON that is no property file
inline constexpr int PM_MSG_FILE_TYPE = 203;    // a property file of another type
inline constexpr int PM_MSG_ROOT = 204;         // the requested root is no node of the file

// Largest property file the loader reads, and the deepest nesting of nodes it accepts.
inline constexpr long PM_MAX_FILE_BYTES = 16L * 1024 * 1024;
inline constexpr int PM_MAX_DEPTH = 32;

// One node or property met by an iterator. Valid until the iterator's next call or its
// destruction.
class KV_API PM_Node {
public:
    LPCWSTR getName() const noexcept { return m_name.c_str(); }
    // Full path from the loaded root, e.g. "\DPIA_directory\ZANTO_MR36x58x".
    LPCWSTR getPath() const noexcept { return m_path.c_str(); }
    int getType() const noexcept { return m_type; }
    // 1 for a child of the node the iterator started from, 2 for a grandchild, ...
    int getDepth() const noexcept { return m_depth; }

private:
    friend class PM_Iterator;
    std::u16string m_name;
    std::u16string m_path;
    int m_type = 0;
    int m_depth = 0;
};

// Walks the members (nodes and properties) below one node in file order, depth first: a
// node is met before its own members. Made by PM_Object::newIterator on the host heap; the
// caller deletes it. It keeps the loaded tree alive, so it may outlive its PM_Object.
class KV_API PM_Iterator : public KT_Object {
public:
    ~PM_Iterator() override;
    PM_Iterator(const PM_Iterator&) = delete;
    PM_Iterator& operator=(const PM_Iterator&) = delete;

    // The next member, or null when the walk is over.
    const PM_Node* nextNode();
    // Starts the walk again from the first member.
    void reset();

private:
    friend class PM_Object;
    struct Walk;
    explicit PM_Iterator(Walk* walk) noexcept;
    Walk* m_walk;
    PM_Node m_node;
};

class KV_API PM_Object {
public:
    // The error handler is kept as given (not counted, not used to report load failures:
    // those are thrown).
    explicit PM_Object(KT_Error_Handler* handler = nullptr) noexcept;
    ~PM_Object();
    PM_Object(const PM_Object&) = delete;
    PM_Object& operator=(const PM_Object&) = delete;

    // Reads the file `path` (a Windows or POSIX path), demands the file type `file_type` and
    // makes the node `root` ("\" or null: the whole tree) the root of every later path.
    // Throws a pointer to a KT_Exception (a KT_Error made on the host heap; the catcher
    // deletes it) for every failure listed under the PM_MSG_ ids; std::bad_alloc when even
    // that exception cannot be made. A failed load leaves the object as it was.
    void load(LPCWSTR path, int file_type, LPCWSTR root);
    BOOL isLoaded() const noexcept;
    KT_Error_Handler* getErrorHandler() const noexcept { return m_handler; }

    // An iterator over the members below the node `path`, `depth` levels deep (1: the
    // node's own members; 0 or less: every level). Null when nothing is loaded, `path` is no
    // node, or the host allocator answers null.
    PM_Iterator* newIterator(LPCWSTR path, int depth) const;

    // Size in bytes of the value of the property `path`: index -1 the whole value, index
    // n >= 0 the n-th element of a list (a single-valued property has element 0 only).
    // -1 when there is no such property or element (a node has no value).
    LONG getPropertySize(LPCWSTR path, int index) const;
    // Copies the value (as getPropertySize measures it) into `buffer` of `size` bytes.
    // FALSE, with the buffer untouched, when there is no such property or element or the
    // buffer is null or smaller than the value.
    BOOL GetProperty(LPCWSTR path, void* buffer, LONG size, int index) const;
    // PM_VALUE_ type of the property or list element (index as above).
    int getPropertyType(LPCWSTR path, int index) const;
    // Elements of a list, 1 for a single-valued property, members of a node; -1 when the
    // path names nothing.
    LONG getElementCount(LPCWSTR path) const;

private:
    KT_Error_Handler* m_handler;
    std::shared_ptr<const PM_Document> m_document;
};

// Splits a compound text "first|second" into its two parts. In a compound text a backslash
// takes the next character literally ("\|" is a bar, "\\" a backslash); exactly one bare
// bar separates the parts, and either part may be empty. `first_chars` and `second_chars`
// count wide characters including the terminator; a null output with size 0 skips that
// part. FALSE, with every given output emptied, when the text is null or no compound text
// (no bare bar, more than one, or a lone backslash at its end) or a part does not fit.
KV_API BOOL extract_compound_str_ex(LPCWSTR compound, LPWSTR first, DWORD first_chars, LPWSTR second,
                                    DWORD second_chars);
