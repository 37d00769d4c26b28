#pragma once
// The SDK calls the allocators through C function tables: nothing may unwind through them.

#include <new>

#include <mfxdefs.h>

namespace qivo {

// Runs `call` on the object behind a table's pthis. A null pthis is MFX_ERR_MEMORY_ALLOC, as
// the tables promise; an exception becomes the status that says what happened.
template <typename Object, typename Call>
mfxStatus CallGuarded(mfxHDL pthis, Call&& call) {
    if (!pthis) return MFX_ERR_MEMORY_ALLOC;
    try {
        return call(*static_cast<Object*>(pthis));
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    } catch (...) {
        return MFX_ERR_UNKNOWN;
    }
}

}  // namespace qivo
