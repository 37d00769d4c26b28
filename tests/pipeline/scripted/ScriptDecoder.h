#pragma once
// The decoder of the scripted runtime: turns frame records into painted surfaces and answers
// as the control record says.
#include "ScriptControl.h"
#include "ScriptStream.h"

#include <mfxvideo.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace qivo_script {

class ScriptDecoder {
public:
    // Works without a decoder, as the SDK's DecodeHeader does.
    static mfxStatus DecodeHeader(mfxBitstream& bs, mfxVideoParam& par,
                                  const ScriptControl& control);

    ScriptDecoder(const mfxVideoParam& par, const mfxFrameAllocator* allocator);
    ~ScriptDecoder();
    ScriptDecoder(const ScriptDecoder&) = delete;
    ScriptDecoder& operator=(const ScriptDecoder&) = delete;

    mfxStatus DecodeFrameAsync(mfxBitstream* bs, mfxFrameSurface1& work, mfxFrameSurface1** out,
                               mfxSyncPoint* sync, ScriptControl& control);
    // Drops the pictures in flight and waits for a header again.
    void Reset();
    void GetVideoParam(mfxVideoParam& par) const;
    void GetDecodeStat(mfxDecodeStat& stat) const;

private:
    struct Scan {
        size_t consumed = 0;  // junk, headers and the frame found
        bool found = false;
        uint32_t index = 0;
        std::optional<ScriptHeader> header;  // the last header passed over
    };
    Scan ScanFrame(const mfxBitstream& bs) const;
    std::vector<mfxU16> OutputViews() const;
    mfxStatus Paint(mfxFrameSurface1& surface, mfxU16 viewId, const ScriptControl& control);
    void ReleaseHeld();

    mfxVideoParam par_;
    bool mvc_;  // Init had a sequence description: every view is output
    std::optional<mfxFrameAllocator> allocator_;  // the session's at Init
    std::optional<ScriptHeader> header_;
    // The frame record being output view by view.
    uint32_t frameIndex_ = 0;
    size_t nextView_ = 0;
    size_t viewsLeft_ = 0;
    std::deque<mfxFrameSurface1*> held_;
    mfxU32 decoded_ = 0;
    int syncToken_ = 0;
};

}  // namespace qivo_script
