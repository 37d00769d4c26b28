/*
 * Holds the table of named test clips and the MLT profiles the tests pair with them, and builds
 * each clip's descriptor file and reference pictures. ClipNamed finds a clip by name, and
 * WriteDescriptor writes its [Video] section. ExpectedPictures takes raw clips as they are, has
 * ffmpeg decode the rest, and keeps the result for the rest of the process.
 */
#include "TestClips.h"

#include <map>
#include <stdexcept>

#include "tests/support/TestFiles.h"
#include "TestMedia.h"

namespace qivo_mlt_test {
namespace {

std::string H264Ts() { return HostMedia("h264_188.ts"); }
std::string Mpeg2() { return DecodingMedia("mpeg2.m2v"); }
std::string H264() { return DecodingMedia("h264.264"); }
std::string Yv12() { return HostMedia("yv12_720x576.yuv"); }
std::string NtscH264Ts() { return MltMedia("ntsc_h264.ts"); }

// The media paths are functions, so the fixture behind a clip is only asked for when a test calls
// for that clip.
const TestClip kClips[] = {
    {"h264ts", &H264Ts, "codec=h264\ncontainer=TS\n", 320, 240, false},
    {"mpeg2", &Mpeg2, "codec=mpeg2\nnum_frames=36\n", 320, 240, false},
    {"h264", &H264, "codec=h264\nnum_frames=36\n", 320, 240, false},
    {"yv12", &Yv12, "width=720\nheight=576\nframe_rate=25\nfield_type=TFF\nPAR=16:15\n", 720, 576, true},
    {"ntsc", &NtscH264Ts, "codec=h264\ncontainer=TS\n", 320, 240, false},
};

}  // namespace

// Each profile is MLT key=value text, one key per line, written to a .profile file for melt or
// handed to MLT in process.
const char kProfile320p25[] =
    "description=320x240 progressive 25\nwidth=320\nheight=240\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
    "display_aspect_num=4\ndisplay_aspect_den=3\nframe_rate_num=25\nframe_rate_den=1\ncolorspace=601\n";
const char kProfile320p2997[] =
    "description=320x240 progressive 29.97\nwidth=320\nheight=240\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
    "display_aspect_num=4\ndisplay_aspect_den=3\nframe_rate_num=30000\nframe_rate_den=1001\ncolorspace=601\n";
const char kProfile320p50[] =
    "description=320x240 progressive 50\nwidth=320\nheight=240\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
    "display_aspect_num=4\ndisplay_aspect_den=3\nframe_rate_num=50\nframe_rate_den=1\ncolorspace=601\n";
const char kProfile576i25[] =
    "description=720x576 interlaced 25\nwidth=720\nheight=576\nprogressive=0\nsample_aspect_num=16\nsample_aspect_den=15\n"
    "display_aspect_num=4\ndisplay_aspect_den=3\nframe_rate_num=25\nframe_rate_den=1\ncolorspace=601\n";
const char kProfile64p25[] =
    "description=64x48 progressive 25\nwidth=64\nheight=48\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
    "display_aspect_num=4\ndisplay_aspect_den=3\nframe_rate_num=25\nframe_rate_den=1\ncolorspace=601\n";

const TestClip& ClipNamed(const std::string& name) {
    for (const TestClip& clip : kClips) {
        if (name == clip.name) return clip;
    }
    // An unknown name throws rather than returning a default, so a mistyped clip in a case table
    // fails that test.
    throw std::invalid_argument("no test clip " + name);
}

std::string WriteDescriptor(const std::string& folder, const TestClip& clip, const std::string& extra) {
    const std::string path = folder + "/" + clip.name + ".qivo";
    // For mpeg2 this writes [Video], then filename= with the clip's media path, then codec=mpeg2
    // and num_frames=36, then any extra keys; a second call for the same clip and folder
    // overwrites the file.
    qivo_test::WriteFile(path, "[Video]\nfilename=" + clip.media() + "\n" + clip.keys + extra);
    return path;
}

const Pictures& ExpectedPictures(const TestClip& clip) {
    // Keyed by clip name; std::map does not move its elements on insert, so the returned reference
    // stays valid across later calls.
    static std::map<std::string, Pictures> decoded;
    auto it = decoded.find(clip.name);
    if (it == decoded.end()) {
        const std::string media = clip.media();
        it = decoded
                 .emplace(clip.name, clip.raw ? RawPictures(media, clip.width, clip.height)
                                              : DecodedPictures(media, clip.width, clip.height))
                 .first;
    }
    return it->second;
}

}  // namespace qivo_mlt_test
