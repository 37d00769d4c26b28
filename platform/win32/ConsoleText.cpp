#include "platform/ConsoleText.h"

#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <memory>

#include "platform/win32/WideText.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // main's narrow arguments went through the ANSI code page, which loses every character it
    // has no place for; the command line itself is UTF-16.
    int count = 0;
    std::unique_ptr<LPWSTR, decltype(&::LocalFree)> wide(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                         &::LocalFree);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(win32::Utf8(wide.get()[i]));
    return args;
}

std::string ConsoleText(std::string_view text) {
    const std::wstring wide = win32::Wide(text);
    if (wide.empty()) return std::string(text);
    // What the C runtime's narrow output means on Windows: the ANSI code page, with the nearest
    // character (or "?") for one it cannot show.
    const int size = static_cast<int>(wide.size());
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

}  // namespace platform
