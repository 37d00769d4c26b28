/*
 * Builds a transport stream into data_, one 188-byte packet at a time. WriteAccessUnit puts each
 * access unit in one PES packet and spreads it over packets on pid_. The first of those packets
 * carries the PCR and the random access flag in its adaptation field. The PAT and PMT are written
 * first and again before every random access point. WritePacket adds the optional arrival time
 * prefix, the header with a per-PID continuity counter, and the stuffing. arrival_ carries on
 * across all calls.
 */
#include "tests/mvc_clips/TsMuxer.h"

#include <algorithm>
#include <stdexcept>

namespace qivo::mvc {

namespace {

constexpr std::uint8_t kSyncByte = 0x47;
constexpr std::uint16_t kPatPid = 0x0000;
constexpr std::uint8_t kVideoStreamId = 0xE0;
// The clock reference runs this far (90 kHz) ahead of the decoding time it belongs to.
constexpr std::uint64_t kPcrLead = 18000;
// Arrival spacing of consecutive packets: 188 bytes at about 20 Mbit/s on the 27 MHz clock.
constexpr std::uint64_t kPacketArrivalTicks = 2030;

// A 33-bit time in five bytes: the prefix nibble, then bits 32..30, 29..15 and 14..0, each group
// followed by a marker bit of 1.
void AppendTimestamp(Bytes& out, std::uint8_t prefix, std::uint64_t ts) {
    out.push_back(static_cast<std::uint8_t>((prefix << 4) | ((ts >> 29) & 0x0E) | 1));
    out.push_back(static_cast<std::uint8_t>(ts >> 22));
    out.push_back(static_cast<std::uint8_t>(((ts >> 14) & 0xFE) | 1));
    out.push_back(static_cast<std::uint8_t>(ts >> 7));
    out.push_back(static_cast<std::uint8_t>(((ts << 1) & 0xFE) | 1));
}

void SetSectionLength(Bytes& section) {
    // Counts from after the length field to the end of the CRC, which is yet to come.
    std::size_t length = section.size() - 3 + 4;
    // The fixed upper nibble is kept, and the length's top four bits go into the low nibble. For a
    // 12-byte section, length = 12 - 3 + 4 = 13.
    section[1] = static_cast<std::uint8_t>(0xB0 | ((length >> 8) & 0x0F));
    section[2] = static_cast<std::uint8_t>(length);
}

}  // namespace

// Processed most significant bit first, starting from all ones, with no final inversion;
// WriteSection appends the result big-endian.
std::uint32_t TsMuxer::Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

void TsMuxer::WritePacket(std::uint16_t pid, bool unitStart, const Bytes& adaptationFields,
                          const std::uint8_t* payload, std::size_t size) {
    // A short payload needs an adaptation field so that stuffing can fill the packet to 188 bytes.
    const bool adaptation = !adaptationFields.empty() || size < kPacketSize - 4;
    if (m2ts_) {
        // copy_permission_indicator 0, then 30 bits of arrival time.
        std::uint32_t ats = static_cast<std::uint32_t>(arrival_ & 0x3FFFFFFF);
        data_.insert(data_.end(), {static_cast<std::uint8_t>(ats >> 24), static_cast<std::uint8_t>(ats >> 16),
                                   static_cast<std::uint8_t>(ats >> 8), static_cast<std::uint8_t>(ats)});
    }
    // Advances for every packet, with or without m2ts.
    arrival_ += kPacketArrivalTicks;
    const std::size_t start = data_.size();
    data_.push_back(kSyncByte);
    data_.push_back(static_cast<std::uint8_t>((unitStart ? 0x40 : 0) | (pid >> 8)));
    data_.push_back(static_cast<std::uint8_t>(pid));
    // Adaptation field plus payload, or payload only; the continuity counter takes the low four
    // bits.
    data_.push_back(static_cast<std::uint8_t>((adaptation ? 0x30 : 0x10) | NextCounter(pid)));
    if (adaptation) {
        // With a 100-byte payload, length is 188 - 5 - 100 = 83, filled by the fields and then
        // 0xFF. Fields that do not fit throw.
        const std::size_t length = kPacketSize - 4 - 1 - size;
        if (length < adaptationFields.size()) throw std::logic_error("TS packet payload too large");
        data_.push_back(static_cast<std::uint8_t>(length));
        // With a 183-byte payload the length byte is 0 and no flags byte follows.
        if (length > 0) {
            if (adaptationFields.empty())
                data_.push_back(0x00);  // no flags: stuffing only
            else
                data_.insert(data_.end(), adaptationFields.begin(), adaptationFields.end());
            // 4 header bytes, the length byte, then length bytes of fields and stuffing.
            data_.resize(start + 5 + length, 0xFF);
        }
    }
    data_.insert(data_.end(), payload, payload + size);
}

void TsMuxer::WriteSection(std::uint16_t pid, Bytes section) {
    SetSectionLength(section);
    std::uint32_t crc = Crc32(section.data(), section.size());
    for (int shift = 24; shift >= 0; shift -= 8) section.push_back(static_cast<std::uint8_t>(crc >> shift));
    Bytes payload{0x00};  // pointer_field: the section starts right away
    payload.insert(payload.end(), section.begin(), section.end());
    // A full 184-byte payload, so WritePacket adds no adaptation field.
    payload.resize(kPacketSize - 4, 0xFF);
    WritePacket(pid, true, {}, payload.data(), payload.size());
}

void TsMuxer::WriteTables() {
    const std::uint8_t program[2] = {kProgramNumber >> 8, kProgramNumber & 0xFF};
    // Bytes 1 and 2 stay zero until SetSectionLength fills them.
    WriteSection(kPatPid, {0x00, 0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00, program[0], program[1],
                           static_cast<std::uint8_t>(0xE0 | (kPmtPid >> 8)), static_cast<std::uint8_t>(kPmtPid)});
    const std::uint8_t pidHigh = static_cast<std::uint8_t>(0xE0 | (pid_ >> 8));
    const std::uint8_t pidLow = static_cast<std::uint8_t>(pid_);
    // pid_ appears twice: as the PCR PID and as the one elementary stream of type streamType_.
    WriteSection(kPmtPid, {0x02, 0, 0, program[0], program[1], 0xC1, 0x00, 0x00, pidHigh, pidLow, 0xF0, 0x00,
                           streamType_, pidHigh, pidLow, 0xF0, 0x00});
}

void TsMuxer::WriteAccessUnit(const Bytes& accessUnit, const PictureTime& time, bool randomAccess) {
    // Clamped at 0 for early decoding times: a DTS of 3600 gives a PCR of 0.
    const std::uint64_t pcr = time.dts >= kPcrLead ? time.dts - kPcrLead : 0;
    // 90 kHz to 27 MHz is a factor of 300; arrival time never moves backward.
    arrival_ = std::max(arrival_, pcr * 300);
    // Tables come first in the stream and again before each random access point.
    if (data_.empty() || randomAccess) WriteTables();

    // Bytes 4 and 5, the PES length, stay zero unless set below; the header data length of 10
    // covers the two timestamps.
    Bytes pes{0x00, 0x00, 0x01, kVideoStreamId, 0, 0, 0x84, 0xC0, 10};  // aligned, PTS and DTS
    AppendTimestamp(pes, 0x3, time.pts);
    AppendTimestamp(pes, 0x1, time.dts);
    // Video PES packets may leave their length open when it does not fit 16 bits.
    const std::size_t length = pes.size() - 6 + accessUnit.size();
    if (length <= 0xFFFF) {
        pes[4] = static_cast<std::uint8_t>(length >> 8);
        pes[5] = static_cast<std::uint8_t>(length);
    }
    pes.insert(pes.end(), accessUnit.begin(), accessUnit.end());

    // The flags byte, then 33 bits of PCR base, six reserved one bits and a 9-bit extension of 0.
    Bytes fields{static_cast<std::uint8_t>(0x10 | (randomAccess ? 0x40 : 0))};  // PCR, random access
    fields.insert(fields.end(), {static_cast<std::uint8_t>(pcr >> 25), static_cast<std::uint8_t>(pcr >> 17),
                                 static_cast<std::uint8_t>(pcr >> 9), static_cast<std::uint8_t>(pcr >> 1),
                                 static_cast<std::uint8_t>(((pcr & 1) << 7) | 0x7E), 0x00});
    std::size_t at = 0;
    bool first = true;
    while (at < pes.size()) {
        const Bytes& adaptation = first ? fields : Bytes{};
        // The first packet gives up the length byte and 7 field bytes, so it leaves 176; later
        // packets leave 184.
        const std::size_t room = kPacketSize - 4 - (adaptation.empty() ? 0 : 1 + adaptation.size());
        const std::size_t n = std::min(room, pes.size() - at);
        // A short last piece gets stuffing inside WritePacket.
        WritePacket(pid_, first, adaptation, pes.data() + at, n);
        at += n;
        first = false;
    }
}

}  // namespace qivo::mvc
