// KT_Plotter_IO: the host's plotter output. A device gets one from the class factory
// (KD_Create_Plotter_IO), hands it its plotter definition, and per picture opens a document,
// writes the printer data and ends the document.
//
// Where the data goes is decided by begin_document from the definition it was given:
//   1. the Plancor shoebox's plot-file name, when it is not empty: a plot file;
//   2. else the plotter IO configuration: with plot-to-file on, its port name is the plot
//      file's name; otherwise a port name beginning with '|' is a spooler command, and any
//      other non-empty port name is a device path;
//   3. nothing configured: no output (begin_document fails).
// Windows paths are mapped to POSIX paths (\ to /, a drive letter dropped).
//
// Plot file: the data goes to a new temporary file beside the plot file, which end_document
// renames into place only when the whole document was written. A failed document, or one
// whose plot was cancelled (the shoebox's plot status at begin_document), removes the
// temporary file and never touches an earlier plot file. When the plot file
// exists and is not a regular file (a device node, a FIFO), it is written as a device path.
//
// Device path: opened for writing as it is (never created, never truncated); a FIFO without a
// reader is an error rather than a wait.
//
// Spooler command: the text after '|' is split into arguments at blanks (double or single
// quotes group; no other shell rules, nothing is expanded) and the program is started without
// a shell (posix_spawn; a name without '/' is looked up in PATH). The data goes to its
// standard input; its standard output goes to /dev/null; its standard error is inherited.
// end_document closes its input and waits for it: the document succeeded only when the
// program exited with status 0.
//
// Failures are reported once per document to the error handler (KT_Error_Handler::
// handle_message, severity error) and kept in get_last_error(). After a failure the document
// takes no more data: write answers 0 and is_ready false.
//
// Fault switches (process-wide, for tests and the reliability work; see DEVICE_BASE.md):
// fault_not_ready, fault_short_write, fault_failed_write, clear_faults.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/error_handler.h"
#include "win32/types.h"

class KT_Document_Info;
class KT_Plot_Status;
class KT_Plotter_Definition;

class KV_API KT_Plotter_IO : public KT_Object {
public:
    enum class Output_Kind { none, plot_file, device, spooler };

    explicit KT_Plotter_IO(KT_Smart_Pointer<KT_Error_Handler> error_handler = KT_Smart_Pointer<KT_Error_Handler>());
    KT_Plotter_IO(const KT_Plotter_IO&) = delete;
    KT_Plotter_IO& operator=(const KT_Plotter_IO&) = delete;
    // An open document is abandoned as failed (temporary file removed, spooler input closed
    // and the spooler waited for). The definition is not touched.
    ~KT_Plotter_IO() override;

    // The definition whose shoebox and configuration say where documents go. Borrowed: it is
    // read only by begin_document, so it may be replaced or deleted between documents.
    virtual void set_definition(KT_Plotter_Definition* definition);
    // Opens a document on the output (a still open one is abandoned first). False when the
    // output cannot be opened; is_ready is false then. `document` may be null.
    virtual bool begin_document(KT_Document_Info* document);
    // Whether the output can take data: a document is open and has not failed.
    virtual bool is_ready();
    // Writes `length` bytes; answers the number of bytes the output took. Fewer than
    // `length` means the output failed: the document is failed and takes nothing more. No
    // open document, a negative length or null data with a positive length: 0.
    virtual std::int32_t write(const void* data, std::int32_t length);
    // Ends the document: a plot file is renamed into place, a device closed, a spooler
    // waited for. True when the whole document reached the output. Without an open document:
    // false and nothing happens.
    virtual bool end_document();
    // Ends the open document as failed, for a page its device gave up on: a plot file's
    // temporary file is removed so that an earlier plot file stays, a device is closed, a
    // spooler is stopped before it can print a partial job. Without an open document nothing
    // happens.
    void abandon_document() noexcept;

    KT_Plotter_Definition* get_definition() const noexcept { return m_definition; }
    KT_Smart_Pointer<KT_Error_Handler> get_error_handler() const { return m_error_handler; }

    // The output of the current or last document.
    Output_Kind get_output_kind() const noexcept { return m_kind; }
    // Plot file or device: its POSIX path; spooler: the program.
    const std::string& get_output_path() const noexcept { return m_path; }
    // Spooler: the program's arguments (the program first).
    const std::vector<std::string>& get_spooler_arguments() const noexcept { return m_arguments; }
    bool is_document_open() const noexcept { return m_open; }
    // Whether the current or last document failed.
    bool has_failed() const noexcept { return m_failed; }
    // Bytes the output took in the current or last document.
    std::int64_t get_bytes_written() const noexcept { return m_bytes_written; }
    // The text of the last failure ("" when none), UTF-8.
    const std::string& get_last_error() const noexcept { return m_last_error; }
    // Documents that end_document completed successfully.
    std::int32_t get_completed_documents() const noexcept { return m_completed_documents; }

    // Fault switches. The k-th write (k = 1: the next one), counted over every plotter output
    // of the process from the moment the switch is set, fires once:
    //   fault_short_write(k, n): that write takes only its first n bytes, then the output fails;
    //   fault_failed_write(k, e): that write takes nothing and fails with errno e (ENOSPC, EIO...).
    // fault_not_ready(on): while on, is_ready answers false. clear_faults switches all off.
    static void fault_not_ready(bool on) noexcept;
    static void fault_short_write(unsigned long k, std::int32_t n) noexcept;
    static void fault_failed_write(unsigned long k, int error_number) noexcept;
    static void clear_faults() noexcept;

    // Splits a spooler command as begin_document does. False for an unterminated quote or a
    // command without a program.
    static bool split_command(const std::string& command, std::vector<std::string>& arguments);
    // The command text (without the leading '|') that split_command turns back into exactly
    // `arguments`: arguments with blanks, quotes or no characters at all are quoted. For a
    // host that keeps a spooler's arguments as a list.
    static std::string join_command(const std::vector<std::string>& arguments);

private:
    bool open_plot_file(const std::string& path);
    bool open_device(const std::string& path);
    bool open_spooler(const std::string& command);
    bool write_all(const unsigned char* data, std::size_t length, std::size_t& taken, int& error_number);
    bool finish_plot_file();
    bool finish_spooler();
    void abandon() noexcept;
    void fail(const std::string& text) noexcept;
    void close_fd() noexcept;

    KT_Smart_Pointer<KT_Error_Handler> m_error_handler;
    KT_Plotter_Definition* m_definition;
    KT_Plot_Status* m_plot_status;  // of the open document, borrowed from the shoebox
    Output_Kind m_kind;
    std::string m_path;
    std::string m_temporary_path;
    std::vector<std::string> m_arguments;
    int m_fd;
    pid_t m_child;
    bool m_open;
    bool m_failed;
    std::int64_t m_bytes_written;
    std::string m_last_error;
    std::int32_t m_completed_documents;
};
