#pragma once
// Where the demultiplexer's output delivers the payload bytes of the selected stream. The
// transport stream feeder is one; the demultiplexer knows only this.

#include <cstdint>

namespace qivo {

class PayloadSink {
public:
    virtual void PutPayload(const std::uint8_t* bytes, std::uint32_t count) = 0;

protected:
    ~PayloadSink() = default;
};

}  // namespace qivo
