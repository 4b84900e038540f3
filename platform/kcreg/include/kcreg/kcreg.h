// kcreg12: the host's component registry, as far as plug-ins use it.
//
// GetLanguage answers the user-interface language, the name of the language folder beside a
// plug-in (for example "en-US"). It is a setting: the environment variable KAVEL_LANGUAGE
// when it is set, otherwise "en-US". A value set but empty gives the empty name (the
// plug-in's own folder). The name must be a plain folder name of letters, digits, '-' and
// '_' (at most 84 characters), because it becomes part of the path of a module that is
// loaded; any other value is refused with a warning on standard error and "en-US" is used.
//
// _DoHtmlHelp opens a topic of a compiled help file. There is no help viewer on this
// platform: the request is recorded (help_requests()) and reported on standard error.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win32/types.h"

// The language folder name. The text stays valid until the next call on the same thread.
KV_API const WCHAR* GetLanguage();

// Asks for `topic` of the help file `help_file`; `data` is passed on as the host's help
// command data. Answers the help viewer's window: always null here.
KV_API HWND _DoHtmlHelp(const WCHAR* help_file, const WCHAR* topic, DWORD_PTR data);

namespace kcreg {

struct Help_Request {
    std::u16string help_file;
    std::u16string topic;
    DWORD_PTR data;
};

// Every help request of the process so far, oldest first; and a way to start afresh.
KV_API std::vector<Help_Request> help_requests();
KV_API void clear_help_requests();

}  // namespace kcreg
