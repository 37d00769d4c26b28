#include "Melt.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/TestFiles.h"

namespace qivo_mlt_test {

const std::string& Melt::Mirror() {
    static const std::string mirror = [] {
        const std::string build = QIVO_BUILD_DIR;
        const std::string prefix = build + "/mlt-prefix", made = build + "/mlt-env";
        // Test processes start side by side: one installs, the others wait and find it done.
        const std::string command = "flock '" + prefix + ".lock' '" + QIVO_CMAKE + "' --install '" + build +
                                    "' --prefix '" + prefix + "' >/dev/null && bash '" + QIVO_MLT_ENV_SCRIPT + "' '" +
                                    made + "' '" + prefix + "' >/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot mirror MLT's folders: " + command);
        return made;
    }();
    return mirror;
}

MeltRun Melt::Run(const std::string& folder, const std::string& args, const std::string& mirror) {
    const std::string& folders = mirror.empty() ? Mirror() : mirror;
    std::string environment =
        "env -u QIVO_DEBUG MLT_REPOSITORY='" + folders + "/repository' MLT_DATA='" + folders + "/data'";
#ifdef QIVO_MELT_PRELOAD
    // melt is not built with AddressSanitizer; a module that is needs the sanitizer's runtime
    // (and, in a C program, the C++ runtime) loaded before anything else. MLT and its modules
    // keep allocations to the end of the process that are theirs to keep, so leaks are not looked
    // for in melt: the host program's tests look for the plug-in's.
    environment += " LD_PRELOAD='" QIVO_MELT_PRELOAD "' ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";
#endif
    const std::string out = folder + "/melt.out", err = folder + "/melt.err";
    // melt's avformat consumer starts its thread before it marks itself running; a thread that
    // looks first finds it not running, ends at once, and melt then waits for ever for a consumer
    // that is gone (seen on the loaded 2-core machine: no output at all). A run that does not
    // end within the limit, far beyond any run of these clips, is such a run and goes again.
    constexpr int kLimitSeconds = 180;
    constexpr int kTimedOut = 124;  // timeout(1)'s status for a command it stopped
    const std::string command = "cd '" + folder + "' && " + environment + " timeout -k 5 " +
                                std::to_string(kLimitSeconds) + " '" QIVO_MELT "' -silent " + args + " >'" + out +
                                "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    for (int retry = 0; retry < 2 && WIFEXITED(raw) && WEXITSTATUS(raw) == kTimedOut; ++retry)
        raw = std::system(command.c_str());
    MeltRun run;
    // The shell reports a command killed by signal N as status 128 + N.
    run.crashed = !WIFEXITED(raw) || WEXITSTATUS(raw) >= 128;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = qivo_test::ReadFile(out);
    run.err = qivo_test::ReadFile(err);
    return run;
}

}  // namespace qivo_mlt_test
