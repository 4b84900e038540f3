// The host's door to the Custom Properties dialog.
#include <afxwin.h>

#include "custom/dlg_custom_settings.h"
#include "plotdef/rasterpldef.h"

namespace {

// The host's window, lent to the framework for the length of the dialog and never destroyed.
class BorrowedWindow {
public:
    explicit BorrowedWindow(HWND window)
    {
        if (window) {
            m_window.Attach(window);
        }
    }
    ~BorrowedWindow() { m_window.Detach(); }
    BorrowedWindow(const BorrowedWindow&) = delete;
    BorrowedWindow& operator=(const BorrowedWindow&) = delete;

    CWnd* get() { return m_window.GetSafeHwnd() ? &m_window : nullptr; }

private:
    CWnd m_window;
};

// A reference to an object the host owns, given back to the pool without deletion.
template <class T>
class BorrowedReference {
public:
    explicit BorrowedReference(T* object) : m_reference(object) {}
    ~BorrowedReference() { m_reference.release(); }
    BorrowedReference(const BorrowedReference&) = delete;
    BorrowedReference& operator=(const BorrowedReference&) = delete;

    const KT_Smart_Pointer<T>& get() const { return m_reference; }

private:
    KT_Smart_Pointer<T> m_reference;
};

}  // namespace

bool KT_RASTER_Plotter_Definition::CustomConfigure(HWND parent)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Declared before the dialog so that they are undone after it, on every way out: the
    // dialog's own reference goes first, so the definition's count never reaches zero here.
    BorrowedReference<KT_Plotter_Definition> definition(this);
    BorrowedWindow host_window(parent);
    CDlgCustomSettings dialog(definition.get(), host_window.get());
    return dialog.DoModal() == IDOK;
}
