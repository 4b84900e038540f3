// The host's part of KT_Exception: its destructor and the report text of what().
#include "plotcfg/exception.h"

#include <cstring>
#include <string>

#include "win32/resource.h"

namespace {

// Longest message text loaded from a string table.
constexpr int k_message_buffer = 4096;

std::string utf8(const WCHAR* text)
{
    return text ? kvwin::to_utf8(text) : std::string();
}

}  // namespace

KT_Exception::~KT_Exception()
{
    // m_location_copy is an array owned by the exception and freed with delete[]; forget_what_text
    // then releases the cached report text.
    delete[] m_location_copy;
    m_location_copy = nullptr;
    forget_what_text();
}

const char* KT_Exception::what() const noexcept
{
    // The report is built on the first call and cached, so later calls answer the same pointer.
    if (m_what_text)
        return m_what_text;
    try {
        std::string report;
        WCHAR message[k_message_buffer] = {0};
        // The message is loaded from m_module's string table; with no module or no such string, id
        // 100 gives "error 100 (message text not found)".
        if (m_module && LoadStringW(m_module, static_cast<UINT>(m_message_id), message, k_message_buffer) > 0)
            report = utf8(message);
        else
            report = "error " + std::to_string(m_message_id) + " (message text not found)";
        // The report takes the form "message: detail [location]", and each part is added only when
        // its text is present.
        if (m_detail[0])
            report += ": " + utf8(m_detail);
        if (m_location && m_location[0])
            report += " [" + utf8(m_location) + "]";

        char* text = new char[report.size() + 1];
        std::memcpy(text, report.c_str(), report.size() + 1);
        m_what_text = text;
        // Marks the cached text as allocated here, for forget_what_text.
        m_what_owned = 1;
        return m_what_text;
    } catch (...) {
        // This fixed literal is answered whenever building the report throws.
        return "KT_Exception (no memory for the report text)";
    }
}
