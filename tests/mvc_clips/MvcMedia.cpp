/*
 * Test helpers around the stereo media. MediaPath runs the fixture script once per process, on its
 * first call, and joins names onto the media folder. ReadFile and WriteFile move whole files as
 * bytes and throw when they fail. Run collects a command's standard output through a pipe. TempDir
 * hands out emptied folders under one per-process root, which is removed when the process exits.
 */
#include "tests/mvc_clips/MvcMedia.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace qivo::mvc::test {

std::string BuilderPath() { return std::string(QIVO_BIN_DIR) + "/mvc_clip_builder"; }

std::string MediaPath(const std::string& name) {
    // A function-local static set by a lambda runs the script once per process; if the script
    // fails, the exception leaves the static uninitialised, so the next call runs the script
    // again.
    static const std::string dir = [] {
        std::string d = QIVO_MVC_MEDIA_DIR;
        std::string cmd = std::string("bash '") + QIVO_MVC_FIXTURE_SCRIPT + "' '" + d + "' '" + BuilderPath() + "'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot make the stereo media: " + cmd);
        return d;
    }();
    return dir + "/" + name;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Run(const std::string& command, int* status) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::string out;
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) out.append(block, n);
    int raw = ::pclose(pipe);
    // A command that did not exit normally, for example one ended by a signal, reports -1; status
    // may be null when only the output is wanted.
    if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string TempDir(const std::string& name) {
    static const std::filesystem::path root = [] {
        // The process id in the name keeps test processes that run at once apart; the exit handler
        // builds the same path again instead of capturing the static.
        auto d = std::filesystem::temp_directory_path() / ("qivo-mvc-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("qivo-mvc-" + std::to_string(::getpid())), ec);
        });
        return d;
    }();
    auto dir = root / name;
    // Anything left under the same name is removed first, so each call returns an empty folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace qivo::mvc::test
