// The host's error handler: a record of every error handed to it.
#include "plotcfg/error_handler.h"

#include <utility>

#include "plotcfg/exception.h"
#include "win32/text.h"

namespace {

std::u16string text_of(const WCHAR* text)
{
    return text ? std::u16string(text) : std::u16string();
}

}  // namespace

KT_Error_Handler::KT_Error_Handler() noexcept : m_worst_severity(0) {}

KT_Error_Handler::~KT_Error_Handler() = default;

void KT_Error_Handler::handle_exception(const KT_Exception& error) noexcept
{
    try {
        Record record{error.severity(), error.get_message_id(), text_of(error.get_location()),
                      text_of(error.get_detail()), std::string(error.what())};
        keep(std::move(record));
    } catch (...) {
        // Out of memory for the record: the error cannot be kept, and a handler must not
        // turn one error into another.
    }
}

void KT_Error_Handler::handle_message(int severity, const WCHAR* text) noexcept
{
    try {
        Record record{severity, 0, std::u16string(), text_of(text), text ? kvwin::to_utf8(text) : std::string()};
        keep(std::move(record));
    } catch (...) {
    }
}

const KT_Error_Handler::Record* KT_Error_Handler::get_record(int index) const noexcept
{
    if (index < 0 || index >= get_record_count())
        return nullptr;
    return &m_records[static_cast<std::size_t>(index)];
}

void KT_Error_Handler::clear_records() noexcept
{
    m_records.clear();
    m_worst_severity = 0;
}

void KT_Error_Handler::report(const Record&) noexcept {}

void KT_Error_Handler::keep(Record&& record) noexcept
{
    try {
        m_records.push_back(std::move(record));
    } catch (...) {
        return;
    }
    if (m_records.back().severity > m_worst_severity)
        m_worst_severity = m_records.back().severity;
    report(m_records.back());
}
