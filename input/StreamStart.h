#pragma once
// Where a reader begins a clip's video stream when a decoder is to start inside the file: the
// byte of the file, and for a transport stream what its start would have shown (the video
// stream's PID and the packet size).

#include <cstdint>

namespace qivo {

struct StreamStart {
    std::uint64_t filePosition = 0;
    std::uint16_t pid = 0;
    std::uint32_t packetSize = 0;
};

}  // namespace qivo
