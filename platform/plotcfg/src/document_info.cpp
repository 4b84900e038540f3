// Document information handed to a device and its plotter output at each picture.
#include "plotcfg/document_info.h"

// A new info starts at page 1 with every flag false and both names default-constructed.
KT_Document_Info::KT_Document_Info() noexcept
    : m_document_name(), m_output_name(), m_page_number(1), m_plot_to_file(false), m_preview(false),
      m_first_page(false), m_last_page(false)
{
}

// Only the names come from the caller; the page number and flags take the same starting values as
// in the default constructor.
KT_Document_Info::KT_Document_Info(const WCHAR* document_name, const WCHAR* output_name)
    : m_document_name(document_name), m_output_name(output_name), m_page_number(1), m_plot_to_file(false),
      m_preview(false), m_first_page(false), m_last_page(false)
{
}

// Every field is copied, so a copy keeps the current page number and the first and last page
// flags.
KT_Document_Info::KT_Document_Info(const KT_Document_Info& other)
    : KT_Object(other), m_document_name(other.m_document_name), m_output_name(other.m_output_name),
      m_page_number(other.m_page_number), m_plot_to_file(other.m_plot_to_file), m_preview(other.m_preview),
      m_first_page(other.m_first_page), m_last_page(other.m_last_page)
{
}

KT_Document_Info::~KT_Document_Info() = default;
