#include "writers/CSmplYUVMemWriter.h"

#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "PassCount.h"

namespace qivo {

CSmplYUVMemWriter::CSmplYUVMemWriter(EnvironmentSource environment, std::uint32_t viewCount, FrameRecord& record,
                                     std::uint16_t compositionFlags)
    : CSmplYUVWriter(std::move(environment), viewCount, compositionFlags), record_(record) {}

CSmplYUVMemWriter::~CSmplYUVMemWriter() { Close(); }

void CSmplYUVMemWriter::WaitUntilTaken() const {
    while (record_.IsReady()) std::this_thread::yield();
}

std::span<std::uint8_t> CSmplYUVMemWriter::PictureDestination(const mfxFrameSurface1&, std::uint64_t pictureBytes) {
    if (!record_.slot || pictureBytes > record_.slotBytes) return {};
    WaitUntilTaken();
    return {record_.slot, record_.slotBytes};
}

int CSmplYUVMemWriter::StoreFrame(const mfxFrameSurface1& surface, std::uint32_t, const std::uint8_t* bytes,
                                  std::uint32_t count) {
    WaitUntilTaken();
    if (bytes && bytes == record_.slot) {
        // Written where the consumer wanted it: nothing to copy.
        record_.picture = record_.slot;
        record_.pictureRoom = record_.slotBytes;
    } else {
        if (record_.data.empty()) {
            try {
                record_.data.resize(count);
            } catch (const std::bad_alloc&) {
                return 1;
            }
        }
        // The buffer keeps the first picture's size, which is also what the frame source's cache
        // was sized for: a larger picture is refused rather than grown into a buffer nobody
        // downstream expects.
        if (count > record_.data.size()) return 1;
        if (count != 0) {
            std::memcpy(record_.data.data(), bytes, count);
            QIVO_COUNT_PASS(kScratchToRecord);
        }
        record_.HoldInData();
    }

    const mfxFrameInfo& info = surface.Info;
    record_.width = info.CropW;
    record_.height = info.CropH;
    record_.rateNumerator = info.FrameRateExtN;
    record_.rateDenominator = info.FrameRateExtD;
    record_.picStruct = info.PicStruct;
    record_.aspectWidth = info.AspectRatioW;
    record_.aspectHeight = info.AspectRatioH;
    // A time stamp the decoder made up from the frame rate says nothing about where the picture
    // belongs.
    record_.timeStamp = (surface.Data.DataFlag & MFX_FRAMEDATA_ORIGINAL_TIMESTAMP) &&
                                surface.Data.TimeStamp <= std::uint64_t{INT64_MAX}
                            ? static_cast<std::int64_t>(surface.Data.TimeStamp)
                            : -1;
    record_.count += 1;
    record_.SetReady();
    return 0;
}

}  // namespace qivo
