// The component registry: the language setting and help requests.
#include "kcreg/kcreg.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "win32/text.h"

namespace {

constexpr char k_language_variable[] = "KAVEL_LANGUAGE";
constexpr char16_t k_default_language[] = u"en-US";
constexpr std::size_t k_max_language = 84;

// Example: "en-US" passes, while "../x" fails on '.'. An empty value passes because the loop never
// runs. A 85th character fails because n reaches 84.
bool is_folder_name(const char* value)
{
    std::size_t n = 0;
    for (; value[n]; ++n) {
        const char c = value[n];
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok || n >= k_max_language)
            return false;
    }
    return true;
}

std::mutex g_help_lock;
std::vector<kcreg::Help_Request> g_help_requests;

}  // namespace

const WCHAR* GetLanguage()
{
    // Each thread has its own storage, so the returned pointer stays valid until the same thread
    // calls again.
    thread_local std::u16string language;
    // The variable is read on every call, so a change to the environment shows up on the next
    // call.
    const char* value = std::getenv(k_language_variable);
    if (!value) {
        language = k_default_language;
    } else if (is_folder_name(value)) {
        // Each byte is widened to one code unit; the check above allows only ASCII.
        language.assign(value, value + std::char_traits<char>::length(value));
    } else {
        std::fprintf(stderr, "kavel: %s is not a language folder name; using en-US\n", k_language_variable);
        language = k_default_language;
    }
    return language.c_str();
}

HWND _DoHtmlHelp(const WCHAR* help_file, const WCHAR* topic, DWORD_PTR data)
{
    // Null arguments are recorded as empty strings.
    kcreg::Help_Request request{help_file ? std::u16string(help_file) : std::u16string(),
                                topic ? std::u16string(topic) : std::u16string(), data};
    std::fprintf(stderr, "kavel: help requested: %s, topic %s (no help viewer on this system)\n",
                 kvwin::to_utf8(request.help_file).c_str(), kvwin::to_utf8(request.topic).c_str());
    // The lock guards only the list; the report above is printed outside it.
    std::lock_guard<std::mutex> guard(g_help_lock);
    g_help_requests.push_back(std::move(request));
    return nullptr;
}

namespace kcreg {

std::vector<Help_Request> help_requests()
{
    std::lock_guard<std::mutex> guard(g_help_lock);
    // Returns a copy taken under the lock, so callers never see the list change.
    return g_help_requests;
}

void clear_help_requests()
{
    std::lock_guard<std::mutex> guard(g_help_lock);
    g_help_requests.clear();
}

}  // namespace kcreg
