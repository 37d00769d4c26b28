#pragma once
// Cuts the elementary stream a feeder delivers into pieces for libavcodec's parsers. A piece
// lies inside one unit (the payload of one PES packet) and inside one chunk of the stream,
// chunks being aligned to the stream's byte 0. So a reader started at any unit cuts every
// later byte exactly as a reader started before it did, and a parser fed from there sees the
// same calls: what it makes of the bytes cannot depend on where the reading began.

#include <cstdint>
#include <deque>
#include <vector>

#include "input/CDataFeeder.h"
#include "input/TimeMark.h"

namespace qivo {

class AudioUnitReader {
public:
    static constexpr std::uint32_t kChunkBytes = 4096;

    struct Piece {
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        // Byte of the stream where the piece starts.
        std::uint64_t offset = 0;
        // A unit starts with the piece's first byte; mark is the unit's.
        bool unitStart = false;
        TimeMark mark;
    };

    AudioUnitReader();

    // Reads from a started feeder that keeps time marks and whose next byte is this byte of its
    // stream. The feeder must outlive the reading.
    void Reset(CDataFeeder* feeder, std::uint64_t offset);
    // The next piece; false at the end of the stream. The piece's bytes stay valid until the
    // next call, and libavcodec's padding of zeros follows each chunk.
    bool Next(Piece* piece);
    // Byte of the stream the next piece starts at.
    std::uint64_t Offset() const { return chunkOffset_ + used_; }

private:
    CDataFeeder* feeder_ = nullptr;
    std::vector<std::uint8_t> chunk_;
    std::uint64_t chunkOffset_ = 0;
    std::uint32_t chunkSize_ = 0;
    std::uint32_t used_ = 0;
    bool ended_ = false;
    // Unit starts not reached yet, in stream order.
    std::deque<TimeMark> marks_;
};

}  // namespace qivo
