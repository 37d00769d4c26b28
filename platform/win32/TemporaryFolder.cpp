/*
 * Creates a new folder inside the user's temporary folder, named prefix.pid.counter, and returns
 * its UTF-8 path. place is set to the folder where creation was tried, so a caller can name it in
 * a message. On failure it returns empty with errno set.
 */
#include "platform/TemporaryFolder.h"

#include <windows.h>

#include <string>

#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"

namespace platform {

std::string MakeTemporaryFolder(const std::string& prefix, std::string& place) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    // A path that does not fit makes GetTempPathW return the size it needs, which is more than
    // MAX_PATH.
    if (length == 0 || length > MAX_PATH) {
        place = "the temporary folder";
        win32::FailFromLastError();
        return {};
    }
    std::wstring base(folder, length);
    // The trailing backslash is dropped so the stem below joins with exactly one.
    if (base.back() == L'\\') base.pop_back();
    place = win32::Utf8(base);
    // A name nobody has taken: the process and a counter make it, CreateDirectoryW tells.
    const std::wstring stem = base + L"\\" + win32::Wide(prefix) + L"." + std::to_wstring(::GetCurrentProcessId());
    // The counter starts from the low 16 bits of the tick count. For example, pid 4120 and start
    // 731 try "<prefix>.4120.731", then .732 and so on, for up to 1000 names. Any error other than
    // "already exists" stops the search at once.
    for (unsigned attempt = ::GetTickCount() & 0xFFFF, tries = 0; tries < 1000; ++attempt, ++tries) {
        const std::wstring name = stem + L"." + std::to_wstring(attempt);
        if (::CreateDirectoryW(name.c_str(), nullptr)) return win32::Utf8(name);
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    win32::FailFromLastError();
    return {};
}

}  // namespace platform
