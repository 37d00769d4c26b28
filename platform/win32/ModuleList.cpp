/*
 * Lists the file paths of the modules loaded in this process, with the program first, and finds
 * the module that holds a given address. Both go through FileNameOf. On any failure they return an
 * empty list or an empty string rather than an error.
 */
#include "platform/ModuleList.h"

#include <windows.h>
#include <psapi.h>

#include "platform/win32/WideText.h"

namespace platform {
namespace {

std::string FileNameOf(HMODULE module) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (size == 0) return {};
        // A result equal to the buffer size means the path was cut. For example, a buffer of 260
        // that comes back 260 is doubled to 520 and the call is made again.
        if (size < name.size()) {
            name.resize(size);
            return win32::Utf8(name);
        }
        name.resize(name.size() * 2);  // cut short: try again with room for a long path
    }
}

}  // namespace

std::vector<std::string> LoadedModules() {
    // The program comes first in the system's own list.
    std::vector<HMODULE> handles(256);
    DWORD needed = 0;
    for (;;) {
        const DWORD room = static_cast<DWORD>(handles.size() * sizeof(HMODULE));
        if (!::EnumProcessModules(::GetCurrentProcess(), handles.data(), room, &needed)) return {};
        // needed is the byte size of the whole list. When it is more than room, the list was cut,
        // so the buffer grows to fit it and the call is repeated, since modules may load in
        // between.
        if (needed <= room) break;
        handles.resize(needed / sizeof(HMODULE));
    }
    handles.resize(needed / sizeof(HMODULE));
    std::vector<std::string> modules;
    for (HMODULE module : handles) {
        // A module whose name cannot be read is left out rather than listed as empty.
        if (std::string name = FileNameOf(module); !name.empty()) modules.push_back(std::move(name));
    }
    return modules;
}

std::string ModulePathOf(const void* address) {
    HMODULE module = nullptr;
    if (!address || !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                          static_cast<LPCWSTR>(address), &module))
        return {};
    return FileNameOf(module);
}

}  // namespace platform
