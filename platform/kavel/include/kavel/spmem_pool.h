// The host's smart-pointer pool: the reference counts of objects held through
// KT_Smart_Pointer live here, not in the objects. There is one pool per process; SPMP()
// answers it. Both are implemented by the plot-configuration library (plotcfg12), so a
// module that uses KT_Smart_Pointer links plotcfg12.
#pragma once

#include "win32/types.h"

class KT_SPMem_Pool;

// The process's pool. Thread-safe; it lives until the process ends.
KV_API KT_SPMem_Pool* SPMP();

class KV_API KT_SPMem_Pool {
public:
    // One more reference to `object` (its first one when the pool does not know it yet).
    void add_reference(const void* object);
    // One reference less. Answers how many remain: 0 when that was the last one (the caller
    // then deletes the object), -1 when the pool holds no reference to `object` at all (a
    // caller must not delete what it never counted).
    int release_reference(const void* object);

    // Diagnostics: references now counted for `object` (0 when unknown), the number of
    // objects that have references, and the number of add/release calls so far.
    int reference_count(const void* object) const;
    long counted_objects() const;
    unsigned long operation_count() const;

    KT_SPMem_Pool(const KT_SPMem_Pool&) = delete;
    KT_SPMem_Pool& operator=(const KT_SPMem_Pool&) = delete;

private:
    KT_SPMem_Pool();
    ~KT_SPMem_Pool();
    friend KT_SPMem_Pool* SPMP();

    struct Impl;
    Impl* m_impl;
};
