#pragma once
// What the demultiplexer knows about one PID: the table that described it, the table section or
// PES header being collected, how many PES headers it carried, and, for the selected stream,
// where its payload goes.

#include <array>
#include <cstdint>

#include "input/PayloadOutput.h"

namespace qivo {

class TsStream {
public:
    static constexpr std::uint16_t kNoProgram = 0xFFFF;
    // Marks a PID no table has described yet, or (with a program) a program map PID.
    static constexpr std::uint8_t kNoType = 0xFF;
    static constexpr std::size_t kSectionCapacity = 512;

    // Takes the table data of one packet (the bytes after the header and adaptation field).
    // Returns 0 and sets section/length when a whole section is ready to be parsed, 0 with
    // section null when the packet is ignored or the section continues, or a negative error.
    int TakeSection(const std::uint8_t* data, std::uint32_t size, bool unitStart,
                    const std::uint8_t** section, std::uint32_t* length);
    enum class PesResult { kTaken, kNoStartCode, kOutputFailed };
    // Takes the PES data of one packet, which begins at filePosition of the file: completes a
    // PES header, counts it, marks its unit with its time stamp on the output, and writes the
    // payload that follows to the output. A header without a start code leaves the payload out
    // up to the next unit's start.
    PesResult TakePes(const std::uint8_t* data, std::uint32_t size, bool unitStart, std::uint64_t filePosition = 0);
    // Checks a packet's continuity counter against the one before: false when packets carrying
    // payload were lost in between. A discontinuity the packet announces is no gap.
    bool CheckContinuity(std::uint8_t counter, bool hasPayload, bool discontinuity);
    // The unit being gathered was damaged (a gap before a unit's first packet damages the unit
    // before it, whose end was lost).
    void MarkDamaged() { ++damagedUnits; }
    // The presentation time stamp of a complete PES header, or kNoTimeStamp.
    static std::int64_t PresentationTime(const std::uint8_t* header, std::uint32_t length);

    std::uint16_t program = kNoProgram;
    std::uint8_t type = kNoType;
    std::uint64_t pesCount = 0;
    std::uint64_t damagedUnits = 0;
    PayloadOutput output;

private:
    std::array<std::uint8_t, kSectionCapacity> buffer_{};
    std::uint16_t expected_ = 0;
    std::uint16_t collected_ = 0;
    // Where the packet that began the PES header being collected lies in the file.
    std::uint64_t unitPosition_ = 0;
    int continuity_ = -1;  // the last packet's counter; -1 before the first
    bool skipping_ = false;
};

}  // namespace qivo
