/*
 * Locates the media the runtime's tests read. Fixture paths come only after a bash script has
 * generated the clips, once per process. Sample paths are returned only when the file exists with
 * some content. PacketSizes reads ffprobe's per-packet sizes through a pipe.
 */
#include "TestMedia.h"

#include <mfxvideo.h>
#include <mfxjpeg.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>

namespace mfxsw_test {
namespace {

const std::string kFixtureDir = std::string(QIVO_BIN_DIR) + "/../mfxsw-fixtures";

bool Exists(const std::string& path) {
    struct stat st {};
    // An empty file counts as missing.
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

}  // namespace

std::string Fixture(const std::string& name) {
    static std::once_flag once;
    // If the script fails, the thrown exception leaves the once_flag unset under std::call_once,
    // so the next Fixture call runs the script again.
    std::call_once(once, [] {
        std::string command = "bash '" MFXSW_FIXTURE_SCRIPT "' '" + kFixtureDir + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("fixture generation failed: " + command);
    });
    return kFixtureDir + "/" + name;
}

std::string Sample(const std::string& name) {
    std::string path = std::string(QIVO_SAMPLES_DIR) + "/" + name;
    return Exists(path) ? path : std::string();
}

const char* ReferenceFormat(mfxU32 codec) {
    return codec == MFX_CODEC_JPEG ? "yuvj420p" : "yuv420p";
}

std::vector<size_t> PacketSizes(const std::string& path) {
    std::string command = "ffprobe -v error -select_streams v:0 -show_entries packet=size "
                          "-of csv=p=0 '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::vector<size_t> sizes;
    unsigned long size = 0;
    while (std::fscanf(pipe.get(), "%lu", &size) == 1) sizes.push_back(size);
    return sizes;
}

}  // namespace mfxsw_test
