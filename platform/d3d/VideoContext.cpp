/*
 * Each kIdMultithread query makes a new Multithread over the shared device context.
 */
#include "platform/d3d/VideoContext.h"

#include "platform/d3d/Multithread.h"

namespace qivo::d3d {

Result VideoContext::QueryInterface(InterfaceId id, void** out) {
    if (!out || id != kIdMultithread) return Unknown::QueryInterface(id, out);
    *out = Make<Multithread>(context_.Get());
    return *out ? kOk : kOutOfMemory;
}

}  // namespace qivo::d3d
