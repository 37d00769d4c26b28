/*
 * Keeps a session's device handles, at most one per type, and an optional copy of its frame
 * allocator. SetHandle refuses a null handle, and refuses a second handle of a type already set
 * with MFX_ERR_UNDEFINED_BEHAVIOR. GetHandle answers MFX_ERR_NOT_FOUND for a type never set.
 */
#include "ScriptSession.h"

namespace qivo_script {

mfxStatus ScriptSession::SetHandle(mfxHandleType type, mfxHDL handle) {
    if (!handle) return MFX_ERR_NULL_PTR;
    for (const auto& entry : handles_)
        if (entry.first == type) return MFX_ERR_UNDEFINED_BEHAVIOR;
    handles_.emplace_back(type, handle);
    return MFX_ERR_NONE;
}

mfxStatus ScriptSession::GetHandle(mfxHandleType type, mfxHDL* handle) const {
    if (!handle) return MFX_ERR_NULL_PTR;
    for (const auto& entry : handles_) {
        if (entry.first == type) {
            *handle = entry.second;
            return MFX_ERR_NONE;
        }
    }
    return MFX_ERR_NOT_FOUND;
}

void ScriptSession::SetFrameAllocator(const mfxFrameAllocator* allocator) {
    // Copied by value; a null pointer clears it.
    if (allocator)
        allocator_ = *allocator;
    else
        allocator_.reset();
}

}  // namespace qivo_script
