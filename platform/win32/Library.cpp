#include "platform/Library.h"

#include <windows.h>

#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"

namespace platform {

Library Library::Load(const std::string& path) {
    Library library;
    // The library's own imports are looked for in its folder first, not in the program's.
    library.module_ = ::LoadLibraryExW(win32::Wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library.module_) library.error_ = path + ": " + win32::SystemMessage(::GetLastError());
    return library;
}

void* Library::Symbol(const char* name) const {
    if (!module_) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module_), name));
}

void Library::Unload() {
    if (module_) {
        ::FreeLibrary(static_cast<HMODULE>(module_));
        module_ = nullptr;
    }
}

}  // namespace platform
