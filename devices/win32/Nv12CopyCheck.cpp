/*
 * Tests a Direct3D 11 device by sending a known NV12 pattern through the same staging copies the
 * frame allocator makes, and describes any mismatch for the log. It creates a decoder-bound NV12
 * texture and a read-write staging texture of the same size. It then copies texture to staging,
 * fills staging with the pattern, copies it into the texture, zeroes staging and copies back.
 * Finally it counts the bytes that differ. A failed creation or map returns the HResultText of
 * that call instead.
 */
#include "devices/win32/Nv12CopyCheck.h"

#include <cstdint>
#include <cstring>

#include <wrl/client.h>

#include "devices/win32/HResultText.h"

namespace qivo {
namespace {

using Microsoft::WRL::ComPtr;

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;
// 48 * 3 / 2 = 72 rows of 64 bytes, so 4608 bytes in all are written and compared.
constexpr UINT kRows = kHeight * 3 / 2;  // the luma rows, then the interleaved chroma rows

// The value is truncated to a byte, so the pattern wraps; row 1, column 2 gives 31 + 14 + 1 = 46.
std::uint8_t PatternByte(UINT row, UINT column) { return static_cast<std::uint8_t>(row * 31 + column * 7 + 1); }

// Fills the staging texture with the pattern, or with zeros.
HRESULT Fill(ID3D11DeviceContext& context, ID3D11Texture2D* staging, bool pattern) {
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (const HRESULT result = context.Map(staging, 0, D3D11_MAP_WRITE, 0, &mapped); FAILED(result)) return result;
    auto* bytes = static_cast<std::uint8_t*>(mapped.pData);
    for (UINT row = 0; row < kRows; ++row) {
        // Rows are placed by the mapped RowPitch, which may exceed kWidth. Only the first kWidth
        // bytes of each row are written, here and in the comparison.
        std::uint8_t* line = bytes + std::size_t{row} * mapped.RowPitch;
        if (!pattern) {
            std::memset(line, 0, kWidth);
            continue;
        }
        for (UINT column = 0; column < kWidth; ++column) line[column] = PatternByte(row, column);
    }
    context.Unmap(staging, 0);
    return S_OK;
}

}  // namespace

std::string CheckNv12Copies(ID3D11Device& device, ID3D11DeviceContext& context) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = kWidth;
    desc.Height = kHeight;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_NV12;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    // The texture is bound for decoding, like the textures a decoder writes into.
    desc.BindFlags = D3D11_BIND_DECODER;
    ComPtr<ID3D11Texture2D> texture;
    if (const HRESULT result = device.CreateTexture2D(&desc, nullptr, &texture); FAILED(result))
        return HResultText("ID3D11Device::CreateTexture2D(NV12)", result);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    // Read and write access let the same staging texture be filled and later read back.
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
    ComPtr<ID3D11Texture2D> staging;
    if (const HRESULT result = device.CreateTexture2D(&desc, nullptr, &staging); FAILED(result))
        return HResultText("ID3D11Device::CreateTexture2D(NV12 staging)", result);

    // In the allocator's order: a lock reads the texture first, the unlock writes the picture
    // into it, the next lock reads it back. The staging texture is cleared in between, so that
    // a copy that does nothing cannot pass.
    context.CopySubresourceRegion(staging.Get(), 0, 0, 0, 0, texture.Get(), 0, nullptr);
    if (const HRESULT result = Fill(context, staging.Get(), true); FAILED(result))
        return HResultText("ID3D11DeviceContext::Map(NV12 staging)", result);
    // This writes the pattern into the decoder texture, the direction an unlock takes.
    context.CopySubresourceRegion(texture.Get(), 0, 0, 0, 0, staging.Get(), 0, nullptr);
    if (const HRESULT result = Fill(context, staging.Get(), false); FAILED(result))
        return HResultText("ID3D11DeviceContext::Map(NV12 staging)", result);
    // This is the read-back a later lock makes; only a faithful round trip can restore the pattern
    // into the zeroed staging texture.
    context.CopySubresourceRegion(staging.Get(), 0, 0, 0, 0, texture.Get(), 0, nullptr);

    D3D11_MAPPED_SUBRESOURCE mapped;
    if (const HRESULT result = context.Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped); FAILED(result))
        return HResultText("ID3D11DeviceContext::Map(NV12 staging)", result);
    UINT wrong = 0;
    for (UINT row = 0; row < kRows; ++row) {
        const auto* line = static_cast<const std::uint8_t*>(mapped.pData) + std::size_t{row} * mapped.RowPitch;
        // Each differing byte adds one, so wrong counts the mismatched bytes out of 4608.
        for (UINT column = 0; column < kWidth; ++column) wrong += line[column] != PatternByte(row, column);
    }
    context.Unmap(staging.Get(), 0);
    // An empty string means the device passed.
    if (wrong == 0) return {};
    return "this Direct3D 11 does not copy NV12 textures faithfully (a " + std::to_string(kWidth) + "x" +
           std::to_string(kHeight) + " picture copied into a texture and back differs in " + std::to_string(wrong) +
           " of " + std::to_string(kWidth * kRows) + " bytes), so its frames cannot be read";
}

}  // namespace qivo
