// DECODE entry points.
// MfxApi.h comes first: the first declaration of an entry point decides its visibility.
#include "MfxApi.h"

#include "EntryGuard.h"

#include "HeaderReader.h"
#include "Session.h"
#include "SingleStreamDecoder.h"
#include "VideoParamCheck.h"
#include "ViewPairDecoder.h"

using mfxsw::Decoder;
using mfxsw::HeaderReader;
using mfxsw::Session;
using mfxsw::SingleStreamDecoder;
using mfxsw::VideoParamCheck;
using mfxsw::ViewPairDecoder;

extern "C" {

// Each entry point runs its body through mfxsw::Guarded. The session handle is checked before any
// pointer, so a null session reports MFX_ERR_INVALID_HANDLE even when the buffers are null too.
// Parsing the header reads no session state; only `bs` and `par` are used.
mfxStatus MFXVideoDECODE_DecodeHeader(mfxSession session, mfxBitstream* bs, mfxVideoParam* par) {
    return mfxsw::Guarded([&]() -> mfxStatus {
        if (!session) return MFX_ERR_INVALID_HANDLE;
        if (!bs || !par) return MFX_ERR_NULL_PTR;
        return HeaderReader::DecodeHeader(*bs, *par);
    });
}

mfxStatus MFXVideoDECODE_Query(mfxSession session, mfxVideoParam* in, mfxVideoParam* out) {
    return mfxsw::Guarded([&]() -> mfxStatus {
        if (!session) return MFX_ERR_INVALID_HANDLE;
        if (!out) return MFX_ERR_NULL_PTR;
        // With no input parameters, `out` is filled by QueryConfigurable and the call succeeds.
        if (!in) {
            VideoParamCheck::QueryConfigurable(*out);
            return MFX_ERR_NONE;
        }
        return VideoParamCheck::Query(*in, *out);
    });
}

mfxStatus MFXVideoDECODE_QueryIOSurf(mfxSession session, mfxVideoParam* par,
                                     mfxFrameAllocRequest* request) {
    return mfxsw::Guarded([&]() -> mfxStatus {
        if (!session) return MFX_ERR_INVALID_HANDLE;
        if (!par || !request) return MFX_ERR_NULL_PTR;
        return VideoParamCheck::QueryIOSurf(*par, *request);
    });
}

mfxStatus MFXVideoDECODE_Init(mfxSession session, mfxVideoParam* par) {
    return mfxsw::Guarded([&]() -> mfxStatus {
        if (!session) return MFX_ERR_INVALID_HANDLE;
        if (!par) return MFX_ERR_NULL_PTR;
        Session& s = *Session::From(session);
        // A session holds one decoder at a time, so a second Init without Close is refused.
        if (s.Decode()) return MFX_ERR_UNDEFINED_BEHAVIOR;
        // CheckInit is told whether the session has a frame allocator, since its answer depends on
        // one being present.
        mfxStatus status = VideoParamCheck::CheckInit(*par, s.FrameAllocator() != nullptr);
        if (status != MFX_ERR_NONE) return status;
        // Two decoded views select ViewPairDecoder, and any other count selects
        // SingleStreamDecoder. The session takes the decoder only when Open succeeds, so after a
        // failed Init Decode() stays null and Init may be tried again.
        std::unique_ptr<Decoder> decoder;
        // Reset keeps the decoder chosen here: the views decoded are fixed at Init.
        status = VideoParamCheck::DecodedViews(*par) == 2
                     ? ViewPairDecoder::Open(*par, s.Threads(), s.FrameAllocator(), decoder)
                     : SingleStreamDecoder::Open(*par, s.Threads(), s.FrameAllocator(), decoder);
        if (status != MFX_ERR_NONE) return status;
        // From here until Close, the session owns the decoder and Decode() returns it.
        s.SetDecoder(std::move(decoder));
        return MFX_ERR_NONE;
    });
}

mfxStatus MFXVideoDECODE_Reset(mfxSession session, mfxVideoParam* par) {
    return mfxsw::Guarded([&]() -> mfxStatus {
        if (!session) return MFX_ERR_INVALID_HANDLE;
        if (!par) return MFX_ERR_NULL_PTR;
        Session& s = *Session::From(session);
        if (!s.Decode()) return MFX_ERR_NOT_INITIALIZED;
        mfxStatus status = VideoParamCheck::CheckInit(*par, s.FrameAllocator() != nullptr);
        // For Reset, CheckInit's MFX_ERR_UNSUPPORTED becomes MFX_ERR_INVALID_VIDEO_PARAM. Every
        // other failure is returned as CheckInit gave it.
        if (status != MFX_ERR_NONE) return status == MFX_ERR_UNSUPPORTED ? MFX_ERR_INVALID_VIDEO_PARAM
                                                                         : status;
        // The session's sync points are released before Decoder::Reset reopens libavcodec's
        // decoder for the new stream.
        s.Syncs().ReleaseAll();
        return s.Decode()->Reset(*par);
    });
}

mfxStatus MFXVideoDECODE_Close(mfxSession session) {
    return mfxsw::Guarded([&]() -> mfxStatus {
        if (!session) return MFX_ERR_INVALID_HANDLE;
        Session& s = *Session::From(session);
        if (!s.Decode()) return MFX_ERR_NOT_INITIALIZED;
        // The decoder is dropped, so Decode() is null and a later Init can open a new one.
        s.CloseDecoder();
        return MFX_ERR_NONE;
    });
}

mfxStatus MFXVideoDECODE_GetVideoParam(mfxSession session, mfxVideoParam* par) {
    return mfxsw::Guarded([&]() -> mfxStatus {
        if (!session) return MFX_ERR_INVALID_HANDLE;
        if (!par) return MFX_ERR_NULL_PTR;
        // The decoder answers while keeping the caller's ExtParam array, and it fills a
        // refusal-reason buffer if one is attached.
        Decoder* decoder = Session::From(session)->Decode();
        if (!decoder) return MFX_ERR_NOT_INITIALIZED;
        decoder->GetVideoParam(*par);
        return MFX_ERR_NONE;
    });
}

mfxStatus MFXVideoDECODE_GetDecodeStat(mfxSession session, mfxDecodeStat* stat) {
    return mfxsw::Guarded([&]() -> mfxStatus {
        if (!session) return MFX_ERR_INVALID_HANDLE;
        if (!stat) return MFX_ERR_NULL_PTR;
        Decoder* decoder = Session::From(session)->Decode();
        if (!decoder) return MFX_ERR_NOT_INITIALIZED;
        decoder->GetDecodeStat(*stat);
        return MFX_ERR_NONE;
    });
}

mfxStatus MFXVideoDECODE_DecodeFrameAsync(mfxSession session, mfxBitstream* bs,
                                          mfxFrameSurface1* surface_work,
                                          mfxFrameSurface1** surface_out, mfxSyncPoint* syncp) {
    return mfxsw::Guarded([&]() -> mfxStatus {
        if (!session) return MFX_ERR_INVALID_HANDLE;
        if (!surface_out || !syncp) return MFX_ERR_NULL_PTR;
        *surface_out = nullptr;
        *syncp = nullptr;
        // Both outputs were cleared above, so every error from here on leaves no surface and no
        // sync point.
        Session& s = *Session::From(session);
        Decoder* decoder = s.Decode();
        if (!decoder) return MFX_ERR_NOT_INITIALIZED;
        // A null `bs` asks the decoder to drain. `surface_work` is checked for null and for being
        // locked inside the decoder.
        mfxStatus status = decoder->DecodeFrameAsync(bs, surface_work, surface_out);
        // A sync point is added only for a delivered surface. Any other status, such as
        // MFX_ERR_MORE_DATA, leaves both outputs null.
        if (status == MFX_ERR_NONE) {
            *syncp = s.Syncs().Add(*surface_out);
        } else {
            *surface_out = nullptr;
        }
        return status;
    });
}

// Payload retrieval is not offered, so any non-null session gets MFX_ERR_UNSUPPORTED.
mfxStatus MFXVideoDECODE_GetPayload(mfxSession session, mfxU64*, mfxPayload*) {
    return session ? MFX_ERR_UNSUPPORTED : MFX_ERR_INVALID_HANDLE;
}

// Skip modes are not offered either: a valid session gets MFX_ERR_UNSUPPORTED, and the mode is
// ignored.
mfxStatus MFXVideoDECODE_SetSkipMode(mfxSession session, mfxSkipMode) {
    return session ? MFX_ERR_UNSUPPORTED : MFX_ERR_INVALID_HANDLE;
}

}  // extern "C"
