#include "mlt/PluginHost.h"

#include <framework/mlt.h>

#include <condition_variable>

#include "host/HostError.h"
#include "platform/ModuleList.h"

namespace qivo_mlt {

namespace {

// The one piece of process-wide state: the host every producer shares while any lives. A host
// whose last user let go may still be unloading in that user's thread; the next one is made
// only once it has gone, since two cannot live at once.
struct SharedHost {
    std::mutex mutex;
    std::condition_variable gone;
    std::weak_ptr<PluginHost> current;
    bool alive = false;
};

SharedHost& Shared() {
    static SharedHost shared;
    return shared;
}

}  // namespace

std::shared_ptr<PluginHost> PluginHost::Acquire() {
    SharedHost& shared = Shared();
    std::unique_lock<std::mutex> lock(shared.mutex);
    if (std::shared_ptr<PluginHost> host = shared.current.lock()) return host;
    shared.gone.wait(lock, [&] { return !shared.alive; });
    auto made = std::make_unique<PluginHost>(PluginPath());
    shared.alive = true;
    std::shared_ptr<PluginHost> host(made.release(), [](PluginHost* last) {
        std::unique_ptr<PluginHost>{last}.reset();
        SharedHost& shared = Shared();
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.alive = false;
        shared.gone.notify_all();
    });
    shared.current = host;
    return host;
}

std::string PluginHost::PluginPath() {
    static const char kAnchor = 0;
    // MLT loads its modules from its own folder, where this one is a link to the folder that
    // holds the plug-in and its runtime too.
    const std::string module = platform::ModulePathOf(&kAnchor);
    return module.substr(0, module.rfind('/') + 1) + host::HostSession::kPluginFile;
}

PluginHost::PluginHost(const std::string& pluginPath) : session_(nullptr, pluginPath) {}

PluginHost::~PluginHost() {
    try {
        session_.CheckHostClean();
    } catch (const host::HostError& error) {
        mlt_log_error(nullptr, "qivo: %s\n", error.what());
    }
}

}  // namespace qivo_mlt
