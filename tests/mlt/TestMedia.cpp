/*
 * Resolves test media names to paths under a media folder beside the build's bin directory, with
 * one subfolder per fixture script. Most kinds go through GeneratedMedia; stereo media runs its
 * own script once per process and passes the clip builder as an extra argument.
 */
#include "TestMedia.h"

#include <cstdlib>
#include <stdexcept>

#include "tests/support/GeneratedMedia.h"

namespace qivo_mlt_test {
namespace {

const std::string kMediaRoot = std::string(QIVO_BIN_DIR) + "/../media/";

}  // namespace

std::string HostMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_HOST_FIXTURE_SCRIPT, kMediaRoot + "host", name);
}

std::string AudioMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_AUDIO_FIXTURE_SCRIPT, kMediaRoot + "audio", name);
}

std::string DecodingMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_DECODING_FIXTURE_SCRIPT, kMediaRoot + "decoding", name);
}

std::string MltMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_MLT_FIXTURE_SCRIPT, kMediaRoot + "mlt", name);
}

std::string StereoMedia(const std::string& name) {
    // The stereo script takes the clip builder after the folder; it locks the folder itself.
    static const std::string folder = [] {
        const std::string made = kMediaRoot + "mvc";
        const std::string command = std::string("bash '") + QIVO_MVC_FIXTURE_SCRIPT + "' '" + made + "' '" +
                                    QIVO_BIN_DIR + "/mvc_clip_builder'";
        // A failed run throws; because the static's initialization then did not complete, the next
        // call runs the script again.
        if (std::system(command.c_str()) != 0) throw std::runtime_error("fixture generation failed: " + command);
        return made;
    }();
    return folder + "/" + name;
}

}  // namespace qivo_mlt_test
