#pragma once
// One session of the scripted runtime: the application's handles and frame allocator, and
// its decoder. The session handle the application holds is this object.
#include "ScriptDecoder.h"

#include <mfxvideo.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qivo_script {

class ScriptSession {
public:
    static ScriptSession* From(mfxSession handle) { return reinterpret_cast<ScriptSession*>(handle); }
    mfxSession Handle() { return reinterpret_cast<mfxSession>(this); }

    mfxStatus SetHandle(mfxHandleType type, mfxHDL handle);
    mfxStatus GetHandle(mfxHandleType type, mfxHDL* handle) const;

    void SetFrameAllocator(const mfxFrameAllocator* allocator);
    const mfxFrameAllocator* FrameAllocator() const { return allocator_ ? &*allocator_ : nullptr; }

    ScriptDecoder* Decode() { return decoder_.get(); }
    void SetDecoder(std::unique_ptr<ScriptDecoder> decoder) { decoder_ = std::move(decoder); }
    void CloseDecoder() { decoder_.reset(); }

private:
    std::vector<std::pair<mfxHandleType, mfxHDL>> handles_;
    std::optional<mfxFrameAllocator> allocator_;
    std::unique_ptr<ScriptDecoder> decoder_;
};

}  // namespace qivo_script
