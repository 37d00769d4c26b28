/*
 * Starts a tool on Windows with CreateProcessW, using the executable beside the test program and a
 * command line quoted for the C runtime's parser. The child gets inheritable handles to two new
 * temporary files as standard output and error, and NUL as input. Wait blocks on the process
 * handle, takes the exit code and reads the files back with CRLF turned into LF. The destructor
 * terminates a process not yet waited for and deletes the files.
 */
#include "ToolProcess.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::wstring Wide(const std::string& utf8) {
    // An empty input returns early, since the conversion treats a zero input length as an error.
    if (utf8.empty()) return {};
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
    return wide;
}

// One argument as the C runtime's command-line parser reads it back: quoted when it holds
// blanks or quotes (or is empty), a quote escaped, and the backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& arg) {
    // A pipe name such as \\.\pipe\x has no blanks or quotes and passes unchanged, its backslashes
    // read literally.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character. Before a quote they are doubled and
        // one more escapes the quote, so a\"b becomes "a\\\"b"; elsewhere they stay as they are.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// The tools lie beside the test program.
std::wstring BinFolder() {
    std::wstring self(32768, L'\0');
    // The call returns the number of characters written, which trims the buffer to the path.
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    // The +1 keeps the separator; without one, npos + 1 wraps to 0 and the folder is empty.
    return self.substr(0, self.find_last_of(L"\\/") + 1);
}

HANDLE CreateCapture(const std::wstring& path) {
    // The handle must be inheritable, because CreateProcessW passes only inheritable handles to
    // the child.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Console programs write CRLF; the tests compare texts with LF line ends.
std::string SlurpText(const std::string& path) {
    std::ifstream in(std::filesystem::path(Wide(path)), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string lf;
    const std::string crlf = text.str();
    for (std::size_t i = 0; i < crlf.size(); ++i) {
        // Only a CR directly followed by LF is dropped; a lone CR stays.
        if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
        lf += crlf[i];
    }
    return lf;
}

}  // namespace

ToolProcess::~ToolProcess() {
    if (process_ != -1) {
        HANDLE process = reinterpret_cast<HANDLE>(process_);
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, INFINITE);
        ::CloseHandle(process);
    }
    if (!outPath_.empty()) {
        ::DeleteFileW(Wide(outPath_).c_str());
        ::DeleteFileW(Wide(errPath_).c_str());
    }
}

void ToolProcess::Start(const std::string& tool, const std::vector<std::string>& args,
                        const std::string& folder) {
    static int serial = 0;
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring stem = std::wstring(temp) + L"qivo_tool_" + std::to_wstring(::GetCurrentProcessId()) +
                              L"_" + std::to_wstring(serial++);
    outPath_ = std::string(stem.begin(), stem.end()) + ".out";  // the temporary folder's name is ASCII
    errPath_ = std::string(stem.begin(), stem.end()) + ".err";

    const std::wstring binary = BinFolder() + Wide(tool) + L".exe";
    std::wstring commandLine = Quoted(binary);
    for (const auto& arg : args) commandLine += L" " + Quoted(Wide(arg));

    HANDLE out = CreateCapture(Wide(outPath_));
    HANDLE err = CreateCapture(Wide(errPath_));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started{};
    // The command-line buffer must be writable, as CreateProcessW may change it. Handle
    // inheritance is switched on so the three standard handles reach the child.
    const BOOL ok = ::CreateProcessW(binary.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     Wide(folder).c_str(), &startup, &started);
    // The child holds its own copies, so the parent closes all three whether or not the start
    // succeeded.
    for (HANDLE h : {in, out, err}) {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
    if (!ok) throw std::runtime_error("CreateProcessW failed with error " + std::to_string(::GetLastError()));
    ::CloseHandle(started.hThread);
    process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
}

int ToolProcess::Wait() {
    HANDLE process = reinterpret_cast<HANDLE>(process_);
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    process_ = -1;
    out_ = SlurpText(outPath_);
    err_ = SlurpText(errPath_);
    return static_cast<int>(code);
}
