#pragma once
// A C stream on a file named in UTF-8, for text written line by line (a clip's log). The C
// library's fopen reads names in the ANSI code page on Windows.

#include <cstdio>
#include <string>

namespace platform {

// As fopen: null with errno set when the file cannot be opened.
std::FILE* OpenStdioFile(const std::string& path, const char* mode);

}  // namespace platform
