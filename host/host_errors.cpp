/*
 * Turns a KT_Exception, or any other exception being handled, into a single "kavel: ..." line on
 * standard error. exception_text picks the host's own message for exceptions that name no module
 * and the exception's own what() text otherwise, and then adds the catch sites the exception
 * passed. exception_report prefixes it, and the report_exception overloads print it; the pointer
 * overload also deletes the exception. report_current_exception rethrows the active exception to
 * sort it by type, so it must run inside a catch block.
 */
#include "host_errors.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "win32/text.h"

namespace kavel {

namespace {

// Texts of the host libraries' own errors, which name no module with a string table: the
// property-file library's load errors and the standard ids its callers share.
const char* host_message_text(int message_id)
{
    // Only these six ids have texts; any other id gives nullptr, which makes exception_text fall
    // back to the exception's what().
    switch (message_id) {
    case 100: return "INTERNAL ERROR - Memory allocation";
    case 103: return "INTERNAL ERROR - Driver initialization failure";
    case 201: return "The property file cannot be opened";
    case 202: return "The property file is malformed";
    case 203: return "The property file is of another type";
    case 204: return "The property file lacks its root";
    default: return nullptr;
    }
}

}  // namespace

std::string exception_report(const KT_Exception& error)
{
    return "kavel: " + exception_text(error);
}

std::string exception_text(const KT_Exception& error)
{
    std::string text;
    // The host table is consulted only when the exception names no module; an exception that names
    // one always uses what().
    const char* host_text = error.get_module() == nullptr ? host_message_text(error.get_message_id()) : nullptr;
    if (host_text != nullptr) {
        text += host_text;
        text += ": " + kvwin::to_utf8(error.get_detail());
        if (error.get_location() != nullptr) {
            text += " [" + kvwin::to_utf8(error.get_location()) + "]";
        }
    } else {
        text += error.what();
    }
    const int traces = error.get_trace_count();
    // With traces "a" and "b" this appends "\n  passed through: a, b".
    if (traces > 0) {
        text += "\n  passed through:";
        for (int i = 0; i < traces; ++i) {
            text += (i == 0 ? " " : ", ");
            text += kvwin::to_utf8(error.get_trace(i));
        }
    }
    return text;
}

void report_exception(const KT_Exception& error)
{
    std::fprintf(stderr, "%s\n", exception_report(error).c_str());
}

void report_exception(KT_Exception* error)
{
    if (error == nullptr) {
        std::fprintf(stderr, "kavel: an unknown error was raised\n");
        return;
    }
    report_exception(*error);
    // Deleted only after the report, since the text is read from the object.
    delete error;
}

void report_current_exception() noexcept
{
    try {
        // Rethrowing the exception being handled lets the catch clauses below sort it by type.
        throw;
    } catch (KT_Exception& error) {
        report_exception(error);
    } catch (KT_Exception* error) {
        report_exception(error);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kavel: out of memory\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kavel: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "kavel: an unknown error was raised\n");
    }
}

void Terminal_Error_Handler::report(const Record& record) noexcept
{
    // Every record is printed, whatever its severity.
    std::fprintf(stderr, "kavel: %s\n", record.text.c_str());
}

}  // namespace kavel
