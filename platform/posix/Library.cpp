#include "platform/Library.h"

#include <dlfcn.h>

namespace platform {

Library Library::Load(const std::string& path) {
    Library library;
    // Each library keeps its own symbols, as a Windows DLL does.
    library.module_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library.module_) {
        const char* why = ::dlerror();
        library.error_ = why ? why : "cannot load " + path;
    }
    return library;
}

void* Library::Symbol(const char* name) const { return module_ ? ::dlsym(module_, name) : nullptr; }

void Library::Unload() {
    if (module_) {
        ::dlclose(module_);
        module_ = nullptr;
    }
}

}  // namespace platform
