// Random access against decoding from the start, side by side: the same 300 random requests
// (one list, seeded) go through `qivohost export CLIP.qivo --frames LIST --seek start` and
// `... --seek keyframe` with a cache of one picture, alternating, on 960-picture clips. Each
// export is checked picture by picture against ffmpeg's decode of the same frame numbers; the
// median time of each side and their ratio are printed.
//
// Usage: seek_bench [ROUNDS] [REQUESTS]   (clips are generated on first use)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"
#include "bench/support/Timing.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/TestFiles.h"

namespace {

using qivo_bench::Median;

const std::string kBin = QIVO_BIN_DIR;
const std::string kClips = SEEK_BENCH_CLIPS;

// Seconds the command took, or a negative figure when it failed.
double Seconds(const std::vector<std::string>& arguments) {
    const qivo_bench::SpawnResult run = qivo_bench::Spawn(arguments);
    return run.ok ? run.seconds : -1;
}

// Pictures of the export that differ from ffmpeg's pictures of the requested numbers.
int Differing(const std::string& y4m, const std::vector<std::string>& reference, const std::vector<int>& frames) {
    const std::string bytes = qivo_test::ReadFile(y4m);
    std::vector<std::string> pictures;
    const std::string marker = "FRAME\n";
    for (std::size_t at = bytes.find(marker); at != std::string::npos;) {
        const std::size_t begin = at + marker.size();
        const std::size_t next = bytes.find(marker, begin + 320 * 240 * 3 / 2 - 1);
        pictures.push_back(bytes.substr(begin, (next == std::string::npos ? bytes.size() : next) - begin));
        at = next;
    }
    int differing = pictures.size() == frames.size() ? 0 : static_cast<int>(frames.size());
    for (std::size_t i = 0; i < pictures.size() && i < frames.size(); ++i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(pictures[i].data());
        if (qivo_test::Md5Hex(p, pictures[i].size()) != reference[static_cast<std::size_t>(frames[i])]) ++differing;
    }
    return differing;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int requests = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    if (std::system(("bash '" SEEK_BENCH_SCRIPT "' '" + kClips + "'").c_str()) != 0) {
        std::fprintf(stderr, "seek_bench: cannot make the clips\n");
        return 1;
    }
    struct Clip {
        const char* name;
        const char* file;
        const char* format;
    } clips[] = {{"h264_ts", "h264_pyramid.ts", "yuv420p"},       {"mpeg2_closed_ts", "mpeg2_closed.ts", "yuv420p"},
                 {"mpeg2_open_ts", "mpeg2_open.ts", "yuv420p"},   {"h264_es", "h264_pyramid.264", "yuv420p"},
                 {"mpeg2_es", "mpeg2_open.m2v", "yuv420p"},       {"jpeg", "clip.mjpeg", "yuvj420p"}};
    std::printf("%d random requests over 960 pictures, cache 1, %d round(s)\n", requests, rounds);
    std::printf("%-16s %12s %12s %8s %s\n", "clip", "start (s)", "keyframe (s)", "ratio", "pictures wrong");
    for (const Clip& clip : clips) {
        const std::vector<std::string> reference =
            qivo_test::FfmpegReference::FrameMd5(kClips + "/" + clip.file, clip.format);
        std::mt19937 pick(20261212);
        std::uniform_int_distribution<int> frame(0, static_cast<int>(reference.size()) - 1);
        std::vector<int> frames;
        std::string list;
        for (int i = 0; i < requests; ++i) {
            frames.push_back(frame(pick));
            list += (i ? "," : "") + std::to_string(frames.back());
        }
        std::vector<double> times[2];
        int wrong[2] = {0, 0};
        for (int round = 0; round < rounds; ++round) {
            for (int side = 0; side < 2; ++side) {
                const std::string out = kClips + "/" + clip.name + (side ? ".keyframe.y4m" : ".start.y4m");
                const double seconds = Seconds({kBin + "/qivohost", "export", kClips + "/" + clip.name + ".qivo", "-o",
                                              out, "--frames", list, "--seek", side ? "keyframe" : "start"});
                if (seconds < 0) {
                    std::fprintf(stderr, "seek_bench: the export of %s failed\n", clip.name);
                    return 1;
                }
                times[side].push_back(seconds);
                wrong[side] += Differing(out, reference, frames);
            }
        }
        const double start = Median(times[0]), keyframe = Median(times[1]);
        std::printf("%-16s %12.2f %12.2f %8.1f %d / %d\n", clip.name, start, keyframe, start / keyframe, wrong[0],
                    wrong[1]);
    }
    return 0;
}
