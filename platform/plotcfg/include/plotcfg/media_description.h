// A media description of the plot configuration: for now its name, by which media lists are
// searched (find_named_object).
#pragma once

#include "kavel/object.h"
#include "kavel/string.h"
#include "win32/types.h"

class KV_API KT_Media_Description : public KT_Object {
public:
    KT_Media_Description() noexcept;
    // Throws std::bad_alloc when the name cannot be copied.
    explicit KT_Media_Description(const WCHAR* name);
    KT_Media_Description(const KT_Media_Description& other);
    ~KT_Media_Description() override;

    KT_Media_Description& operator=(const KT_Media_Description&) = delete;

    const WCHAR* get_name() const noexcept { return m_name.get_text(); }
    // False when the name cannot be copied; the old name stays then.
    bool set_name(const WCHAR* name) noexcept { return m_name.copy(name); }

private:
    KT_String m_name;
};
