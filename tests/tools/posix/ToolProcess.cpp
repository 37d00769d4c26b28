/*
 * Starts a tool on POSIX with fork and execv, with standard input from /dev/null and output and
 * errors redirected into two temporary files. Wait collects the exit status and reads both files
 * back. The destructor kills and reaps a process not yet waited for and deletes the two files.
 */
#include "ToolProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A capture file that cannot be opened yields no characters, so the result is empty.
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ToolProcess::~ToolProcess() {
    // Only a started process not yet waited for is killed and reaped, so no zombie is left behind.
    if (process_ > 0) {
        ::kill(process_, SIGKILL);
        ::waitpid(process_, nullptr, 0);
    }
    if (!outPath_.empty()) {
        ::unlink(outPath_.c_str());
        ::unlink(errPath_.c_str());
    }
}

void ToolProcess::Start(const std::string& tool, const std::vector<std::string>& args,
                        const std::string& folder) {
    static int serial = 0;
    // The test program's process id and a per-process counter keep the capture files of successive
    // runs and of concurrent programs apart.
    const std::string stem = "/tmp/qivo_tool_" + std::to_string(::getpid()) + "_" +
                             std::to_string(serial++);
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";
    const std::string binary = std::string(QIVO_BIN_DIR) + "/" + tool;
    // argv is built before fork, so the child only opens files, changes folder, duplicates
    // descriptors and executes.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    process_ = ::fork();
    if (process_ < 0) throw std::runtime_error("fork failed");
    if (process_ == 0) {
        int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = ::open("/dev/null", O_RDONLY);
        // 126 marks a failed setup and 127 a failed exec; Wait sees both as plain exit codes.
        if (out < 0 || err < 0 || in < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
}

int ToolProcess::Wait() {
    int status = 0;
    // A wait interrupted by a signal is retried. process_ is reset afterwards so the destructor
    // does not kill an id already reaped.
    while (::waitpid(process_, &status, 0) < 0 && errno == EINTR) {
    }
    process_ = -1;
    out_ = Slurp(outPath_);
    err_ = Slurp(errPath_);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
