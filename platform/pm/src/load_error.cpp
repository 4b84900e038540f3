// Load failures reach the caller as a pointer to a KT_Error on the host heap, which the
// plotter definition catches, labels and rethrows before the host deletes it.
#include "load_error.h"

#include <new>

#include "plotcfg/exception.h"

namespace pm {
namespace {

const WCHAR k_location[] = u"PM_Object::load";
const WCHAR k_revision[] = u"$Workfile: pm $ $Revision: 1 $";

}  // namespace

void throw_load_error(int message_id, const std::u16string& detail)
{
    // pm12 carries no string table: the detail says what went wrong in full.
    KT_Error* error = new KT_Error(nullptr, message_id, k_location, detail.c_str(), k_revision);
    if (error == nullptr) {
        throw std::bad_alloc();
    }
    throw error;
}

}  // namespace pm
