#pragma once
// The host's codes as a person reads them.

#include <cstdint>
#include <string>

namespace host {

// What a result of the entry point means.
const char* ResultText(std::int32_t result);
// "0, success", as the request traces and messages give a result.
std::string ResultLine(std::int32_t result);
// A file type or sub-type: the first character in the most significant byte. Unprintable
// characters show as '?'.
std::string FileTypeText(std::uint32_t code);
// A pixel format: the first character in the lowest byte.
std::string PixelFormatText(std::uint32_t code);

}  // namespace host
