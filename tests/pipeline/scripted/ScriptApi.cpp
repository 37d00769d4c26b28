// The entry points of the scripted runtime, and its control record.
// MfxApi.h comes first: the first declaration of an entry point decides its visibility.
#include "MfxApi.h"

#include "ScriptControl.h"
#include "ScriptSession.h"

#include <memory>
#include <new>

using qivo_script::ScriptControl;
using qivo_script::ScriptDecoder;
using qivo_script::ScriptSession;

namespace {

// The one piece of global state: tests script the runtime through it.
ScriptControl g_control;

// True when the requested version is no newer than major.minor: 1.2 passes a 1.2 limit, and 1.3 or
// 2.0 do not.
bool VersionAtMost(const mfxVersion& requested, mfxU16 major, mfxU16 minor) {
    return requested.Major < major || (requested.Major == major && requested.Minor <= minor);
}

// Shared by MFXInit and MFXInitEx. The implementation is stored only while there is room in
// initImpls, but every call is counted, so tests must check calls.init before they index.
mfxStatus CreateSession(const mfxInitParam& par, mfxSession* session) {
    ScriptControl& c = g_control;
    if (c.calls.init < ScriptControl::kMaxInits) c.initImpls[c.calls.init] = par.Implementation;
    ++c.calls.init;
    if (!session) return MFX_ERR_NULL_PTR;
    *session = nullptr;
    // Software only, as the runtime it stands in for.
    mfxIMPL base = MFX_IMPL_BASETYPE(par.Implementation);
    // Hardware base types are refused, which is what makes the adapter retry tests fail on each
    // attempt.
    if (base != MFX_IMPL_SOFTWARE && base != MFX_IMPL_AUTO && base != MFX_IMPL_AUTO_ANY)
        return MFX_ERR_UNSUPPORTED;
    if (par.Implementation & MFX_IMPL_AUDIO) return MFX_ERR_UNSUPPORTED;
    // A version of 0 means that none was requested and skips the check.
    if (par.Version.Version != 0 && !VersionAtMost(par.Version, c.apiMajor, c.apiMinor))
        return MFX_ERR_UNSUPPORTED;
    // The nothrow allocation turns a failure into MFX_ERR_MEMORY_ALLOC; release hands ownership to
    // the opaque handle, which MFXClose takes back through From.
    auto created = std::unique_ptr<ScriptSession>(new (std::nothrow) ScriptSession);
    if (!created) return MFX_ERR_MEMORY_ALLOC;
    *session = created.release()->Handle();
    return MFX_ERR_NONE;
}

}  // namespace

extern "C" {

// Gives tests the address of the single control record, with C linkage like the entry points.
ScriptControl* QivoScriptControl() { return &g_control; }

// When ver is null the version in par stays zero, so CreateSession does not check it.
mfxStatus MFXInit(mfxIMPL impl, mfxVersion* ver, mfxSession* session) {
    mfxInitParam par{};
    par.Implementation = impl;
    if (ver) par.Version = *ver;
    return CreateSession(par, session);
}

mfxStatus MFXInitEx(mfxInitParam par, mfxSession* session) { return CreateSession(par, session); }

// Every call is counted, even with a null session. The unique_ptr deletes the session when it goes
// out of scope.
mfxStatus MFXClose(mfxSession session) {
    ++g_control.calls.close;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    std::unique_ptr<ScriptSession> owned(ScriptSession::From(session));
    return MFX_ERR_NONE;
}

// Reports the implementation the test scripted, not the one the session was created with, so a
// software session can appear to be hardware.
mfxStatus MFXQueryIMPL(mfxSession session, mfxIMPL* impl) {
    ++g_control.calls.queryIMPL;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!impl) return MFX_ERR_NULL_PTR;
    *impl = g_control.reportedImpl;
    return MFX_ERR_NONE;
}

// These numbers are what the API version checks in the pipeline see.
mfxStatus MFXQueryVersion(mfxSession session, mfxVersion* version) {
    ++g_control.calls.queryVersion;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!version) return MFX_ERR_NULL_PTR;
    version->Major = g_control.apiMajor;
    version->Minor = g_control.apiMinor;
    return MFX_ERR_NONE;
}

mfxStatus MFXJoinSession(mfxSession, mfxSession) { return MFX_ERR_UNSUPPORTED; }
mfxStatus MFXDisjoinSession(mfxSession) { return MFX_ERR_UNSUPPORTED; }

// The call is counted and its type recorded before the session handles it, so tests see attempts
// even if SetHandle then refuses.
mfxStatus MFXVideoCORE_SetHandle(mfxSession session, mfxHandleType type, mfxHDL hdl) {
    ++g_control.calls.setHandle;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    g_control.handleType = type;
    return ScriptSession::From(session)->SetHandle(type, hdl);
}

mfxStatus MFXVideoCORE_GetHandle(mfxSession session, mfxHandleType type, mfxHDL* hdl) {
    if (!session) return MFX_ERR_INVALID_HANDLE;
    return ScriptSession::From(session)->GetHandle(type, hdl);
}

mfxStatus MFXVideoCORE_SetFrameAllocator(mfxSession session, mfxFrameAllocator* allocator) {
    ++g_control.calls.setFrameAllocator;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    ScriptSession::From(session)->SetFrameAllocator(allocator);
    return MFX_ERR_NONE;
}

// The wait time is ignored; the result is the scripted syncStatus.
mfxStatus MFXVideoCORE_SyncOperation(mfxSession session, mfxSyncPoint syncp, mfxU32) {
    ++g_control.calls.syncOperation;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!syncp) return MFX_ERR_NULL_PTR;
    return g_control.syncStatus;
}

// Records each call's buffer offset, length, capacity and end-of-stream flag while there is room;
// the counter keeps counting past kMaxHeaderCalls.
mfxStatus MFXVideoDECODE_DecodeHeader(mfxSession session, mfxBitstream* bs, mfxVideoParam* par) {
    ScriptControl& c = g_control;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!bs || !par) return MFX_ERR_NULL_PTR;
    if (c.calls.decodeHeader < ScriptControl::kMaxHeaderCalls) {
        ScriptControl::HeaderCall& call = c.headerCalls[c.calls.decodeHeader];
        call.dataOffset = bs->DataOffset;
        call.dataLength = bs->DataLength;
        call.maxLength = bs->MaxLength;
        call.eos = (bs->DataFlag & MFX_BITSTREAM_EOS) != 0;
    }
    ++c.calls.decodeHeader;
    return ScriptDecoder::DecodeHeader(*bs, *par, c);
}

mfxStatus MFXVideoDECODE_Query(mfxSession session, mfxVideoParam* in, mfxVideoParam* out) {
    ++g_control.calls.query;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!out) return MFX_ERR_NULL_PTR;
    // The caller's own extension buffers stay attached to `out`; `in` may be `out`.
    if (in && in != out) {
        out->mfx = in->mfx;
        out->IOPattern = in->IOPattern;
        out->AsyncDepth = in->AsyncDepth;
        out->AllocId = in->AllocId;
    }
    return g_control.queryStatus;
}

// An error status returns before the request is filled; a warning fills it first. Unless
// suggestedSurfaces is scripted, the count is AsyncDepth + 2 + holdFrames, for example 4 + 2 + 2 =
// 8.
mfxStatus MFXVideoDECODE_QueryIOSurf(mfxSession session, mfxVideoParam* par,
                                     mfxFrameAllocRequest* request) {
    ScriptControl& c = g_control;
    ++c.calls.queryIOSurf;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!par || !request) return MFX_ERR_NULL_PTR;
    if (c.queryIOSurfStatus < MFX_ERR_NONE) return c.queryIOSurfStatus;
    const int count = c.suggestedSurfaces ? c.suggestedSurfaces
                                          : par->AsyncDepth + 2 + c.holdFrames;
    *request = mfxFrameAllocRequest{};
    request->AllocId = par->AllocId;
    request->Info = par->mfx.FrameInfo;
    request->Type = MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_FROM_DECODE |
                    (par->IOPattern & MFX_IOPATTERN_OUT_VIDEO_MEMORY ? MFX_MEMTYPE_VIDEO_MEMORY_DECODER_TARGET
                                                                     : MFX_MEMTYPE_SYSTEM_MEMORY);
    request->NumFrameMin = static_cast<mfxU16>(count);
    request->NumFrameSuggested = static_cast<mfxU16>(count);
    return c.queryIOSurfStatus;
}

// Init a second time without Close is refused. An error status stops before any decoder is
// created, while a warning creates it and is returned afterwards; initParams is stored only when a
// decoder was set.
mfxStatus MFXVideoDECODE_Init(mfxSession session, mfxVideoParam* par) {
    ScriptControl& c = g_control;
    ++c.calls.decodeInit;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!par) return MFX_ERR_NULL_PTR;
    ScriptSession& s = *ScriptSession::From(session);
    if (s.Decode()) return MFX_ERR_UNDEFINED_BEHAVIOR;
    if (c.initStatus < MFX_ERR_NONE) return c.initStatus;
    auto decoder = std::unique_ptr<ScriptDecoder>(
        new (std::nothrow) ScriptDecoder(*par, s.FrameAllocator()));
    if (!decoder) return MFX_ERR_MEMORY_ALLOC;
    s.SetDecoder(std::move(decoder));
    c.initParams = *par;
    return c.initStatus;
}

mfxStatus MFXVideoDECODE_Reset(mfxSession session, mfxVideoParam* par) {
    ++g_control.calls.decodeReset;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!par) return MFX_ERR_NULL_PTR;
    ScriptDecoder* decoder = ScriptSession::From(session)->Decode();
    if (!decoder) return MFX_ERR_NOT_INITIALIZED;
    decoder->Reset();
    return MFX_ERR_NONE;
}

mfxStatus MFXVideoDECODE_Close(mfxSession session) {
    ++g_control.calls.decodeClose;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    ScriptSession& s = *ScriptSession::From(session);
    if (!s.Decode()) return MFX_ERR_NOT_INITIALIZED;
    s.CloseDecoder();
    return MFX_ERR_NONE;
}

mfxStatus MFXVideoDECODE_GetVideoParam(mfxSession session, mfxVideoParam* par) {
    ++g_control.calls.getVideoParam;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!par) return MFX_ERR_NULL_PTR;
    ScriptDecoder* decoder = ScriptSession::From(session)->Decode();
    if (!decoder) return MFX_ERR_NOT_INITIALIZED;
    decoder->GetVideoParam(*par);
    return MFX_ERR_NONE;
}

mfxStatus MFXVideoDECODE_GetDecodeStat(mfxSession session, mfxDecodeStat* stat) {
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!stat) return MFX_ERR_NULL_PTR;
    ScriptDecoder* decoder = ScriptSession::From(session)->Decode();
    if (!decoder) return MFX_ERR_NOT_INITIALIZED;
    decoder->GetDecodeStat(*stat);
    return MFX_ERR_NONE;
}

// Any skip mode is accepted once a decoder exists.
mfxStatus MFXVideoDECODE_SetSkipMode(mfxSession session, mfxSkipMode) {
    if (!session) return MFX_ERR_INVALID_HANDLE;
    return ScriptSession::From(session)->Decode() ? MFX_ERR_NONE : MFX_ERR_NOT_INITIALIZED;
}

mfxStatus MFXVideoDECODE_GetPayload(mfxSession session, mfxU64* ts, mfxPayload* payload) {
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!ts || !payload) return MFX_ERR_NULL_PTR;
    payload->NumBit = 0;  // the scripted stream carries no user data
    return MFX_ERR_NONE;
}

// The outputs are cleared before the decoder check, so a caller never reads values left over from
// an earlier call; the control is passed on for the decoder's scripted behaviour.
mfxStatus MFXVideoDECODE_DecodeFrameAsync(mfxSession session, mfxBitstream* bs,
                                          mfxFrameSurface1* surface_work,
                                          mfxFrameSurface1** surface_out, mfxSyncPoint* syncp) {
    ++g_control.calls.decodeFrameAsync;
    if (!session) return MFX_ERR_INVALID_HANDLE;
    if (!surface_work || !surface_out || !syncp) return MFX_ERR_NULL_PTR;
    *surface_out = nullptr;
    *syncp = nullptr;
    ScriptDecoder* decoder = ScriptSession::From(session)->Decode();
    if (!decoder) return MFX_ERR_NOT_INITIALIZED;
    return decoder->DecodeFrameAsync(bs, *surface_work, surface_out, syncp, g_control);
}

}  // extern "C"
