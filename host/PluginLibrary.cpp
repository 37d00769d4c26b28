/*
 * Loads the plug-in module, looks up its entry point, and finds the plug-in file either next to
 * the running program or in the installed folder. A PluginLibrary whose load failed holds the
 * reason in error_ and is not Loaded.
 */
#include "host/PluginLibrary.h"

#include "platform/FileHandle.h"
#include "platform/ModuleList.h"

namespace host {

PluginLibrary PluginLibrary::Load(const std::string& path) {
    PluginLibrary library;
    library.path_ = path;
    library.module_ = platform::Library::Load(path);
    // A module that did not load takes its reason from the platform library.
    if (!library.module_.Loaded()) {
        library.error_ = library.module_.Error();
        return library;
    }
    library.entry_ = reinterpret_cast<ImportEntryFunc>(library.module_.Symbol(kImportEntryName));
    if (!library.entry_) {
        library.error_ = path + ": no entry point " + kImportEntryName;
        // Unloaded so that a library without its entry point holds no module.
        library.Unload();
    }
    return library;
}

std::string PluginLibrary::ProgramFolder() {
    const std::vector<std::string> modules = platform::LoadedModules();
    // The first loaded module is taken as the program; with no modules, or no folder, the current
    // folder "./" is used.
    const std::string folder = modules.empty() ? std::string() : platform::FolderOf(modules.front());
    return folder.empty() ? "./" : folder;
}

std::string PluginLibrary::ForProgram(const std::string& file) {
    const std::string folder = ProgramFolder();
    const std::string beside = folder + file;
    // The file counts as present beside the program only if it can be opened for reading.
    if (platform::FileHandle::OpenRead(beside)) return beside;
    // The macro's string literal is joined onto the folder, and this path is returned without
    // checking that the file is there.
    return folder + QIVO_INSTALLED_PLUGIN_FOLDER "/" + file;
}

void PluginLibrary::Unload() {
    entry_ = nullptr;
    module_.Unload();
}

}  // namespace host
