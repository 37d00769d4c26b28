#pragma once
// The clips the producer's tests import, made on first use by the fixture scripts of the host's,
// the decoding and the stereo tests, and by this folder's own, into the build tree.
#include <string>

namespace qivo_mlt_test {

std::string HostMedia(const std::string& name);
std::string DecodingMedia(const std::string& name);
std::string AudioMedia(const std::string& name);
std::string MltMedia(const std::string& name);
std::string StereoMedia(const std::string& name);

}  // namespace qivo_mlt_test
