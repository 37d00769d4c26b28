#pragma once
// Feeds the bare elementary stream of one stream type out of an MPEG-2 transport stream with
// 188-byte packets or 192-byte (M2TS) packets, and counts that stream's PES packets.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/CFileFeeder.h"
#include "input/PayloadSink.h"
#include "input/TsDemuxer.h"
#include "input/TsFileReader.h"

namespace qivo {

class CTSDemuxFeeder : public CFileFeeder, public PayloadSink {
public:
    CTSDemuxFeeder() = default;
    ~CTSDemuxFeeder() override;

    int OpenSource() override;
    int Refill() override;
    int CloseSource() override;

    virtual void SetTsStream(const char* name, std::uint8_t streamType);
    void SetTsStream(const std::string& name, std::uint8_t streamType) { SetTsStream(name.c_str(), streamType); }
    // Selects the elementary stream of this PID, whatever its type.
    void SetTsPid(const std::string& name, std::uint16_t pid);
    // Starts the stream of the selected PID at a unit noted by an earlier start: reading begins
    // at the mark's file position and the stream's bytes are counted from its offset, so the
    // marks noted from there on are those of a start at the beginning. Non-zero on success;
    // fails without a selected PID, or when the file cannot be positioned (a named pipe).
    int StartAt(const TimeMark& mark);
    // Makes the next Start begin inside the file: at the PES packet whose first packet begins
    // at filePosition, on the stream of `pid`, in a file of packets of `packetSize` bytes (188
    // or 192), as an earlier reading of the file found them. The stream's bytes are counted
    // from there, as from a start at the beginning.
    void StartInside(std::uint64_t filePosition, std::uint16_t pid, std::uint32_t packetSize);
    // The PID of the stream being fed, once a table (or StartInside) selected it; else 0.
    std::uint16_t SelectedPid() const { return demuxer_ && demuxer_->Attached() ? demuxer_->AttachedPid() : 0; }
    // 188 or 192 once the file's first packets have shown it; else 0.
    std::uint32_t PacketSize() const { return detectedPacketSize_; }
    // Reads the start of the file until the first program map table (at most maxBytes) and
    // gives the program it describes. False when the file cannot be read as a transport stream
    // or no table came within that many bytes; EndReason then says why.
    bool ScanProgram(TsProgram* program, std::uint64_t maxBytes);
    // Ends the stream, as the end of the file does, once this many bytes of the file have been
    // read from where reading began; 0, the default, reads to the end. For a look at the start
    // of a stream that may never come.
    void SetReadLimit(std::uint64_t bytes) { readLimit_ = bytes; }
    // Makes the block a copy of the bytes (zeros when null). Called by the feeder's own output.
    void PutPayload(const std::uint8_t* bytes, std::uint32_t count) override;
    void MarkUnit(const TimeMark& mark) override { NoteTimeMark(mark); }
    std::string EndReason() const override { return endReason_; }
    std::uint64_t DamageCount() const override { return damageCount_; }
    std::string FirstDamage() const override { return firstDamage_; }

    // PES packets of the selected stream: the clip's frame count. Set by Stop after a Start.
    std::int64_t countedFrames = 0;

private:
    // Opens the file at a byte of it with a new demultiplexer.
    bool OpenAt(std::uint64_t position);
    // Reads and parses the next packet: 1, 0 at the end of the file, -1 when the stream cannot
    // go on (endReason_ says why).
    int ParseNextPacket();
    // After a packet without a sync byte: moves the packet's start to the next sync byte in the
    // file, as a receiver does. False at the end of the file.
    bool Resynchronise();
    void NoteDamage(TsDemuxer::Result result, std::uint64_t position);

    std::optional<std::uint64_t> startInside_;
    std::uint8_t wantedType_ = 0;
    std::optional<std::uint16_t> wantedPid_;
    std::uint64_t startPosition_ = 0;
    std::uint32_t detectedPacketSize_ = 0;
    std::vector<std::uint8_t> payloadBlock_;
    std::unique_ptr<TsDemuxer> demuxer_;
    TsFileReader fileReader_;
    std::array<std::uint8_t, 192> packet_{};
    std::uint32_t packetSize_ = 0;
    bool published_ = false;
    std::int64_t packetsRead_ = 0;
    std::uint64_t position_ = 0;  // where in the file the next packet starts
    std::uint64_t damageCount_ = 0;
    std::int64_t syncLostUntil_ = 0;
    std::string firstDamage_;
    std::uint64_t readLimit_ = 0;
    std::string endReason_;
};

}  // namespace qivo
