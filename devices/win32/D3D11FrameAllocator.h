#pragma once
// Frames in Direct3D 11 textures, each with a CPU-readable staging texture: a lock copies the
// frame into its staging texture and maps that, an unlock copies it back. Memory ids are
// integers from 1, continuing from the last resource still listed and starting again at 1 once
// every resource is freed. An id with its top bit set is instead the address (top bit cleared)
// of a D3D11MemIdAccess, which limits the copies to the direction the caller needs.

#include <cstdint>
#include <list>
#include <vector>

#include <d3d11.h>
#include <wrl/client.h>

#include "devices/BaseFrameAllocator.h"
#include "devices/win32/D3D11AllocatorParams.h"

namespace qivo {

struct D3D11MemIdAccess {
    mfxU64 memId;
    mfxU8 access;  // kRead, kWrite or both; 0 counts as both
    static constexpr mfxU8 kRead = 2;
    static constexpr mfxU8 kWrite = 4;
};

class D3D11FrameAllocator : public BaseFrameAllocator {
public:
    D3D11FrameAllocator() = default;
    ~D3D11FrameAllocator() override;

    // params must be a D3D11AllocatorParams with a device, else MFX_ERR_NOT_INITIALIZED.
    mfxStatus InitAllocator(mfxAllocatorParams* params) override;
    // Frees every frame, forgets every id and releases the immediate context.
    mfxStatus CloseAllocator() override;
    // MFX_ERR_NULL_PTR (no data) or MFX_ERR_LOCK_MEMORY (an id that is not a frame, a format
    // without a plane layout, a failed map); else the pitch and the planes.
    mfxStatus LockFrameData(mfxMemId mid, mfxFrameData* data) override;
    // MFX_ERR_LOCK_MEMORY for an id that is not a frame; clears the pitch and planes of data.
    mfxStatus UnlockFrameData(mfxMemId mid, mfxFrameData* data) override;
    // handle is an mfxHDLPair: the texture, and the frame's subresource index in it.
    mfxStatus GetNativeHandle(mfxMemId mid, mfxHDL* handle) override;

    virtual ID3D11Device* GetDevice() { return device_; }

protected:
    // The same rule as for Direct3D 9: who it is for, and a decoder's or processor's target.
    mfxStatus ValidateRequest(mfxFrameAllocRequest* request) override;
    mfxStatus FreeResponse(mfxFrameAllocResponse* response) override;
    // MFX_ERR_UNSUPPORTED (a FourCC without a texture format) or MFX_ERR_MEMORY_ALLOC.
    mfxStatus CreateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) override;

private:
    struct TextureResource {
        std::vector<mfxMemId> ids;
        std::vector<Microsoft::WRL::ComPtr<ID3D11Resource>> textures;
        std::vector<Microsoft::WRL::ComPtr<ID3D11Texture2D>> stagingTextures;
        bool allocated = false;
    };
    struct Frame {
        TextureResource* owner = nullptr;
        ID3D11Resource* texture = nullptr;
        UINT subresource = 0;
        ID3D11Texture2D* staging = nullptr;
        mfxU8 access = 0;
    };

    // False for an id that is not a frame of an allocated resource.
    bool Resolve(mfxMemId mid, Frame* frame) const;
    mfxStatus CreateTextures(const mfxFrameAllocRequest& request, TextureResource& resource) const;
    void ReleaseAll();

    ID3D11Device* device_ = nullptr;
    bool singleTexture_ = false;
    UINT miscFlags_ = 0;
    Microsoft::WRL::ComPtr<ID3D11DeviceContext> context_;
    std::list<TextureResource> resources_;
    // Entry id - 1 is the resource that owns id.
    std::vector<TextureResource*> memIdMap_;
};

}  // namespace qivo
