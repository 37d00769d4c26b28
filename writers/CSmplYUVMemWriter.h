#pragma once
// The writer whose pictures go into the frame source's FrameRecord.

#include "writers/CSmplYUVWriter.h"
#include "writers/FrameRecord.h"

namespace qivo {

class CSmplYUVMemWriter : public CSmplYUVWriter {
public:
    // The record stays the caller's and must outlive the writer.
    CSmplYUVMemWriter(EnvironmentSource environment, std::uint32_t viewCount, FrameRecord& record,
                      std::uint16_t compositionFlags);
    ~CSmplYUVMemWriter() override;

    int StoreFrame(const mfxFrameSurface1& surface, std::uint32_t viewIndex, const std::uint8_t* bytes,
                   std::uint32_t count) override;

    // The decode loop learns from the record whether a whole picture is complete.
    const FrameRecord& Record() const { return record_; }

protected:
    // The slot the record is aimed at, when the picture fits it.
    std::span<std::uint8_t> PictureDestination(const mfxFrameSurface1& surface, std::uint64_t pictureBytes) override;

private:
    // The frame source empties the record before it asks for the next picture, so this never
    // waits; it only keeps a picture from being overwritten while it is being taken.
    void WaitUntilTaken() const;

    FrameRecord& record_;
};

}  // namespace qivo
