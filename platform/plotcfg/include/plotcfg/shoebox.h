// Shoeboxes: what the host hands a plotter definition about the plot in progress. The Plancor
// shoebox holds the working directory, the plot-file name of the page and the plot status
// object of the plot; the shoebox holds a Plancor shoebox.
//
// The plot status object belongs to the host; a shoebox only borrows it, and copies of the
// shoebox borrow the same object.
#pragma once

#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "win32/types.h"

class KT_Plot_Status;

class KV_API KT_Plancor_Shoebox : public KT_Object {
public:
    KT_Plancor_Shoebox() noexcept = default;
    // Throws std::bad_alloc when a text cannot be copied.
    KT_Plancor_Shoebox(const KT_Plancor_Shoebox& other);
    KT_Plancor_Shoebox& operator=(const KT_Plancor_Shoebox&) = delete;
    ~KT_Plancor_Shoebox() override;

    // A copy on the host heap (the plot status object is shared, not copied), or null.
    virtual KT_Plancor_Shoebox* clone() const;

    // The working directory ("c:\" for a new definition). Throws KT_Error 100 when the text
    // cannot be copied; the old one stays.
    const WCHAR* get_directory() const noexcept { return m_directory.get_text(); }
    void set_directory(const WCHAR* directory);

    // The plot-file name of the page; empty when the plot goes to a port or spooler. Throws
    // KT_Error 100 when the text cannot be copied; the old one stays.
    const WCHAR* get_plot_file_name() const noexcept { return m_plot_file_name.get_text(); }
    void set_plot_file_name(const WCHAR* name);

    // The host's plot status object of the plot in progress, or null; borrowed.
    KT_Plot_Status* get_plot_status() const noexcept { return m_plot_status; }
    void set_plot_status(KT_Plot_Status* status) noexcept { m_plot_status = status; }

private:
    KT_String m_directory;
    KT_String m_plot_file_name;
    KT_Plot_Status* m_plot_status = nullptr;
};

class KV_API KT_Shoebox : public KT_Object {
public:
    KT_Shoebox() noexcept = default;
    // Deep: the Plancor shoebox is copied. Throws std::bad_alloc.
    KT_Shoebox(const KT_Shoebox& other);
    KT_Shoebox& operator=(const KT_Shoebox&) = delete;
    ~KT_Shoebox() override;

    // A deep copy on the host heap, or null when the allocator answers null.
    virtual KT_Shoebox* clone() const;

    KT_Smart_Pointer<KT_Plancor_Shoebox> get_plancor_shoebox() const { return m_plancor; }
    // Keeps a copy (null: none); the caller keeps what it passed. Throws KT_Error 100 when the
    // copy cannot be allocated; the old one stays.
    void set_plancor_shoebox(const KT_Plancor_Shoebox* shoebox);

private:
    KT_Smart_Pointer<KT_Plancor_Shoebox> m_plancor;
};
