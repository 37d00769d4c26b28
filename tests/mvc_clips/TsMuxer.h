#pragma once
// Writes one video elementary stream as an MPEG-2 transport stream of one program: the program
// tables at the start and before every random access point, one PES packet per access unit
// with its presentation and decoding time, and the clock reference on the video PID. With
// m2ts, every packet gets the 4-byte arrival time prefix of 192-byte packets.
#include <cstddef>
#include <cstdint>
#include <map>

#include "tests/mvc_clips/Bytes.h"
#include "tests/mvc_clips/PresentationTimes.h"

namespace qivo::mvc {

class TsMuxer {
public:
    static constexpr std::size_t kPacketSize = 188;
    static constexpr std::uint16_t kPmtPid = 0x0100;
    static constexpr std::uint16_t kProgramNumber = 1;

    TsMuxer(std::uint8_t streamType, std::uint16_t pid, bool m2ts)
        : streamType_(streamType), pid_(pid), m2ts_(m2ts) {}

    void WriteAccessUnit(const Bytes& accessUnit, const PictureTime& time, bool randomAccess);
    const Bytes& Data() const { return data_; }

    // The CRC of program table sections (polynomial 0x04C11DB7, no reflection).
    static std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

private:
    void WriteTables();
    void WriteSection(std::uint16_t pid, Bytes section);
    // A packet of the payload bytes; the adaptation field holds the given fields and as much
    // stuffing as the payload leaves room for.
    void WritePacket(std::uint16_t pid, bool unitStart, const Bytes& adaptationFields, const std::uint8_t* payload,
                     std::size_t size);
    std::uint8_t NextCounter(std::uint16_t pid) { return counters_[pid]++ & 0x0F; }

    std::uint8_t streamType_;
    std::uint16_t pid_;
    bool m2ts_;
    Bytes data_;
    std::map<std::uint16_t, std::uint8_t> counters_;
    // Arrival time of the next packet on the 27 MHz clock.
    std::uint64_t arrival_ = 0;
};

}  // namespace qivo::mvc
