#pragma once
// The runtime's entry points are C functions called by the dispatcher and by applications
// written in C: no exception may cross them.

#include <new>

#include <mfxdefs.h>

namespace mfxsw {

// Runs the body of an entry point; running out of memory is MFX_ERR_MEMORY_ALLOC, anything
// else thrown is MFX_ERR_UNKNOWN.
template <typename Body>
mfxStatus Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    } catch (...) {
        return MFX_ERR_UNKNOWN;
    }
}

}  // namespace mfxsw
