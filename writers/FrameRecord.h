#pragma once
// The one-picture mailbox between the decoded-frame writer (producer) and the frame source
// (consumer). The writer stores only into an empty record and raises `ready` last; the frame
// source reads the picture only after it has seen `ready`, and clears it when it has taken it.
// The consumer may aim the record at the place the next picture is kept in (a cache slot): the
// writer then composes the picture there, once, instead of into `data` to be copied on.

#include <atomic>
#include <cstddef>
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
    // Where the consumer wants the next picture, and the room there; null: into `data`. A
    // picture larger than the slot goes into `data` as well.
    std::uint8_t* slot = nullptr;
    std::size_t slotBytes = 0;
    // Where the stored picture lies, and the room there: `data`, or the slot it was aimed at.
    const std::uint8_t* picture = nullptr;
    std::size_t pictureRoom = 0;

    bool IsReady() const { return ready.load(std::memory_order_acquire) != 0; }
    void SetReady() { ready.store(1, std::memory_order_release); }
    void ClearReady() { ready.store(0, std::memory_order_release); }
    void AimAt(std::uint8_t* place, std::size_t room) {
        slot = place;
        slotBytes = place ? room : 0;
    }
    void HoldInData() {
        picture = data.data();
        pictureRoom = data.size();
    }
};

}  // namespace qivo
