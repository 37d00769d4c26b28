#pragma once
// Keeps the software Media SDK runtime loaded while the plug-in uses the SDK.
//
// The runtime file lies beside the module that contains this code. On Linux it is
// libmfxsw64.so.1, whose soname is the one Debian's dispatcher asks for on a machine without
// Intel graphics; on Windows it is libvplswref64.dll, the name the dispatcher loads a software
// runtime by. Either system's loader answers a bare name with an already loaded library of that
// name, so once it is loaded from our folder the dispatcher's MFXInit finds it without any
// search path or registration.
#include <string>

#include "platform/Library.h"

namespace qivo {

class MediaRuntime {
public:
    // The build names the file (QIVO_RUNTIME_FILE) as it names the runtime it builds.
    static constexpr const char kFileName[] = QIVO_RUNTIME_FILE;

    MediaRuntime();
    MediaRuntime(const MediaRuntime&) = delete;
    MediaRuntime& operator=(const MediaRuntime&) = delete;

    bool IsLoaded() const { return library_.Loaded(); }
    // Full path tried, and the loader's reason when it failed (empty on success).
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

private:
    platform::Library library_;
    std::string path_;
    std::string error_;
};

}  // namespace qivo
