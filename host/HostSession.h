#pragma once
// The plug-in loaded from beside the program (or its installed folder) and started, as the host has it before the
// user picks a file: start-up (0) and the file format (14) answered.

#include <cstdio>
#include <string>

#include "host/Host.h"
#include "host/PluginDriver.h"
#include "host/PluginLibrary.h"

namespace host {

class HostSession {
public:
    static constexpr char kPluginFile[] = QIVO_PLUGIN_FILE;

    // Loads the plug-in and sends start-up and file format. Every request and its result go to
    // `trace` when it is given. Throws HostError (kind kUsage) when the plug-in cannot be
    // loaded, and HostError when it refuses to start.
    explicit HostSession(std::FILE* trace);
    // The same with the plug-in's file named: a host that is itself loaded into another program
    // keeps the plug-in beside its own file, not beside that program.
    HostSession(std::FILE* trace, const std::string& pluginPath);
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // From now on the plug-in's debugger channel goes to standard error (qivohost --verbose).
    // Said before the plug-in is loaded, so that its load message is shown too.
    static void ShowDebugOutput();

    Host& GetHost() { return host_; }
    PluginDriver& Driver() { return driver_; }
    std::FILE* Trace() const { return trace_; }
    // The extension list the plug-in declared.
    const std::string& Extensions() const { return extensions_; }

    // Whether the path has one of the plug-in's extensions.
    bool IsClipPath(const std::string& path) const;
    // Throws HostError (kind kUsage) for a path that is not one of the plug-in's files or does
    // not fit the host's path buffer.
    void CheckClipPath(const std::string& path) const;
    // Throws HostError (kind kLeftovers) when host memory or suites are still held after the
    // clips were closed.
    void CheckHostClean();

private:
    void Start();

    std::FILE* trace_;
    Host host_;
    PluginLibrary library_;
    PluginDriver driver_;
    std::string extensions_;
};

}  // namespace host
