#include "common/MediaRuntime.h"

#include "platform/ModuleList.h"

namespace qivo {
namespace {

// Any function of this module: its address tells which file the module was loaded from.
void Anchor() {}

}  // namespace

MediaRuntime::MediaRuntime() {
    const std::string folder = platform::FolderOf(platform::ModulePathOf(reinterpret_cast<const void*>(&Anchor)));
    if (folder.empty()) {
        error_ = "cannot tell the folder of the running module";
        return;
    }
    path_ = folder + kFileName;
    library_ = platform::Library::Load(path_);
    error_ = library_.Error();
}

}  // namespace qivo
