#pragma once
// The byte stream the scripted runtime decodes, and its writer for tests.
//
// Two kinds of record, little-endian; any other byte is junk that decoders skip:
//   header "QSHD"  u16 Width, Height, CropX, CropY, CropW, CropH   (offset 4)
//                  u32 FrameRateExtN, FrameRateExtD                 (offset 16)
//                  u16 AspectRatioW, AspectRatioH, PicStruct        (offset 24)
//                  u16 view count, then that many u16 view ids      (offset 30, 32)
//   frame  "QSFR"  u32 frame index
// A view count of 0 is a plain stream (one view, id 0); an MVC stream lists its views with
// the base view first.
//
// What the runtime makes of it: DecodeHeader stops at the first complete header record.
// The decoder skips frame records until it has passed a header (as a decoder skips pictures
// before its first sequence header) and paints one surface per frame record and output view:
// every luma byte = frame index & 0xFF, every chroma byte = 128 + view id, Data.FrameOrder =
// frame index, Info.FrameId.ViewId = view id. All views are output only when DECODE Init was
// given a sequence description (MFX_EXTBUFF_MVC_SEQ_DESC); otherwise the base view alone.
#include <mfxstructures.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qivo_script {

struct ScriptHeader {
    mfxU16 width = 320;
    mfxU16 height = 240;
    mfxU16 cropX = 0;
    mfxU16 cropY = 0;
    mfxU16 cropW = 320;
    mfxU16 cropH = 240;
    mfxU32 frameRateExtN = 25;
    mfxU32 frameRateExtD = 1;
    mfxU16 aspectRatioW = 1;
    mfxU16 aspectRatioH = 1;
    mfxU16 picStruct = MFX_PICSTRUCT_PROGRESSIVE;
    std::vector<mfxU16> viewIds;  // empty: not MVC
};

class ScriptStream {
public:
    static constexpr uint8_t kHeaderMarker[4] = {'Q', 'S', 'H', 'D'};
    static constexpr uint8_t kFrameMarker[4] = {'Q', 'S', 'F', 'R'};
    static constexpr size_t kHeaderFixedSize = 32;
    static constexpr size_t kFrameSize = 8;

    static std::vector<uint8_t> Header(const ScriptHeader& header = {}) {
        std::vector<uint8_t> out(kHeaderMarker, kHeaderMarker + 4);
        for (mfxU16 v : {header.width, header.height, header.cropX, header.cropY, header.cropW,
                         header.cropH})
            Put16(out, v);
        Put32(out, header.frameRateExtN);
        Put32(out, header.frameRateExtD);
        for (mfxU16 v : {header.aspectRatioW, header.aspectRatioH, header.picStruct}) Put16(out, v);
        Put16(out, static_cast<mfxU16>(header.viewIds.size()));
        for (mfxU16 id : header.viewIds) Put16(out, id);
        return out;
    }

    static std::vector<uint8_t> Frame(uint32_t index) {
        std::vector<uint8_t> out(kFrameMarker, kFrameMarker + 4);
        Put32(out, index);
        return out;
    }

    // Frame records first, first + 1, ... (count of them).
    static std::vector<uint8_t> Frames(uint32_t first, uint32_t count) {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < count; ++i) Append(out, Frame(first + i));
        return out;
    }

    // `fill` must not be 'Q' if the junk is to stay junk next to a record.
    static std::vector<uint8_t> Junk(size_t size, uint8_t fill = 0x5A) {
        return std::vector<uint8_t>(size, fill);
    }

    static std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& part : parts) Append(out, part);
        return out;
    }

    static void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& part) {
        to.insert(to.end(), part.begin(), part.end());
    }

private:
    static void Put16(std::vector<uint8_t>& out, mfxU16 v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void Put32(std::vector<uint8_t>& out, mfxU32 v) {
        Put16(out, static_cast<mfxU16>(v));
        Put16(out, static_cast<mfxU16>(v >> 16));
    }
};

}  // namespace qivo_script
