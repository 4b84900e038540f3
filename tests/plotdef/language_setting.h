// The language folder name the host's component registry answers (GetLanguage), set for a test
// through the registry's setting and put back afterwards.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

#include <windows.h>

namespace startup_test {

inline std::optional<std::string>& saved_language()
{
    static std::optional<std::string> saved;
    return saved;
}

inline void set_language(const std::u16string& language)
{
    if (!saved_language()) {
        const char* old = getenv("KAVEL_LANGUAGE");
        saved_language() = old != nullptr ? std::string(old) : std::string("\x01");
    }
    setenv("KAVEL_LANGUAGE", kvwin::to_utf8(language).c_str(), 1);
}

inline void restore_language()
{
    if (!saved_language()) {
        return;
    }
    if (*saved_language() == "\x01") {
        unsetenv("KAVEL_LANGUAGE");
    } else {
        setenv("KAVEL_LANGUAGE", saved_language()->c_str(), 1);
    }
    saved_language().reset();
}

}  // namespace startup_test
