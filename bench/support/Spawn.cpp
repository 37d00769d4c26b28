/*
 * Starts a program directly through posix_spawnp, without a shell, and waits for it with wait4.
 * From that wait it reports the wall time, whether the program exited with 0, and its peak
 * resident size.
 */
#include "bench/support/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>

extern char** environ;

namespace qivo_bench {

SpawnResult Spawn(const std::vector<std::string>& arguments, const std::string& errors) {
    std::vector<char*> argv;
    // posix_spawnp needs a null-terminated argv; the c_str pointers stay valid because arguments
    // outlives the call.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    SpawnResult run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            // On Linux ru_maxrss counts kilobytes, which is what peakKiB holds.
            run.peakKiB = usage.ru_maxrss;
        }
    }
    // The clock is read even when spawning or waiting failed, so such a run still reports a
    // duration, with ok false.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

}  // namespace qivo_bench
