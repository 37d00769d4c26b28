#include "platform/ReplaceFile.h"

#include <windows.h>

#include <string>

#include "platform/FileHandle.h"
#include "platform/win32/SystemError.h"
#include "platform/win32/WideText.h"

namespace platform {
namespace {

// The file a name finally reaches (through symbolic links), so that the temporary file lies
// beside it on the same volume and the link itself stays a link. The name as given when it
// cannot be opened (a file still to be created).
std::wstring FinalName(const std::wstring& name) {
    FileHandle file(::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return name;
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetFinalPathNameByHandleW(file.Fd(), final.data(),
                                                       static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (size == 0) return name;
        if (size < final.size()) {
            final.resize(size);
            return final;
        }
        final.resize(size);
    }
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    const std::wstring target = FinalName(win32::Wide(path));
    // A file its owner marked read-only is not ours to replace. Windows refuses the replacement
    // below in that case as well; Wine does not, so it is asked first.
    if (const DWORD attributes = ::GetFileAttributesW(target.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return win32::FailFromLastError();
    }
    const std::wstring temp = target + L".qivo-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    FileHandle out(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return win32::FailFromLastError();

    const bool written = out.WriteAll(bytes.data(), bytes.size()) &&
                         (::FlushFileBuffers(out.Fd()) || win32::FailFromLastError());
    if (written) {
        out.Close();
        // Replaces the file in one step, or leaves it alone (another program holding it open
        // without letting it be deleted, say).
        if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        win32::FailFromLastError();
    }
    win32::ErrorKeeper keep;
    out.Close();
    ::DeleteFileW(temp.c_str());
    return false;
}

}  // namespace platform
