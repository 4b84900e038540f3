// The host's error handler: plotter definitions, capabilities loaders and devices are given one
// (as a counted reference) and hand it the errors they do not throw. It keeps a record of every
// error in order and passes each new record to report(), which a host overrides to show it
// (kavel writes it to standard error). Nothing here throws.
#pragma once

#include <string>
#include <vector>

#include "kavel/object.h"
#include "win32/types.h"

class KT_Exception;

class KV_API KT_Error_Handler : public KT_Object {
public:
    // Severities, as KT_Exception::severity answers them.
    static constexpr int severity_warning = 1;
    static constexpr int severity_error = 2;
    static constexpr int severity_severe = 4;

    struct Record {
        int severity;
        int message_id;           // 0 for a plain message
        std::u16string location;  // empty for a plain message
        std::u16string detail;
        std::string text;  // the report text, UTF-8 (KT_Exception::what for an exception)
    };

    KT_Error_Handler() noexcept;
    KT_Error_Handler(const KT_Error_Handler&) = delete;
    KT_Error_Handler& operator=(const KT_Error_Handler&) = delete;
    ~KT_Error_Handler() override;

    // Keeps a record of the exception (severity, message id, location, detail, report text)
    // and reports it.
    virtual void handle_exception(const KT_Exception& error) noexcept;
    // Keeps a record of a plain message and reports it.
    virtual void handle_message(int severity, const WCHAR* text) noexcept;

    int get_record_count() const noexcept { return static_cast<int>(m_records.size()); }
    // Record `index` (0 = oldest); null outside the records.
    const Record* get_record(int index) const noexcept;
    // The highest severity recorded so far; 0 when nothing was recorded.
    int get_worst_severity() const noexcept { return m_worst_severity; }
    void clear_records() noexcept;

protected:
    // Called with each new record after it is kept. The standard handler shows nothing.
    virtual void report(const Record& record) noexcept;

private:
    void keep(Record&& record) noexcept;

    std::vector<Record> m_records;
    int m_worst_severity;
};
