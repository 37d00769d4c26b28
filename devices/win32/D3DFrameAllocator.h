#pragma once
// Frames in Direct3D 9 video surfaces, made by the decoding or the processing video service of
// a DXVA2 device manager. A memory id is the address of a pair {surface, null}; a response's
// pairs are one array, reached through its first id.

#include <d3d9.h>
#include <dxva2api.h>
#include <wrl/client.h>

#include "devices/BaseFrameAllocator.h"
#include "devices/win32/D3DAllocatorParams.h"

namespace qivo {

class D3DFrameAllocator : public BaseFrameAllocator {
public:
    D3DFrameAllocator() = default;
    ~D3DFrameAllocator() override;

    // params must be a D3DAllocatorParams with a manager, else MFX_ERR_NOT_INITIALIZED.
    mfxStatus InitAllocator(mfxAllocatorParams* params) override;
    // Closes the device handles, releases the services and the manager, and frees every frame.
    mfxStatus CloseAllocator() override;
    // MFX_ERR_NULL_PTR, MFX_ERR_INVALID_HANDLE (no surface), MFX_ERR_LOCK_MEMORY (a format
    // without a plane layout, or a surface that will not lock); else the pitch and the planes.
    mfxStatus LockFrameData(mfxMemId mid, mfxFrameData* data) override;
    // MFX_ERR_NULL_PTR, MFX_ERR_INVALID_HANDLE; clears the pitch and the planes of data whether
    // or not the surface was locked.
    mfxStatus UnlockFrameData(mfxMemId mid, mfxFrameData* data) override;
    // The surface.
    mfxStatus GetNativeHandle(mfxMemId mid, mfxHDL* handle) override;

    virtual IDirect3DDeviceManager9* GetManager() { return manager_.Get(); }

protected:
    // A request naming who it is for, for a decoder's or a processor's render target.
    mfxStatus ValidateRequest(mfxFrameAllocRequest* request) override;
    mfxStatus FreeResponse(mfxFrameAllocResponse* response) override;
    // MFX_ERR_UNSUPPORTED (a FourCC without a surface format, or no render target named) or
    // MFX_ERR_MEMORY_ALLOC.
    mfxStatus CreateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) override;

private:
    // A device handle on the manager and the video service got through it, opened at first use.
    struct ServicePair {
        HANDLE handle = nullptr;
        Microsoft::WRL::ComPtr<IDirectXVideoAccelerationService> service;
    };

    mfxStatus OpenService(ServicePair& pair, REFIID kind);
    // The request's surfaces into surfaces, by the service of its render target; a failure leaves
    // nothing made.
    HRESULT CreateSurfaces(const mfxFrameAllocRequest& request, D3DFORMAT format, IDirect3DSurface9** surfaces);
    void CloseServices();

    Microsoft::WRL::ComPtr<IDirect3DDeviceManager9> manager_;
    DWORD usageFlags_ = 0;
    ServicePair decoder_;
    ServicePair processor_;
};

}  // namespace qivo
