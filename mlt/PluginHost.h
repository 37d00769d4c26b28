#pragma once
// The importer plug-in as this module hosts it: loaded once for the whole process from the
// module's own folder, started, and shared by every clip, as the editing host keeps one plug-in
// for all of its clips. Two hosts cannot live side by side (the host's function tables carry no
// context), and an editor asks for pictures from several threads at once, so every request to
// the plug-in holds one lock.

#include <memory>
#include <mutex>
#include <string>

#include "host/HostSession.h"

namespace qivo_mlt {

class PluginHost {
public:
    // The process's plug-in host, loaded and started on first use; it goes, and the plug-in is
    // unloaded, when the last clip lets go of it. Throws host::HostError when the plug-in cannot
    // be loaded or refuses to start.
    static std::shared_ptr<PluginHost> Acquire();

    // The plug-in's file: beside the real file of this module, whatever link it was loaded by.
    static std::string PluginPath();

    explicit PluginHost(const std::string& pluginPath);
    // Says so on standard error when the plug-in left host memory or suites behind.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Held for every request to the plug-in and every use of the host's memory and frames.
    std::mutex& Lock() { return mutex_; }
    host::HostSession& Session() { return session_; }

private:
    std::mutex mutex_;
    host::HostSession session_;
};

}  // namespace qivo_mlt
