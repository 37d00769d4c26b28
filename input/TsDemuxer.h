#pragma once
// Follows the program tables of a transport stream, selects the first elementary stream of the
// wanted type, counts its PES headers and passes its payload to the feeder.

#include <cstdint>
#include <map>
#include <optional>

#include "input/PayloadSink.h"
#include "input/TsProgram.h"
#include "input/TsStream.h"

namespace qivo {

class TsDemuxer {
public:
    static constexpr std::uint32_t kPacketSize = 188;

    TsDemuxer(PayloadSink* target, std::int32_t blockSize, std::uint8_t wantedType);

    // Packets carry a 4-byte prefix before the sync byte (M2TS).
    void SetMode192(bool on) { mode192_ = on; }
    // Selects the stream of this PID instead of the first one of the wanted type.
    void SelectPid(std::uint16_t pid) { wantedPid_ = pid; }
    // Selects the stream of the selected PID before any table is seen, for a demultiplexer
    // started inside the file: its payload is taken from the first PES header on and counted
    // from payloadOffset of the stream the feeder has published before.
    void Preselect(std::uint64_t payloadOffset);
    // Parses one packet (192 bytes in 192-byte mode, else 188), which begins at filePosition of
    // the file. 0 = fine; any other value is a parse error that ends the stream.
    int ParsePacket(const std::uint8_t* packet, std::uint64_t filePosition = 0);
    // End of file: hands every gathered payload to the target and detaches the outputs.
    void Flush();
    // PES headers seen on the selected stream; 0 when no stream was selected.
    std::int64_t CountedFrames() const;
    // The first program map section read, once one has been.
    const std::optional<TsProgram>& Program() const { return program_; }
    // The PID and stream type of the selected stream, once one is attached.
    bool Attached() const { return attached_; }
    std::uint16_t AttachedPid() const { return attachedPid_; }

private:
    TsStream& StreamFor(std::uint16_t pid);
    int ParsePat(const std::uint8_t* data, std::uint32_t length);
    int ParsePmt(const std::uint8_t* data, std::uint32_t length);

    std::map<std::uint16_t, TsStream> streams_;
    bool mode192_ = false;
    std::int32_t blockSize_;
    std::uint8_t wantedType_;
    PayloadSink* target_;
    bool attached_ = false;
    std::uint16_t attachedPid_ = 0;
    std::optional<std::uint16_t> wantedPid_;
    std::optional<TsProgram> program_;
    // Packets of one PID come in runs; remembering the last lookup skips most map searches.
    std::uint16_t lastPid_ = 0xFFFF;
    TsStream* lastStream_ = nullptr;
};

}  // namespace qivo
