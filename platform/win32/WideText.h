#pragma once
// Names for the system's Unicode entry points: UTF-8 inside, UTF-16 at the API.

#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace platform::win32
