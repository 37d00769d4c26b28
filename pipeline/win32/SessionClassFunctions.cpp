// The SDK's C++ session class (mfxvideo++.h) names every function of API 1.x in its table of
// virtual functions, among them two that the dispatcher of API 2.x, which the Windows build
// links, no longer has. Nothing here calls them; the class only has to link. They answer as a
// function the SDK does not offer answers.
#include <mfxvideo.h>

extern "C" {

mfxStatus MFX_CDECL MFXDoWork(mfxSession) { return MFX_ERR_UNSUPPORTED; }

mfxStatus MFX_CDECL MFXVideoCORE_SetBufferAllocator(mfxSession, mfxBufferAllocator*) {
    return MFX_ERR_UNSUPPORTED;
}

}  // extern "C"
