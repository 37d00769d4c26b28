#pragma once
// The one-picture mailbox between the decoded-frame writer (producer) and the frame source
// (consumer). The writer stores only into an empty record and raises `ready` last; the frame
// source reads the picture only after it has seen `ready`, and clears it when it has taken it.

#include <atomic>
#include <cstdint>
#include <vector>

namespace qivo {

struct FrameRecord {
    // Release/acquire: a reader that sees the flag set also sees the picture and its fields.
    std::atomic<std::uint8_t> ready{0};
    std::uint32_t count = 0;
    std::uint32_t rateNumerator = 0;
    std::uint32_t rateDenominator = 0;
    // One view's size, also for a composed stereo picture.
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t picStruct = 0;
    std::uint16_t aspectWidth = 0;
    std::uint16_t aspectHeight = 0;
    // The picture's 90 kHz presentation time stamp as the stream carried it; -1 when it had none.
    std::int64_t timeStamp = -1;
    // Packed planar 4:2:0 picture (luma, Cb, Cr). Allocated by the writer with the first
    // picture and reused; empty means no buffer yet. The owner of the record releases it.
    std::vector<std::uint8_t> data;

    bool IsReady() const { return ready.load(std::memory_order_acquire) != 0; }
    void SetReady() { ready.store(1, std::memory_order_release); }
    void ClearReady() { ready.store(0, std::memory_order_release); }
};

}  // namespace qivo
