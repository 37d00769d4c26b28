// mvc_clip_builder [--prefix-units] LEFT.264 RIGHT.264 OUTPUT_DIR
// mvc_clip_builder --inter-view [--prefix-units] [--shift] [--views N] ENCODE.264 OUTPUT_DIR
//
// Makes two-view test clips of two plain H.264 encodes of identical settings, the right one with
// other parameter set ids (x264: -x264-params sps-id=1), whose pictures pair one to one; or, with
// --inter-view, of one encode as the base view and a dependent view that predicts from it (see
// InterViewClipBuilder.h; --shift shifts the pictures of non-reference base pictures, --views
// declares more views than the two coded). Writes into OUTPUT_DIR:
//   combined.264                  both views in one stream
//   base.264, dependent.264       each view alone, as a clip and its "_dep" file give them
//   base.ts, dependent.ts         each view in a transport stream (stream types 27 and 32)
//   base.m2ts, dependent.m2ts     the same with 192-byte packets
//   dependent_pictures.txt        (--inter-view) what view 1 shows, see InterViewClip
// Nothing is written when the encodes do not pair or cannot be used.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "input/StreamTypes.h"
#include "tests/mvc_clips/InterViewClipBuilder.h"
#include "tests/mvc_clips/StereoClipBuilder.h"
#include "tests/mvc_clips/TsMuxer.h"

namespace {

using qivo::mvc::Bytes;

constexpr std::uint16_t kBaseViewPid = 0x1011;
constexpr std::uint16_t kDependentViewPid = 0x1012;

bool ReadFile(const std::string& path, Bytes* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

Bytes Mux(const std::vector<Bytes>& units, const qivo::mvc::StereoClip& clip, std::uint8_t type, std::uint16_t pid,
          bool m2ts) {
    qivo::mvc::TsMuxer muxer(type, pid, m2ts);
    for (std::size_t i = 0; i < units.size(); ++i) muxer.WriteAccessUnit(units[i], clip.times[i], clip.randomAccess[i]);
    return muxer.Data();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "mvc_clip_builder: %s\n", message.c_str());
    return 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: mvc_clip_builder [--prefix-units] LEFT.264 RIGHT.264 OUTPUT_DIR\n"
                 "       mvc_clip_builder --inter-view [--prefix-units] [--shift] [--views N] ENCODE.264 OUTPUT_DIR\n");
    return 2;
}

struct Arguments {
    bool interView = false;
    bool prefixUnits = false;
    bool shift = false;
    std::uint32_t views = 2;
    std::vector<std::string> files;
};

bool Parse(const std::vector<std::string>& args, Arguments* out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--inter-view") {
            out->interView = true;
        } else if (a == "--prefix-units") {
            out->prefixUnits = true;
        } else if (a == "--shift") {
            out->shift = true;
        } else if (a == "--views" && i + 1 < args.size()) {
            char* end = nullptr;
            const unsigned long views = std::strtoul(args[++i].c_str(), &end, 10);
            if (*end != '\0' || views > 1024) return false;
            out->views = static_cast<std::uint32_t>(views);
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else {
            out->files.push_back(a);
        }
    }
    if (!out->interView && (out->shift || out->views != 2)) return false;
    return out->files.size() == (out->interView ? 2u : 3u);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!Parse(std::vector<std::string>(argv + 1, argv + argc), &arguments)) return Usage();
    const std::vector<std::string>& args = arguments.files;

    qivo::mvc::StereoClip clip;
    std::string error;
    std::vector<std::pair<std::string, std::string>> texts;
    if (arguments.interView) {
        Bytes encode;
        if (!ReadFile(args[0], &encode)) return Fail("cannot read " + args[0] + ": " + std::strerror(errno));
        qivo::mvc::InterViewClipBuilder::Options options;
        options.prefixUnits = arguments.prefixUnits;
        options.shiftNonReference = arguments.shift;
        options.views = arguments.views;
        qivo::mvc::InterViewClip interView;
        if (!qivo::mvc::InterViewClipBuilder(options).Build(encode, &interView, &error)) return Fail(error);
        clip = std::move(interView.clip);
        texts.emplace_back("dependent_pictures.txt", interView.DescribeDependentView());
    } else {
        Bytes left, right;
        if (!ReadFile(args[0], &left)) return Fail("cannot read " + args[0] + ": " + std::strerror(errno));
        if (!ReadFile(args[1], &right)) return Fail("cannot read " + args[1] + ": " + std::strerror(errno));
        qivo::mvc::StereoClipBuilder::Options options;
        options.prefixUnits = arguments.prefixUnits;
        if (!qivo::mvc::StereoClipBuilder(options).Build(left, right, &clip, &error)) return Fail(error);
    }

    using qivo::mvc::StereoClip;
    const std::string dir = args.back() + "/";
    std::vector<std::pair<std::string, Bytes>> outputs = {
        {"combined.264", StereoClip::Join(clip.combined)},
        {"base.264", StereoClip::Join(clip.base)},
        {"dependent.264", StereoClip::Join(clip.dependent)},
        {"base.ts", Mux(clip.base, clip, qivo::kStreamTypeAvc, kBaseViewPid, false)},
        {"dependent.ts", Mux(clip.dependent, clip, qivo::kStreamTypeMvcDependentView, kDependentViewPid, false)},
        {"base.m2ts", Mux(clip.base, clip, qivo::kStreamTypeAvc, kBaseViewPid, true)},
        {"dependent.m2ts", Mux(clip.dependent, clip, qivo::kStreamTypeMvcDependentView, kDependentViewPid, true)},
    };
    for (const auto& [name, text] : texts) outputs.emplace_back(name, Bytes(text.begin(), text.end()));
    for (const auto& [name, bytes] : outputs)
        if (!WriteFile(dir + name, bytes)) return Fail("cannot write " + dir + name);
    return 0;
}
