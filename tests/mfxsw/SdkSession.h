#pragma once
// A dispatcher session on our runtime, loaded from the test binary's folder as the plug-in
// loads it from its own.
#include "common/MediaRuntime.h"

#include <mfxvideo.h>

namespace mfxsw_test {

class SdkSession {
public:
    // `threads` 0 leaves libavcodec's thread count to the runtime; 1 makes the delay between
    // a picture going in and coming out depend on the stream alone.
    explicit SdkSession(mfxIMPL impl = MFX_IMPL_AUTO_ANY, mfxU16 threads = 0) {
        mfxInitParam init{};
        init.Implementation = impl;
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
        status_ = MFXInitEx(init, &session_);
    }
    ~SdkSession() {
        if (session_) MFXClose(session_);
    }
    SdkSession(const SdkSession&) = delete;
    SdkSession& operator=(const SdkSession&) = delete;

    mfxStatus InitStatus() const { return status_; }
    mfxSession get() const { return session_; }
    operator mfxSession() const { return session_; }

private:
    qivo::MediaRuntime runtime_;  // first in, last out
    mfxSession session_ = nullptr;
    mfxStatus status_;
};

}  // namespace mfxsw_test
