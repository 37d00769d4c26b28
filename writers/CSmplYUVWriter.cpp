#include "writers/CSmplYUVWriter.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "common/ErrorReport.h"
#include "PassCount.h"

namespace qivo {
namespace {

// Where WriteSurface reports a call before Init.
constexpr int kLocationNotInitialised = 1785;

std::size_t PitchOf(const mfxFrameData& data) {
    return (static_cast<std::size_t>(data.PitchHigh) << 16) | data.PitchLow;
}

// Where one view goes inside the packed picture: the start of its first row and the distance
// between its rows, for the luma area and for each chroma area.
struct ViewPlacement {
    std::size_t lumaStart;
    std::size_t lumaStride;
    std::size_t cbStart;
    std::size_t crStart;
    std::size_t chromaStride;
};

// A picture of `views` views of W x H: luma (views x W x H), then Cb, then Cr (views x W/2 x H/2
// each). Side by side puts the views next to each other in every row; any other composition
// stacks whole view blocks, which for a single view is simply the packed picture.
ViewPlacement PlaceView(std::size_t width, std::size_t height, std::size_t views, std::size_t position,
                        bool sideBySide) {
    const std::size_t chromaWidth = width / 2;
    const std::size_t chromaHeight = height / 2;
    const std::size_t lumaArea = views * width * height;
    const std::size_t chromaArea = views * chromaWidth * chromaHeight;
    ViewPlacement place{};
    if (sideBySide) {
        place.lumaStart = position * width;
        place.lumaStride = views * width;
        place.cbStart = lumaArea + position * chromaWidth;
        place.chromaStride = views * chromaWidth;
    } else {
        place.lumaStart = position * width * height;
        place.lumaStride = width;
        place.cbStart = lumaArea + position * chromaWidth * chromaHeight;
        place.chromaStride = chromaWidth;
    }
    place.crStart = place.cbStart + chromaArea;
    return place;
}

// Splits one row of interleaved Cb/Cr pairs. The fixed inner count lets the compiler turn the
// block into whole vector operations even at -O2; the tail takes the last pairs one by one.
void SplitChromaRow(const std::uint8_t* __restrict pairs, std::uint8_t* __restrict cb, std::uint8_t* __restrict cr,
                    std::size_t count) {
    constexpr std::size_t kBlock = 16;
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (std::size_t k = 0; k < kBlock; ++k) {
            cb[i + k] = pairs[2 * (i + k)];
            cr[i + k] = pairs[2 * (i + k) + 1];
        }
    }
    for (; i < count; ++i) {
        cb[i] = pairs[2 * i];
        cr[i] = pairs[2 * i + 1];
    }
}

}  // namespace

CSmplYUVWriter::CSmplYUVWriter(EnvironmentSource environment, std::uint32_t viewCount, std::uint16_t compositionFlags)
    : environment_(std::move(environment)), viewCount_(viewCount), compositionFlags_(compositionFlags) {}

CSmplYUVWriter::~CSmplYUVWriter() { CSmplYUVWriter::Close(); }

mfxStatus CSmplYUVWriter::Init(mfxU32 outputFourCC) {
    if (initialised_) Close();
    outputFourCC_ = outputFourCC;
    initialised_ = true;
    return MFX_ERR_NONE;
}

mfxStatus CSmplYUVWriter::WriteSurface(const mfxFrameSurface1* surface) {
    if (!initialised_) {
        ReportStatus(environment_ ? environment_() : nullptr, MFX_ERR_NOT_INITIALIZED, kModuleUtils,
                     kLocationNotInitialised);
        return MFX_ERR_NOT_INITIALIZED;
    }
    if (!surface) return MFX_ERR_NULL_PTR;

    const mfxFrameInfo& info = surface->Info;
    const mfxFrameData& data = surface->Data;
    const std::uint32_t viewId = info.FrameId.ViewId;
    const bool composed = compositionFlags_ != 0;
    const std::uint32_t views = composed ? viewCount_ : 1;
    std::uint32_t position = composed ? viewId : 0;

    // A view the picture has no place for would be written beyond it.
    if (position >= views) return MFX_ERR_UNDEFINED_BEHAVIOR;

    const std::size_t width = info.CropW;
    const std::size_t height = info.CropH;
    const std::size_t cropX = info.CropX;
    const std::size_t cropY = info.CropY;
    const std::size_t pitch = PitchOf(data);
    // Read only inside the surface: the crop window within its allocated size, and every
    // row read within one pitch.
    if (cropX + width > info.Width || cropY + height > info.Height || cropX + width > pitch)
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    if (!data.Y) return MFX_ERR_NULL_PTR;

    // Picture bytes handed over, as the frame source sizes its copies; at most about
    // 1.5 x 65535 x 65535 per view, so it is computed in 64 bits and must fit the count.
    const std::uint64_t pictureBytes = (std::uint64_t{3} * width * height / 2) * views;
    if (pictureBytes > std::numeric_limits<std::uint32_t>::max()) return MFX_ERR_UNDEFINED_BEHAVIOR;

    std::span<std::uint8_t> destination = PictureDestination(*surface, pictureBytes);
    if (destination.empty()) {
        if (!composed || viewId == 0) {
            const std::uint64_t wanted = std::uint64_t{info.Width} * info.Height * views * 4;
            if (scratchSize_ < wanted) {
                // The old contents are not kept: release them before taking the larger block.
                scratch_.reset();
                scratchSize_ = 0;
                try {
                    const auto size = static_cast<std::size_t>(wanted);
                    scratch_ = composed ? std::make_unique<std::uint8_t[]>(size)
                                        : std::make_unique_for_overwrite<std::uint8_t[]>(size);
                } catch (const std::bad_alloc&) {
                    return MFX_ERR_MEMORY_ALLOC;
                }
                scratchSize_ = static_cast<std::size_t>(wanted);
            }
        }
        destination = std::span<std::uint8_t>(scratch_.get(), scratchSize_);
    }
    // A later view of a composed picture finds the place made for view 0; it must hold this
    // view's picture too (it may be missing, or sized for a smaller view 0).
    if (destination.size() < pictureBytes) return MFX_ERR_UNDEFINED_BEHAVIOR;

    if (views == 2 && (compositionFlags_ & kWriterSwapViews)) position = 1 - position;
    const ViewPlacement place = PlaceView(width, height, views, position, (compositionFlags_ & kWriterSideBySide) != 0);
    std::uint8_t* const picture = destination.data();

    const std::uint8_t* luma = data.Y + cropY * pitch + cropX;
    std::uint8_t* lumaOut = picture + place.lumaStart;
    for (std::size_t row = 0; row < height; ++row, luma += pitch, lumaOut += place.lumaStride)
        std::memcpy(lumaOut, luma, width);

    if (outputFourCC_ != MFX_FOURCC_YV12 || info.FourCC != MFX_FOURCC_NV12) return MFX_ERR_UNSUPPORTED;
    if (!data.UV) return MFX_ERR_NULL_PTR;

    const std::size_t chromaWidth = width / 2;
    const std::size_t chromaHeight = height / 2;
    const std::uint8_t* pairs = data.UV + (cropY / 2) * pitch + cropX;
    std::uint8_t* cb = picture + place.cbStart;
    std::uint8_t* cr = picture + place.crStart;
    for (std::size_t row = 0; row < chromaHeight; ++row) {
        SplitChromaRow(pairs, cb, cr, chromaWidth);
        pairs += pitch;
        cb += place.chromaStride;
        cr += place.chromaStride;
    }

    // Flags 0 make every view a picture of its own; a composed picture is complete with the
    // last view id, whichever side the swap put it on.
    if (!composed || viewId == viewCount_ - 1) {
        const std::uint32_t viewIndex = composed ? 0 : viewId;
        if (StoreFrame(*surface, viewIndex, picture, static_cast<std::uint32_t>(pictureBytes)) != 0)
            return MFX_ERR_UNDEFINED_BEHAVIOR;
        QIVO_COUNT_PASS(kWriter);
    }
    return MFX_ERR_NONE;
}

std::span<std::uint8_t> CSmplYUVWriter::PictureDestination(const mfxFrameSurface1&, std::uint64_t) { return {}; }

void CSmplYUVWriter::Close() {
    scratch_.reset();
    scratchSize_ = 0;
    initialised_ = false;
}

}  // namespace qivo
