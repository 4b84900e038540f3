// The exception that a failed load throws: a pointer to a KT_Error on the host heap.
#pragma once

#include <string>

namespace pm {

// Throws `new KT_Error(no module, message id, "PM_Object::load", detail, revision)`; the
// detail is cut to what the exception keeps. When the host allocator cannot make the
// exception, throws std::bad_alloc instead.
[[noreturn]] void throw_load_error(int message_id, const std::u16string& detail);

}  // namespace pm
