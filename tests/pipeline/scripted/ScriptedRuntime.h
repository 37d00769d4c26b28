#pragma once
// Loads the scripted Media SDK runtime into a test process in place of the real one, and
// gives the test its control record.
//
// The runtime's soname is the one Debian's dispatcher asks for, and dlopen of that bare name
// returns the library already loaded under it; so once this object exists, every MFXInit of
// the process reaches the scripted runtime. A process can hold only one runtime under that
// soname: tests that use this one live in a test program of their own.
#include "ScriptControl.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace qivo_script {

class ScriptedRuntime {
public:
    static constexpr const char kFileName[] = "libmfxscript.so.1";

    // Resets the control record, so every test starts from the defaults.
    ScriptedRuntime() {
        const std::string path = std::string(QIVO_BIN_DIR) + "/" + kFileName;
        handle_ = dlopen(path.c_str(), RTLD_NOW);
        if (!handle_) throw std::runtime_error(std::string("cannot load ") + dlerror());
        auto entry = reinterpret_cast<ScriptControl* (*)()>(dlsym(handle_, "QivoScriptControl"));
        if (!entry) {
            dlclose(handle_);
            throw std::runtime_error(path + " has no QivoScriptControl");
        }
        control_ = entry();
        control_->Reset();
    }
    // The runtime is linked to stay loaded, so references to the record remain valid.
    ~ScriptedRuntime() { dlclose(handle_); }
    ScriptedRuntime(const ScriptedRuntime&) = delete;
    ScriptedRuntime& operator=(const ScriptedRuntime&) = delete;

    ScriptControl& Control() { return *control_; }

private:
    void* handle_ = nullptr;
    ScriptControl* control_ = nullptr;
};

}  // namespace qivo_script
