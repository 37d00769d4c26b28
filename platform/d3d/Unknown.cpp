/*
 * Counts references and answers the one base interface query; Release deletes the object at zero,
 * and Give is the shared way to hand out a new reference.
 */
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

std::uint32_t Unknown::AddRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t Unknown::Release() {
    // Acquire-release makes other holders' writes visible before the delete.
    const std::uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

Result Unknown::QueryInterface(InterfaceId id, void** out) {
    if (!out) return kInvalidArg;
    if (id == kIdUnknown) return Give(this, out);
    *out = nullptr;
    return kNoInterface;
}

Result Unknown::Give(Unknown* object, void** out) {
    object->AddRef();
    *out = object;
    return kOk;
}

}  // namespace qivo::d3d
