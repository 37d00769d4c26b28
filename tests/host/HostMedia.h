#pragma once
// The host tests' media, made on first use into the build tree by each folder's fixture script.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/support/GeneratedMedia.h"
#include "tests/support/TestFiles.h"

namespace qivo_test {

inline std::string HostMediaFolder(const char* folder) { return std::string(QIVO_BIN_DIR) + "/../media/" + folder; }

inline std::string DecodingMedia(const std::string& name) {
    return GeneratedMedia(QIVO_DECODING_FIXTURE_SCRIPT, HostMediaFolder("decoding"), name);
}
inline std::string HostMedia(const std::string& name) {
    return GeneratedMedia(QIVO_HOST_FIXTURE_SCRIPT, HostMediaFolder("host"), name);
}
inline std::string TimingMedia(const std::string& name) {
    return GeneratedMedia(QIVO_TIMING_FIXTURE_SCRIPT, HostMediaFolder("timing"), name);
}
inline std::string AudioMedia(const std::string& name) {
    return GeneratedMedia(QIVO_AUDIO_FIXTURE_SCRIPT, HostMediaFolder("audio"), name);
}
inline std::string AviMedia(const std::string& name) {
    return GeneratedMedia(QIVO_AVI_FIXTURE_SCRIPT, HostMediaFolder("avi"), name);
}
inline std::string SampleMedia(const std::string& name) { return std::string(QIVO_SAMPLES_DIR) + "/" + name; }

// Two views the runtime decodes, made by the stereo clips' builder, which is built with the
// host tests.
inline std::string StereoMedia(const std::string& name) {
    static const std::string folder = [] {
        const std::string builder = std::string(QIVO_BIN_DIR) + "/mvc_clip_builder";
        std::string script = QIVO_HOST_FIXTURE_SCRIPT;
        script = script.substr(0, script.rfind("/tests/host/")) + "/tests/mvc_clips/make_mvc_media.sh";
        const std::string dir = HostMediaFolder("mvc");
        const std::string command = "bash '" + script + "' '" + dir + "' '" + builder + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the stereo clips: " + command);
        return dir;
    }();
    return folder + "/" + name;
}

}  // namespace qivo_test
