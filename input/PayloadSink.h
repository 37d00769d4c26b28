#pragma once
// Where the demultiplexer's output delivers the payload bytes of the selected stream. The
// transport stream feeder is one; the demultiplexer knows only this.

#include <cstdint>

#include "input/TimeMark.h"

namespace qivo {

class PayloadSink {
public:
    virtual void PutPayload(const std::uint8_t* bytes, std::uint32_t count) = 0;
    // A unit (the payload of one PES packet) starts at mark.offset of the payload stream; called
    // before the unit's first byte is written.
    virtual void MarkUnit(const TimeMark& mark) = 0;

protected:
    ~PayloadSink() = default;
};

}  // namespace qivo
