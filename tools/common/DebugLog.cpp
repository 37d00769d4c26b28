#include "tools/common/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/ConsoleText.h"

namespace tools {
namespace {

// The message is made in UTF-8 (the names in it are) and printed as the console takes text.
void Print(std::FILE* stream, const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (size < 0) return;
    std::string message(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, args);
    message.pop_back();
    std::fputs(platform::ConsoleText(message).c_str(), stream);
    std::fflush(stream);
}

}  // namespace

void DebugLog::Info(const char* format, ...) const {
    if (!enabled_) return;
    va_list args;
    va_start(args, format);
    Print(stdout, format, args);
    va_end(args);
}

void DebugLog::Error(const char* format, ...) const {
    if (!enabled_) return;
    va_list args;
    va_start(args, format);
    Print(stderr, format, args);
    va_end(args);
}

}  // namespace tools
