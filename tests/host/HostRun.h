#pragma once
// Runs the built host program as a user would, with standard output and standard error kept
// apart.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestFiles.h"

namespace qivo_test {

inline const std::string kQivohost = std::string(QIVO_BIN_DIR) + "/qivohost";

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs `qivohost ARGS` in the folder `cwd`, with `environment` ("NAME=VALUE ...") added; the
// scratch folder keeps its two outputs.
inline RunResult RunHost(const TempDir& scratch, const std::string& cwd, const std::string& args,
                         const std::string& environment = "") {
    const std::string out = scratch.File("stdout.txt"), err = scratch.File("stderr.txt");
    const std::string command =
        "cd '" + cwd + "' && " + environment + " '" + kQivohost + "' " + args + " >'" + out + "' 2>'" + err + "'";
    RunResult result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

// How a program run by RunProcess ended.
struct ProcessResult {
    bool hung = false;   // still running at the deadline, and killed
    int signal = 0;      // the signal that ended it, if one did
    int exitCode = -1;   // when it exited
    std::string err;     // its standard error
};

// Runs argv[0] with its standard output thrown away and its standard error kept in errPath.
// `inChild` runs in the new process before the program replaces it (limits, capabilities). A
// program still running after `limit` is a hang: it is killed.
inline ProcessResult RunProcess(std::vector<std::string> argv, const std::string& errPath,
                                std::chrono::seconds limit, const std::function<void()>& inChild = {}) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ProcessResult result;
    const pid_t child = ::fork();
    if (child < 0) return result;
    if (child == 0) {
        const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nullFd = ::open("/dev/null", O_WRONLY);
        if (errFd < 0 || nullFd < 0) ::_exit(126);
        ::dup2(nullFd, 1);
        ::dup2(errFd, 2);
        if (inChild) inChild();
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            result.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.err = ReadFile(errPath);
    if (!result.hung && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (!result.hung && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace qivo_test
