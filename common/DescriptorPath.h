#pragma once
// Where a file a clip descriptor names lies: the one rule for the media, the dependent view,
// the audio and the log, shared by the importer and by a host that reads the clip's log. A host
// starts the importer from any working folder, so a relative name can only mean the
// descriptor's folder. Kept in a header so that a host links nothing of the importer for it.

#include <string>
#include <string_view>

#include "platform/PipeName.h"

namespace qivo {

// Names kept as written: a pipe (\\server\pipe\name, either separator), a path from a root
// (/ or \, which includes \\server\share), and a Windows drive ("D:\media", "D:media").
inline bool IsNameAsWritten(std::string_view value) {
    if (platform::SplitPipeName(value, platform::PipeSeparators::kBackslashOrSlash)) return true;
    if (value.front() == '/' || value.front() == '\\') return true;
    const char c = value.front();
    return value.size() >= 2 && value[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// Resolves a file name of the descriptor at descriptorPath: empty stays empty, a name kept as
// written (above) is returned unchanged, any other name is relative to the descriptor's folder,
// its backslashes read as the slashes they stand for ("sub\clip.ts" and "../clip.mts" both work).
inline std::string ResolveFileName(std::string_view descriptorPath, std::string_view value) {
    if (value.empty()) return {};
    if (IsNameAsWritten(value)) return std::string(value);
    std::size_t cut = 0;
    if (const auto pos = descriptorPath.find_last_of("\\/"); pos != std::string_view::npos) cut = pos + 1;
    std::string path(descriptorPath.substr(0, cut));
    for (const char c : value) path += c == '\\' ? '/' : c;
    return path;
}

}  // namespace qivo
