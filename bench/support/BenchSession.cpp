#include "bench/support/BenchSession.h"

namespace qivo_bench {

BenchSession::~BenchSession() {
    if (!session_) return;
    // After the decoder's own Close this one is a no-op.
    MFXVideoDECODE_Close(session_);
    MFXClose(session_);
}

mfxStatus BenchSession::Open(mfxU16 threads) {
    mfxInitParam init{};
    init.Implementation = MFX_IMPL_AUTO_ANY;
    init.Version.Major = 1;
    mfxExtThreadsParam threadParam{};
    threadParam.Header.BufferId = MFX_EXTBUFF_THREADS_PARAM;
    threadParam.Header.BufferSz = sizeof threadParam;
    threadParam.NumThread = threads;
    mfxExtBuffer* ext[] = {&threadParam.Header};
    if (threads) {
        init.ExtParam = ext;
        init.NumExtParam = 1;
    }
    mfxSession session = nullptr;
    const mfxStatus status = MFXInitEx(init, &session);
    session_ = session;  // a warning comes with a session too
    return status;
}

}  // namespace qivo_bench
