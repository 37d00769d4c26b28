/*
 * Loads the plug-in library, builds the driver over the host, then sends start-up followed by file
 * format index 0 and keeps the extension list that format declares. Any failure throws from the
 * constructor, so a constructed session has a started plug-in. The extension list later decides
 * whether a path the user names is a clip. CheckHostClean, called after clips are closed, turns
 * leftover memory handles, held suites or memory faults into an error.
 */
#include "host/HostSession.h"

#include <strings.h>

#include <cstring>

#include "host/CodeText.h"
#include "host/HostError.h"
#include "platform/Diagnostics.h"
#include "platform/Environment.h"
#include "platform/Utf.h"

namespace host {
namespace {

// Bounded: a plug-in that forgets the terminator must not make the host read on.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Compares the text after the file name's last dot, ignoring case, with each entry of a list split
// on semicolons, commas or spaces, skipping empty entries. "x/clip.MOV" matches "avi; mov", while
// in "a.b/c" the dot lies in a folder name and nothing matches.
bool HasExtension(const std::string& path, const std::string& extensions) {
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string ext = path.substr(dot + 1);
    std::size_t start = 0;
    // After a trailing separator, start equals the size, which yields one empty entry and then the
    // end of the list.
    while (start <= extensions.size()) {
        const auto end = extensions.find_first_of(";, ", start);
        const std::string one = extensions.substr(start, end - start);
        if (!one.empty() && strcasecmp(one.c_str(), ext.c_str()) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// A library that fails to load is a usage error carrying the loader's message; with tracing on,
// the path is written and flushed at once.
PluginLibrary LoadPlugin(std::FILE* trace, const std::string& path) {
    PluginLibrary library = PluginLibrary::Load(path);
    if (!library.Loaded()) throw HostError(library.Error(), HostError::Kind::kUsage);
    if (trace) {
        std::fprintf(trace, "plug-in: %s\n", path.c_str());
        std::fflush(trace);
    }
    return library;
}

}  // namespace

HostSession::HostSession(std::FILE* trace) : HostSession(trace, PluginLibrary::ForProgram(kPluginFile)) {}

// Members are built in declaration order, so library_ is loaded and host_ exists before driver_
// takes the entry point and the host.
HostSession::HostSession(std::FILE* trace, const std::string& pluginPath)
    : trace_(trace), library_(LoadPlugin(trace, pluginPath)), driver_(host_, library_.Entry()) {
    Start();
}

void HostSession::ShowDebugOutput() {
    // The plug-in has its own copy of the platform layer: the environment is what both share.
    platform::SetVariable(platform::kDebugVariable, "1");
}

void HostSession::Start() {
    ImportInfoRecord info{};
    const std::int32_t startup = driver_.Startup(info);
    if (trace_) std::fprintf(trace_, "start-up (0): %s\n", ResultLine(startup).c_str());
    if (startup != kResultSuccess) throw HostError("the plug-in refused to start: " + ResultLine(startup));

    FileFormatRecord format{};
    const std::int32_t result = driver_.FileFormat(0, format);
    // Only index 0 is asked for, so only the first declared format's extensions decide what counts
    // as a clip.
    if (result != kResultSuccess) {
        if (trace_) std::fprintf(trace_, "file format (14), index 0: %s\n", ResultLine(result).c_str());
        throw HostError("the plug-in declared no file format: " + ResultLine(result));
    }
    extensions_ = FieldText(format.extensions, sizeof format.extensions);
    if (trace_) {
        std::fprintf(trace_, "file format (14), index 0: %s; type '%s', \"%s\", \"%s\", extensions \"%s\"\n",
                     ResultLine(result).c_str(), FileTypeText(format.fileType).c_str(),
                     FieldText(format.formatName, sizeof format.formatName).c_str(),
                     FieldText(format.shortName, sizeof format.shortName).c_str(), extensions_.c_str());
    }
}

bool HostSession::IsClipPath(const std::string& path) const { return HasExtension(path, extensions_); }

void HostSession::CheckClipPath(const std::string& path) const {
    if (!HasExtension(path, extensions_)) {
        throw HostError(path + " is not a file of this importer (extensions \"" + extensions_ + "\")",
                        HostError::Kind::kUsage);
    }
    // The limit shown is one less than the buffer's capacity, which leaves room for the
    // terminator.
    if (!PluginDriver::PathFits(path)) {
        throw HostError(path + ": path longer than the host's " + std::to_string(platform::kHostTextCapacity - 1) +
                            " characters",
                        HostError::Kind::kUsage);
    }
}

// Any live handle, held suite or memory fault fails the run, even after every file was written.
void HostSession::CheckHostClean() {
    const std::size_t handles = host_.Memory().LiveHandles();
    const int suites = host_.Broker().Held();
    const int faults = host_.Memory().Faults();
    if (handles == 0 && suites == 0 && faults == 0) return;
    throw HostError("plug-in left " + std::to_string(handles) + " memory handles and " + std::to_string(suites) +
                        " suites behind, " + std::to_string(faults) + " memory faults",
                    HostError::Kind::kLeftovers);
}

}  // namespace host
