// How the host reports errors to the person at the terminal: a KT_Exception (the driver's
// errors, thrown by value, and the property-file library's, thrown as a pointer) becomes one
// message on standard error; errors handed to the host's error handler are written there too.
#pragma once

#include "plotcfg/error_handler.h"
#include "plotcfg/exception.h"

namespace kavel {

// The error text for an exception: "kavel: <message>: <detail> [<location>]", then the labels
// of the catch sites it passed, if any. The message text comes from the string table of the
// module the exception names (KT_Exception::what), so it is read while the driver is still
// loaded; an exception of a host library, which names no module, gets the host's own text.
std::string exception_report(const KT_Exception& error);
// The same without the leading "kavel: ".
std::string exception_text(const KT_Exception& error);

// Writes exception_report to standard error.
void report_exception(const KT_Exception& error);
// The same for an exception thrown as a pointer, which the catcher owns: deleted here.
void report_exception(KT_Exception* error);

// Reports the exception being handled, whatever it is: call it only inside a catch block.
// A KT_Exception as above, a standard exception by its text, anything else as unknown.
void report_current_exception() noexcept;

class Terminal_Error_Handler : public KT_Error_Handler {
protected:
    void report(const Record& record) noexcept override;
};

}  // namespace kavel
