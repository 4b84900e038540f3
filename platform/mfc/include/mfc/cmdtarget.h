// Objects that receive commands and window messages, and their message maps.
//
// A message map is a static table per class that names the handlers of that class and links to
// the table of its base class. DECLARE_MESSAGE_MAP goes in the class, BEGIN_MESSAGE_MAP /
// END_MESSAGE_MAP around the entries in the source file. The window manager walks the chain
// from the most derived table to CCmdTarget's empty one.
#pragma once

#include <windows.h>

class CCmdTarget;

// A handler, stored without its signature; nSig says how to call it.
using AFX_PMSG = void (CCmdTarget::*)();

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message (WM_COMMAND, WM_NOTIFY, ...); 0 ends the table
    UINT nCode;     // notification code for WM_COMMAND / WM_NOTIFY
    UINT nID;       // first control id
    UINT nLastID;   // last control id of a range (equal to nID for a single control)
    UINT_PTR nSig;  // handler signature
    AFX_PMSG pfn;   // handler
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for CCmdTarget's own map
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class KV_API CObject {
public:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject();
};

class KV_API CCmdTarget : public CObject {
public:
    CCmdTarget() = default;
    ~CCmdTarget() override;

    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of this object's message map chain that matches, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, 0, 0, nullptr                                                                                         \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]};                              \
    return &messageMap;                                                                                                \
    }
