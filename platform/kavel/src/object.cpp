// KT_Object and the counted base: their heap and their out-of-line destructors (which give
// every module the same virtual tables and type information, those of this library).
#include "kavel/counted.h"
#include "kavel/kavel_global.h"
#include "kavel/object.h"

Kavel_Global KAVEL;

KT_Object::~KT_Object() = default;

void* KT_Object::operator new(std::size_t size) noexcept
{
    return KT_Host_Allocator::allocate(size);
}

void* KT_Object::operator new[](std::size_t size) noexcept
{
    return KT_Host_Allocator::allocate(size);
}

void KT_Object::operator delete(void* block) noexcept
{
    KT_Host_Allocator::free(block);
}

void KT_Object::operator delete[](void* block) noexcept
{
    KT_Host_Allocator::free(block);
}

KT_Counted::~KT_Counted() = default;
