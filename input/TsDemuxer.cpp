#include "input/TsDemuxer.h"

namespace qivo {

namespace {
constexpr std::uint8_t kSyncByte = 0x47;
constexpr std::uint16_t kNullPid = 0x1FFF;
constexpr std::uint16_t kPatPid = 0;
constexpr std::uint32_t kCrcSize = 4;

std::uint16_t Pid13(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(((p[0] & 0x1F) << 8) | p[1]);
}
std::uint32_t Length12(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0] & 0x0F) << 8) | p[1];
}
}  // namespace

TsDemuxer::TsDemuxer(PayloadSink* target, std::int32_t blockSize, std::uint8_t wantedType)
    : blockSize_(blockSize), wantedType_(wantedType), target_(target) {}

TsStream& TsDemuxer::StreamFor(std::uint16_t pid) {
    if (pid != lastPid_ || !lastStream_) {
        lastStream_ = &streams_[pid];  // map nodes never move, so the pointer stays good
        lastPid_ = pid;
    }
    return *lastStream_;
}

void TsDemuxer::Preselect(std::uint64_t payloadOffset) {
    if (!wantedPid_) return;
    TsStream& stream = StreamFor(*wantedPid_);
    // Any program and type but the table markers: the next program map table puts in its own.
    stream.program = 0;
    stream.type = wantedType_ != TsStream::kNoType ? wantedType_ : 0;
    attached_ = true;
    attachedPid_ = *wantedPid_;
    stream.output.Attach(target_, blockSize_);
    stream.output.SetWritten(payloadOffset);
}

const char* TsDemuxer::ResultText(Result result) {
    switch (result) {
        case kFine: return "fine";
        case kNoSyncByte: return "no sync byte";
        case kTransportError: return "transport error indicator set";
        case kContinuityGap: return "continuity counter gap: packets were lost";
        case kAdaptationFieldTooLong: return "adaptation field longer than the packet";
        case kBrokenTable: return "broken table section";
        case kPesWithoutStartCode: return "PES packet without a start code";
        case kOutputFailed: return "out of memory for its payload";
    }
    return "damaged";
}

TsDemuxer::Result TsDemuxer::ParsePacket(const std::uint8_t* packet, std::uint64_t filePosition) {
    const std::uint8_t* p = mode192_ ? packet + 4 : packet;
    if (p[0] != kSyncByte) return kNoSyncByte;
    const bool transportError = (p[1] & 0x80) != 0;
    std::uint16_t pid = Pid13(p + 1);
    if (pid == kNullPid) return kFine;
    std::uint8_t adaptation = (p[3] >> 4) & 0x03;
    TsStream& stream = StreamFor(pid);
    const bool table = pid == kPatPid || (stream.program != TsStream::kNoProgram && stream.type == TsStream::kNoType);
    const bool selected = attached_ && pid == attachedPid_ && stream.output.Attached();
    // A table packet received with errors could redirect any stream: it is not read at all.
    if (table && transportError) return kTransportError;
    Result result = kFine;
    if (selected) {
        const bool discontinuity = (adaptation & 0x02) && p[4] != 0 && (p[5] & 0x80);
        if (!stream.CheckContinuity(p[3] & 0x0F, (adaptation & 0x01) != 0, discontinuity)) result = kContinuityGap;
        if (transportError) result = kTransportError;
        if (result != kFine) stream.MarkDamaged();
    }
    if (!(adaptation & 0x01)) return result;
    std::uint32_t start = 4;
    if (adaptation & 0x02) start = 5 + p[4];
    if (start >= kPacketSize) return table || selected ? kAdaptationFieldTooLong : kFine;
    const std::uint8_t* data = p + start;
    std::uint32_t size = kPacketSize - start;
    bool unitStart = (p[1] & 0x40) != 0;

    if (table) {
        const Result taken = TakeSection(stream, pid, data, size, unitStart);
        return taken != kFine ? taken : result;
    }
    if (stream.type == TsStream::kNoType) return kFine;  // no table has described this PID yet
    switch (stream.TakePes(data, size, unitStart, filePosition)) {
        case TsStream::PesResult::kTaken: return result;
        case TsStream::PesResult::kNoStartCode: return selected ? kPesWithoutStartCode : kFine;
        case TsStream::PesResult::kOutputFailed: return kOutputFailed;
    }
    return result;
}

TsDemuxer::Result TsDemuxer::TakeSection(TsStream& stream, std::uint16_t pid, const std::uint8_t* data,
                                         std::uint32_t size, bool unitStart) {
    const std::uint8_t* section = nullptr;
    std::uint32_t length = 0;
    if (stream.TakeSection(data, size, unitStart, &section, &length) != 0) return kBrokenTable;
    if (!section) return kFine;
    const int parsed = pid == kPatPid ? ParsePat(section, length) : ParsePmt(section, length);
    return parsed == 0 ? kFine : kBrokenTable;
}

int TsDemuxer::ParsePat(const std::uint8_t* data, std::uint32_t length) {
    // transport_stream_id, version, section numbers
    if (length < 5) return -10;
    if (length < 5 + kCrcSize || (length - 5 - kCrcSize) % 4 != 0) return -11;
    const std::uint8_t* begin = data + 5;
    const std::uint8_t* end = data + length - kCrcSize;
    // A section is taken whole or not at all: half of a damaged one would misdirect streams.
    for (const std::uint8_t* entry = begin; entry < end; entry += 4)
        if ((entry[2] & 0xE0) != 0xE0) return -12;
    for (const std::uint8_t* entry = begin; entry < end; entry += 4) {
        const std::uint16_t pid = Pid13(entry + 2);
        // The selected stream stays what it is: a table that says otherwise is damaged.
        if (attached_ && pid == attachedPid_) continue;
        TsStream& stream = StreamFor(pid);
        stream.program = static_cast<std::uint16_t>((entry[0] << 8) | entry[1]);
        stream.type = TsStream::kNoType;
    }
    return 0;
}

int TsDemuxer::ParsePmt(const std::uint8_t* data, std::uint32_t length) {
    // program number, version, section numbers, PCR PID
    if (length < 7) return -13;
    std::uint16_t program = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
    if (length < kCrcSize) return -14;
    std::uint32_t crc = length - kCrcSize;
    std::uint32_t first = 7;
    if (first + 2 > crc) return -14;
    first += 2 + Length12(data + first);
    // A program without elementary streams ends right at the CRC; only going past it is damage.
    if (first > crc) return -14;
    std::uint32_t pos = first;
    while (pos < crc) {
        if (crc - pos < 5) return -15;
        if ((data[pos + 1] & 0xE0) != 0xE0) return -16;
        pos += 5 + Length12(data + pos + 3);
    }
    if (pos != crc) return -18;
    for (pos = first; pos < crc; pos += 5 + Length12(data + pos + 3)) {
        std::uint8_t type = data[pos];
        std::uint16_t pid = Pid13(data + pos + 1);
        if (attached_ && pid == attachedPid_) continue;
        TsStream& stream = StreamFor(pid);
        if (stream.program != program || stream.type != type) {
            stream.program = program;
            stream.type = type;
            const bool wanted = wantedPid_ ? pid == *wantedPid_ : type == wantedType_;
            if (!stream.output.Attached() && wanted && !attached_) {
                attached_ = true;
                attachedPid_ = pid;
                // A failed attach leaves the output refusing writes; the first payload then
                // ends the stream.
                stream.output.Attach(target_, blockSize_);
            }
        }
    }
    if (!program_) {
        TsProgram program;
        // Its entries were checked above; descriptors that overrun their loop only go unread.
        TsProgram::Parse(data, crc, &program);
        program_ = std::move(program);
    }
    return 0;
}

void TsDemuxer::Flush() {
    for (auto& [pid, stream] : streams_) stream.output.Flush();
}

std::int64_t TsDemuxer::CountedFrames() const {
    if (!attached_) return 0;
    auto it = streams_.find(attachedPid_);
    return it == streams_.end() ? 0 : static_cast<std::int64_t>(it->second.pesCount);
}

}  // namespace qivo
