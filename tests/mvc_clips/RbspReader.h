#pragma once
// Reads the syntax elements of an H.264 RBSP (emulation prevention already removed). Reading
// past the end yields zeros and marks the reader as overrun, so a truncated unit is found once,
// after parsing, instead of at every field.
#include <cstddef>
#include <cstdint>

#include "tests/mvc_clips/Bytes.h"

namespace qivo::mvc {

class RbspReader {
public:
    // The reader keeps a reference: rbsp must outlive it.
    explicit RbspReader(const Bytes& rbsp) : rbsp_(rbsp) {}

    std::uint32_t U(unsigned bits);
    bool Flag() { return U(1) != 0; }
    // A code of more than 31 leading zeros does not fit 32 bits and counts as an overrun.
    std::uint32_t Ue();
    std::int32_t Se();

    std::size_t Position() const { return position_; }
    // Moves to a bit position; beyond the end, the next read overruns.
    void Seek(std::size_t position) { position_ = position; }
    std::size_t SizeInBits() const { return rbsp_.size() * 8; }
    bool Overrun() const { return overrun_; }
    // Where rbsp_stop_one_bit sits: the last set bit of the RBSP. SizeInBits() when no bit is set.
    std::size_t StopBitPosition() const;

private:
    const Bytes& rbsp_;
    std::size_t position_ = 0;
    bool overrun_ = false;
};

}  // namespace qivo::mvc
