#pragma once
// Frames motion JPEG: a picture runs from its start-of-image marker to its end-of-image
// marker. Marker segments are stepped over by their lengths and entropy-coded data is scanned
// for markers, so neither an embedded thumbnail nor stuffed bytes end a picture early, and a
// picture is complete the moment its end-of-image marker arrives.
#include "Framer.h"

#include <vector>

namespace mfxsw {

class JpegFramer : public Framer {
public:
    size_t Take(const uint8_t* data, size_t size, int64_t pts, FramedPicture& picture) override;
    bool Flush(FramedPicture& picture) override;
    bool Holds() const override { return state_ != State::kSeekImage; }

private:
    enum class State {
        kSeekImage,     // between pictures: bytes up to the next start-of-image are dropped
        kMarker,        // a marker must follow (after a segment)
        kMarkerCode,    // the byte after a marker's 0xFF
        kLength,        // the two length bytes of a marker segment
        kSegment,       // inside a marker segment
        kEntropy,       // entropy-coded data after a start-of-scan segment
        kEntropyCode,   // the byte after a 0xFF in entropy-coded data
    };
    static constexpr size_t kNoEnd = static_cast<size_t>(-1);

    // Steps the state over data[pos..size). Returns where the picture ends (kNoEnd while it
    // goes on); that is past its end-of-image marker, or before the start-of-image marker of
    // a next picture that cuts it short.
    size_t Scan(const uint8_t* data, size_t size, size_t pos);
    // The code after a marker's 0xFF; `pos` is just past the code. Returns the picture's end
    // as Scan does.
    size_t OnMarker(uint8_t code, size_t pos);

    State state_ = State::kSeekImage;
    bool sawFF_ = false;       // the last byte taken while seeking was 0xFF
    uint8_t marker_ = 0;       // whose segment length is being read
    unsigned lengthBytes_ = 0;
    size_t length_ = 0;        // segment bytes still to step over
    std::vector<uint8_t> held_;  // the picture so far, when it began in an earlier buffer
    bool given_ = false;       // held_ was given out and is dropped on the next call
    int64_t pts_ = 0;
};

}  // namespace mfxsw
