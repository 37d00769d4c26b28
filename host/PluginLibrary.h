#pragma once
// The importer plug-in, loaded the way the host loads it: by file name, with its one entry
// point looked up by name. Unloaded when the object goes.

#include <string>

#include "platform/Library.h"
#include "sdk/HostSdk.h"

namespace host {

class PluginLibrary {
public:
    PluginLibrary() = default;

    // On failure the library is not loaded and error() says why.
    static PluginLibrary Load(const std::string& path);

    // The folder of the running program, with a trailing slash.
    static std::string ProgramFolder();

    // Where the host program finds the plug-in FILE: beside itself, as in the build tree where
    // every binary lands in one folder; otherwise in the installed plug-in folder, which the
    // install places at a fixed path relative to the program's own (../lib/x86_64-linux-gnu/qivo/ from bin/ on Debian).
    static std::string ForProgram(const std::string& file);

    bool Loaded() const { return entry_ != nullptr && module_.Loaded(); }
    ImportEntryFunc Entry() const { return entry_; }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    void Unload();

private:
    platform::Library module_;
    ImportEntryFunc entry_ = nullptr;
    std::string path_;
    std::string error_;
};

}  // namespace host
