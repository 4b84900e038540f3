// The host exception's shared layout: 692 bytes on the 32-bit ABI, with the field order the
// host reads. Compiled with -m32; on other pointer sizes the header checks its own layout.
#include "plotcfg/exception.h"

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(KT_Exception) == 692);
static_assert(sizeof(KT_Error) == 692 && sizeof(KT_Severe_Error) == 692);
static_assert(alignof(KT_Exception) == 4);
static_assert(KT_Exception_Layout::what_text == 4, "standard exception: vtable, then its two words");
static_assert(KT_Exception_Layout::what_owned == 8);
static_assert(KT_Exception_Layout::object_word == 16, "KT_Object base: vtable at 12, word at 16");
static_assert(KT_Exception_Layout::module == 20);
static_assert(KT_Exception_Layout::message_id == 24);
static_assert(KT_Exception_Layout::trace_count == 28);
static_assert(KT_Exception_Layout::location == 32);
static_assert(KT_Exception_Layout::location_copy == 36);
static_assert(KT_Exception_Layout::detail == 40);
static_assert(KT_Exception_Layout::detail + KT_Exception::detail_size * 2 == KT_Exception_Layout::revision);
static_assert(KT_Exception_Layout::revision == 560);
static_assert(KT_Exception_Layout::trace == 564);
static_assert(KT_Exception_Layout::trace + KT_Exception::trace_size * 4 == 692);
#endif
