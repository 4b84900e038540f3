// KT_Document_Info: what the host tells a device and the plotter output about the document
// a picture belongs to: the document's name or path, the name of the output it goes to
// (informational; the plotter output decides where data goes from the plotter definition),
// the page number and four flags.
#pragma once

#include <cstdint>

#include "kavel/object.h"
#include "kavel/string.h"
#include "win32/types.h"

class KV_API KT_Document_Info : public KT_Object {
public:
    // Empty texts, page 1, every flag off.
    KT_Document_Info() noexcept;
    // Throws std::bad_alloc when a text cannot be copied.
    explicit KT_Document_Info(const WCHAR* document_name, const WCHAR* output_name = nullptr);
    KT_Document_Info(const KT_Document_Info& other);
    KT_Document_Info& operator=(const KT_Document_Info&) = delete;
    ~KT_Document_Info() override;

    // The document's name or path, as the host names it ("C:\dwg\Plan-A.dwg").
    const KT_String& get_document_name() const noexcept { return m_document_name; }
    // False (the old text stays) when the text cannot be copied.
    bool set_document_name(const WCHAR* name) noexcept { return m_document_name.copy(name); }

    const KT_String& get_output_name() const noexcept { return m_output_name; }
    bool set_output_name(const WCHAR* name) noexcept { return m_output_name.copy(name); }

    std::int32_t get_page_number() const noexcept { return m_page_number; }
    void set_page_number(std::int32_t page) noexcept { m_page_number = page; }

    // The document goes to a plot file.
    bool get_plot_to_file() const noexcept { return m_plot_to_file; }
    void set_plot_to_file(bool on) noexcept { m_plot_to_file = on; }
    // The picture is a preview, not a plot.
    bool get_preview() const noexcept { return m_preview; }
    void set_preview(bool on) noexcept { m_preview = on; }
    // The picture is the first / the last of the document.
    bool get_first_page() const noexcept { return m_first_page; }
    void set_first_page(bool on) noexcept { m_first_page = on; }
    bool get_last_page() const noexcept { return m_last_page; }
    void set_last_page(bool on) noexcept { m_last_page = on; }

private:
    KT_String m_document_name;
    KT_String m_output_name;
    std::int32_t m_page_number;
    bool m_plot_to_file;
    bool m_preview;
    bool m_first_page;
    bool m_last_page;
};
