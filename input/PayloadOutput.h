#pragma once
// Gathers the payload of the selected elementary stream and hands it to the feeder in blocks of
// the feeder's block size, so that the feeder publishes few, full blocks.

#include <cstdint>
#include <memory>

#include "input/PayloadSink.h"

namespace qivo {

class PayloadOutput {
public:
    PayloadOutput() = default;
    PayloadOutput(const PayloadOutput&) = delete;
    PayloadOutput& operator=(const PayloadOutput&) = delete;
    // Whatever is still gathered reaches the target.
    ~PayloadOutput() { Flush(); }

    // Connects the output to its target. The buffer is the block size, at least 4,096 bytes,
    // halved while it cannot be had and stays above 1,024 bytes. Without any buffer the output
    // stays connected but refuses every write (false), so that the stream ends visibly instead
    // of losing its payload unnoticed.
    bool Attach(PayloadSink* target, std::int32_t blockSize);
    bool Attached() const { return target_ != nullptr; }

    // Appends bytes; a full buffer goes to the target first. False when there is no buffer.
    bool Write(const std::uint8_t* bytes, std::uint32_t count);
    // Tells the target that a unit with this time stamp starts with the next byte written.
    void MarkUnit(std::int64_t pts, std::uint64_t filePosition);
    // Where the next byte written lies in the target's stream: 0 after Attach, or where a
    // demultiplexer started inside the file takes the stream up.
    void SetWritten(std::uint64_t bytes) { written_ = bytes; }
    // Hands a non-empty buffer to the target, then detaches and releases the buffer.
    void Flush();

private:
    PayloadSink* target_ = nullptr;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::int32_t size_ = 0;
    std::int32_t fill_ = 0;
    std::uint64_t written_ = 0;
};

}  // namespace qivo
