#pragma once
// Runs the built host program as a user would, with standard output and standard error kept
// apart.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TestFiles.h"

namespace qivo_test {

inline const std::string kQivohost = std::string(QIVO_BIN_DIR) + "/qivohost";

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs `qivohost ARGS` in the folder `cwd`; the scratch folder keeps its two outputs.
inline RunResult RunHost(const TempDir& scratch, const std::string& cwd, const std::string& args) {
    const std::string out = scratch.File("stdout.txt"), err = scratch.File("stderr.txt");
    const std::string command = "cd '" + cwd + "' && '" + kQivohost + "' " + args + " >'" + out + "' 2>'" + err + "'";
    RunResult result;
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

}  // namespace qivo_test
