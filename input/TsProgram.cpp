/*
 * Decodes a program map section's body into a TsProgram: the program's own descriptors, then one
 * five-byte entry per elementary stream, each followed by its descriptor loop. Parse returns false
 * at the first entry whose header or ES info runs past the body, keeping the streams read before
 * it.
 */
#include "input/TsProgram.h"

#include <algorithm>

namespace qivo {
namespace {

constexpr std::uint8_t kRegistrationDescriptor = 0x05;
constexpr std::uint8_t kLanguageDescriptor = 0x0A;

std::uint32_t Length12(const std::uint8_t* p) { return (static_cast<std::uint32_t>(p[0] & 0x0F) << 8) | p[1]; }

std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// Walks a descriptor loop; false when a descriptor runs past the loop's end.
template <typename Visit>
bool ForEachDescriptor(const std::uint8_t* data, std::uint32_t length, Visit visit) {
    std::uint32_t pos = 0;
    while (pos + 2 <= length) {
        const std::uint8_t tag = data[pos];
        const std::uint32_t size = data[pos + 1];
        // A descriptor is a tag byte and a size byte followed by its body; one that overruns stops
        // the walk, and later descriptors are not visited.
        if (pos + 2 + size > length) return false;
        visit(tag, data + pos + 2, size);
        pos += 2 + size;
    }
    // A single byte left at the end stops the loop before length is reached, so it also counts as
    // an overrun.
    return pos == length;
}

}  // namespace

bool TsProgramStream::HasDescriptor(std::uint8_t tag) const {
    return std::find(descriptorTags.begin(), descriptorTags.end(), tag) != descriptorTags.end();
}

bool TsProgram::Parse(const std::uint8_t* data, std::uint32_t length, TsProgram* program) {
    *program = TsProgram{};
    // program number, version, section numbers, PCR PID, program info length
    if (length < 9) return false;
    program->number = static_cast<std::uint16_t>((data[0] << 8) | data[1]);
    std::uint32_t pos = 9;
    // program_info_length is the low 12 bits of bytes 7 and 8, and the descriptors it covers start
    // at byte 9.
    const std::uint32_t infoLength = Length12(data + 7);
    if (pos + infoLength > length) return false;
    // The walk's result is not checked, so a broken program descriptor loop does not fail the
    // parse.
    ForEachDescriptor(data + pos, infoLength, [&](std::uint8_t tag, const std::uint8_t* body, std::uint32_t size) {
        if (tag == kRegistrationDescriptor && size >= 4) program->registration = Be32(body);
    });
    pos += infoLength;
    while (pos < length) {
        if (length - pos < 5) return false;
        TsProgramStream stream;
        stream.streamType = data[pos];
        stream.pid = static_cast<std::uint16_t>(((data[pos + 1] & 0x1F) << 8) | data[pos + 2]);
        const std::uint32_t esLength = Length12(data + pos + 3);
        pos += 5;
        if (pos + esLength > length) return false;
        // Every visited tag is recorded, even when its body is too short to read. The language is
        // kept only when its three bytes are printable ASCII.
        ForEachDescriptor(data + pos, esLength, [&](std::uint8_t tag, const std::uint8_t* body, std::uint32_t size) {
            stream.descriptorTags.push_back(tag);
            if (tag == kRegistrationDescriptor && size >= 4) stream.registration = Be32(body);
            if (tag == kLanguageDescriptor && size >= 3 &&
                std::all_of(body, body + 3, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; }))
                stream.language.assign(reinterpret_cast<const char*>(body), 3);
        });
        pos += esLength;
        // A stream is added even when its descriptor loop overran, with the descriptors read
        // before the overrun.
        program->streams.push_back(std::move(stream));
    }
    return true;
}

}  // namespace qivo
