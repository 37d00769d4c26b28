#pragma once
// A program as its program map table describes it: the elementary streams in table order, with
// what their descriptors say about them.

#include <cstdint>
#include <string>
#include <vector>

namespace qivo {

struct TsProgramStream {
    std::uint16_t pid = 0;
    std::uint8_t streamType = 0;
    // Tags of the descriptors of the stream's ES info, in table order.
    std::vector<std::uint8_t> descriptorTags;
    // The format_identifier of its registration descriptor (tag 5), e.g. 'AC-3'; 0 when none.
    std::uint32_t registration = 0;
    // The ISO 639 language code of its language descriptor (tag 10); empty when none.
    std::string language;

    bool HasDescriptor(std::uint8_t tag) const;
};

struct TsProgram {
    std::uint16_t number = 0;
    // The registration of the program itself, e.g. 'HDMV' on Blu-ray discs; 0 when none.
    std::uint32_t registration = 0;
    std::vector<TsProgramStream> streams;

    // Reads a program map section's body (from program_number to the CRC, CRC excluded).
    // False when the section is damaged; the program is then as far as it was read.
    static bool Parse(const std::uint8_t* data, std::uint32_t length, TsProgram* program);
};

}  // namespace qivo
