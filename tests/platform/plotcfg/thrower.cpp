/*
 * Builds host error objects with a null module, a message id, a location, a detail and a revision
 * text, and throws them by value; the ordinary error gets one trace label before it is thrown.
 */
#include "thrower.h"

#include "plotcfg/exception.h"

namespace {
const WCHAR k_revision[] = u"$Workfile: thrower $ $Revision: 1 $";
const WCHAR k_label[] = u"throw_error_from_library";
}  // namespace

void throw_error_from_library(const WCHAR* location, const WCHAR* detail)
{
    KT_Error error(nullptr, 100, location, detail, k_revision);
    error.push_trace(k_label);
    throw error;
}

void throw_severe_error_from_library()
{
    KT_Severe_Error error(nullptr, 102, k_label, u"Invalid color system or palette depth", k_revision);
    throw error;
}
