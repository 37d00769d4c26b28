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
    // What a packet that is not fine did to the stream. Damage never ends the stream: a damaged
    // packet of the selected stream is used as far as it can be, one that cannot be used is
    // passed over, and a broken table section is ignored, as a receiver carries on after a
    // reception error.
    enum Result {
        kFine = 0,
        kNoSyncByte,             // not a packet: the reader must find the next one
        kTransportError,         // the packet's own header says it was received with errors
        kContinuityGap,          // packets of the selected stream were lost before this one
        kAdaptationFieldTooLong, // the packet was passed over
        kBrokenTable,            // the section was passed over
        kPesWithoutStartCode,    // the unit's payload is left out up to the next unit
        kOutputFailed,           // the payload could not be kept: the stream ends
    };
    // Parses one packet (192 bytes in 192-byte mode, else 188), which begins at filePosition of
    // the file. Damage is reported only where it touches the selected stream or the tables.
    Result ParsePacket(const std::uint8_t* packet, std::uint64_t filePosition = 0);
    static const char* ResultText(Result result);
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
    Result TakeSection(TsStream& stream, std::uint16_t pid, const std::uint8_t* data, std::uint32_t size,
                       bool unitStart);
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
