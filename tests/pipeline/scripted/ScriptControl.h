#pragma once
// The control record of the scripted Media SDK runtime (libmfxscript.so.1): what its answers
// are, and what it was asked. Tests reach the one record of the loaded runtime through
// QivoScriptControl(), usually by way of ScriptedRuntime. The runtime reads it on every call,
// so a test may change it between calls.
#include <mfxstructures.h>

namespace qivo_script {

struct ScriptControl {
    // --- Answers ---------------------------------------------------------------------------
    // MFXQueryVersion. MFXInit accepts a requested version up to this one.
    mfxU16 apiMajor = 1;
    mfxU16 apiMinor = 35;

    // DecodeHeader. Negative: returned at once, nothing read or moved. Positive (a warning):
    // returned in place of MFX_ERR_NONE when a header is found.
    mfxStatus headerStatus = MFX_ERR_NONE;
    // Without a header the runtime skips the unread bytes up to a possible record start;
    // with this set it leaves them all, so the caller's buffer fills up.
    bool keepUnreadOnMoreData = false;

    // MFXQueryIMPL: the implementation the session says it is.
    mfxIMPL reportedImpl = MFX_IMPL_SOFTWARE;

    mfxStatus queryStatus = MFX_ERR_NONE;
    mfxStatus queryIOSurfStatus = MFX_ERR_NONE;
    // NumFrameMin and NumFrameSuggested of QueryIOSurf; 0 means AsyncDepth + 2 + holdFrames.
    int suggestedSurfaces = 0;
    // DECODE Init. A warning still initialises the decoder; an error does not.
    mfxStatus initStatus = MFX_ERR_NONE;
    mfxStatus syncStatus = MFX_ERR_NONE;

    // DecodeFrameAsync answers MFX_WRN_DEVICE_BUSY this many times before it decodes again.
    int busyReturns = 0;
    // Decoded pictures kept back, as a reordering decoder keeps them; a call without a
    // bitstream hands them out one by one.
    int holdFrames = 0;
    // Written into Info.FourCC of every output surface when not 0 (e.g. MFX_FOURCC_YUY2).
    mfxU32 outputFourCC = 0;
    // Once framesDelivered reaches failAfterFrames (if >= 0), every call with a bitstream
    // answers failStatus, and calls without one too if failWhileDraining.
    int failAfterFrames = -1;
    mfxStatus failStatus = MFX_ERR_UNKNOWN;
    bool failWhileDraining = false;

    // --- What happened ---------------------------------------------------------------------
    struct Calls {
        int init = 0;  // MFXInit and MFXInitEx, refused ones included
        int close = 0;
        int queryIMPL = 0;
        int queryVersion = 0;
        int setHandle = 0;
        int setFrameAllocator = 0;
        int decodeHeader = 0;
        int query = 0;
        int queryIOSurf = 0;
        int decodeInit = 0;
        int decodeReset = 0;
        int decodeClose = 0;
        int getVideoParam = 0;
        int decodeFrameAsync = 0;
        int syncOperation = 0;
    } calls;

    // The type of the last handle given with MFXVideoCORE_SetHandle.
    mfxHandleType handleType = static_cast<mfxHandleType>(0);

    // The implementation asked for by the first kMaxInits MFXInit/MFXInitEx calls.
    static constexpr int kMaxInits = 8;
    mfxIMPL initImpls[kMaxInits] = {};

    // The bitstream as the first kMaxHeaderCalls DecodeHeader calls saw it on entry.
    struct HeaderCall {
        mfxU32 dataOffset = 0;
        mfxU32 dataLength = 0;
        mfxU32 maxLength = 0;
        bool eos = false;  // MFX_BITSTREAM_EOS in DataFlag
    };
    static constexpr int kMaxHeaderCalls = 256;
    HeaderCall headerCalls[kMaxHeaderCalls] = {};

    int busyGiven = 0;
    // Output surfaces handed out; one per view of an MVC picture.
    int framesDelivered = 0;
    // The parameters of the last DECODE Init that succeeded; ExtParam points at the caller's
    // buffers and may be stale.
    mfxVideoParam initParams = {};

    void Reset() { *this = ScriptControl{}; }
};

}  // namespace qivo_script

extern "C" __attribute__((visibility("default"))) qivo_script::ScriptControl* QivoScriptControl();
