/*
 * Turns the plug-in's result codes and four-character codes into text for traces and error
 * messages.
 */
#include "host/CodeText.h"

#include "sdk/HostSdk.h"

namespace host {
namespace {

char Printable(std::uint32_t byte) {
    // Only the low byte is used, so callers shift the wanted character down; anything outside
    // printable ASCII becomes '?'.
    const char c = static_cast<char>(byte & 0xFF);
    return c >= 32 && c < 127 ? c : '?';
}

}  // namespace

const char* ResultText(std::int32_t result) {
    switch (result) {
        case kResultSuccess: return "success";
        case kResultCannotOpen: return "the clip cannot be opened";
        case kResultUnsupported: return "request not supported";
        case kResultBadFrameSizeIndex: return "no such frame size";
        case kResultAnotherStream: return "another stream follows";
        case kResultNoMoreStreams: return "no such stream";
        case kResultFileSeekFailed: return "file position cannot be set";
        case kResultFixedAnswer: return "fixed answer";
        case kResultBadFormatIndex: return "no such format";
        default: return "unknown result";
    }
}

// The number is kept beside the text, so an unknown result still shows its value.
std::string ResultLine(std::int32_t result) { return std::to_string(result) + ", " + ResultText(result); }

std::string FileTypeText(std::uint32_t code) {
    std::string text;
    // Most significant byte first: 0x41424344 reads "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8) text += Printable(code >> shift);
    return text;
}

std::string PixelFormatText(std::uint32_t code) {
    std::string text;
    // Lowest byte first: the same 0x41424344 reads "DCBA".
    for (int shift = 0; shift < 32; shift += 8) text += Printable(code >> shift);
    return text;
}

}  // namespace host
