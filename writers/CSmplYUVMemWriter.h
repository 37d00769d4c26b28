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

private:
    FrameRecord& record_;
};

}  // namespace qivo
