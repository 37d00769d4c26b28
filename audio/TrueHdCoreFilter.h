#pragma once
// Blu-ray's TrueHD streams carry an AC-3 version of the sound beside it, in units of their own
// between the TrueHD units, for players without TrueHD; the PES header's stream id extension
// tells them apart, which the demultiplexer does not pass on. libavcodec's TrueHD parser would
// lose its sync at every AC-3 unit, and the TrueHD units up to its next major sync with it. The
// filter passes only TrueHD units on, telling the AC-3 ones by their sync word: no TrueHD access
// unit starts with it, as its length field would then say 5870 bytes.

#include <cstdint>

#include "audio/AudioUnitReader.h"

namespace qivo {

class TrueHdCoreFilter {
public:
    struct Part {
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        std::uint64_t offset = 0;
    };

    // The parts of the stream to be parsed, given the next piece: none, the piece, or a byte held
    // back from the piece before and then this piece. The parts stay valid until the next call.
    // The number of parts.
    int Pass(const AudioUnitReader::Piece& piece, Part (&parts)[2]);
    // The end of the stream: a byte still held back, which was a unit of its own. The number of
    // parts.
    int Finish(Part (&parts)[2]);
    // A new stream, or the stream again from a unit.
    void Reset() { *this = TrueHdCoreFilter{}; }

private:
    bool skipping_ = false;
    // A unit's first byte, when the piece that brought it held no other: one more decides.
    bool holding_ = false;
    std::uint8_t held_ = 0;
    std::uint64_t heldOffset_ = 0;
};

}  // namespace qivo
