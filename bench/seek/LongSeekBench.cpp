// Hour-long clips with "seek" keyframe and a cache of 8: each request is a fresh qivohost
// process asking for one frame (`export CLIP.qivo --frames F`), with the clip's keyframe index
// already kept beside its descriptor. The same number of requests at positions spread over the
// hour and within its first minute, alternating; median and worst time of each, their ratio, and
// every picture checked against ffmpeg's decode of the whole file. Then the index: its size, and
// the time to build it against the counting pass alone and ffmpeg's demuxing of the stream.
//
// Usage: long_seek_bench [REQUESTS [CLIP]]   (h264_hour or mpeg2_hour; both without one)
// The clips, 1.5 GB, are made on first use: half an hour on a busy 2-core machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"
#include "bench/support/Timing.h"
#include "input/CTSDemuxFeeder.h"
#include "input/KeyframeIndexFile.h"
#include "input/KeyframeIndexer.h"
#include "input/StreamTypes.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/TestFiles.h"

namespace {

using qivo_bench::Median;
using qivo_bench::Seconds;

const std::string kBin = QIVO_BIN_DIR;
const std::string kClips = LONG_SEEK_BENCH_CLIPS;

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The digest of the one picture of a single-frame export; empty when there is none.
std::string ExportedPicture(const std::string& y4m) {
    const std::string bytes = qivo_test::ReadFile(y4m);
    const std::string marker = "FRAME\n";
    const std::size_t at = bytes.find(marker);
    if (at == std::string::npos) return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at + marker.size());
    return qivo_test::Md5Hex(p, bytes.size() - at - marker.size());
}

struct Requests {
    std::vector<double> seconds;
    int wrong = 0;
};

void Print(const char* where, const Requests& r) {
    std::printf("  %-26s median %6.3f s  worst %6.3f s  wrong %d of %zu\n", where, Median(r.seconds),
                *std::max_element(r.seconds.begin(), r.seconds.end()), r.wrong, r.seconds.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::string only = argc > 2 ? argv[2] : "";
    if (std::system(("bash '" LONG_SEEK_BENCH_SCRIPT "' '" + kClips + "'").c_str()) != 0) {
        std::fprintf(stderr, "long_seek_bench: cannot make the clips\n");
        return 1;
    }
    struct Clip {
        const char* name;
        mfxU32 codec;
        int gop;
    } clips[] = {{"h264_hour", MFX_CODEC_AVC, 50}, {"mpeg2_hour", MFX_CODEC_MPEG2, 12}};
    for (const Clip& clip : clips) {
        if (!only.empty() && only != clip.name) continue;
        const std::string media = kClips + "/" + clip.name + ".ts";
        const std::string descriptor = kClips + "/" + clip.name + ".qivo";
        const std::vector<std::string> reference = Lines(kClips + "/" + clip.name + ".framemd5");
        const int pictures = static_cast<int>(reference.size());
        std::printf("%s: %d pictures, GOP %d\n", clip.name, pictures, clip.gop);

        // The index against the counting pass and ffmpeg's demuxing, after a pass that warms the
        // page cache.
        std::vector<double> indexing, counting, demuxing;
        qivo::KeyframeIndex index;
        for (int round = -1; round < 3; ++round) {
            const auto began = std::chrono::steady_clock::now();
            std::string error;
            if (!qivo::KeyframeIndexer::Build(media, clip.codec, true, &index, &error)) {
                std::fprintf(stderr, "long_seek_bench: %s\n", error.c_str());
                return 1;
            }
            const auto indexed = std::chrono::steady_clock::now();
            qivo::CTSDemuxFeeder feeder;
            feeder.SetTsStream(media, qivo::StreamTypeOf(clip.codec));
            if (!feeder.Start()) return 1;
            while (feeder.Read(nullptr, 1048576, nullptr)) {
            }
            feeder.Stop();
            const auto counted = std::chrono::steady_clock::now();
            const qivo_bench::SpawnResult ffmpeg = qivo_bench::Spawn(
                {"ffmpeg", "-nostdin", "-loglevel", "error", "-i", media, "-map", "0:v", "-c", "copy", "-f", "null", "-"});
            if (round < 0) continue;
            indexing.push_back(Seconds(indexed - began));
            counting.push_back(Seconds(counted - indexed));
            demuxing.push_back(ffmpeg.seconds);
        }
        qivo::KeyframeIndexFile::Media described;
        if (!qivo::KeyframeIndexFile::Describe(media, clip.codec, true, &described) ||
            !qivo::KeyframeIndexFile::Write(descriptor + ".idx", described, index)) {
            std::fprintf(stderr, "long_seek_bench: cannot keep the index beside %s\n", descriptor.c_str());
            return 1;
        }
        int proven = 0;
        for (const qivo::KeyframePoint& point : index.points) proven += point.proven ? 1 : 0;
        std::printf("  index: %zu points (%d proven), file %zu bytes, in memory %zu bytes\n", index.points.size(), proven,
                    qivo::KeyframeIndexFile::Encode(described, index).size(),
                    index.points.capacity() * sizeof(qivo::KeyframePoint));
        std::printf("  build %.2f s, counting pass %.2f s (index / count %.2f), ffmpeg -c copy %.2f s\n",
                    Median(indexing), Median(counting), Median(indexing) / Median(counting), Median(demuxing));

        // Three GOPs decoded from the start by a fresh process: the yardstick of the worst request.
        std::vector<double> threeGops;
        for (int round = 0; round < 3; ++round)
            threeGops.push_back(qivo_bench::Spawn({kBin + "/qivohost", "export", descriptor, "-o", "/dev/null", "--start",
                                                   "0", "--count", std::to_string(3 * clip.gop)})
                                    .seconds);

        std::mt19937 pick(20261213);
        std::uniform_int_distribution<int> anywhere(0, pictures - 1), firstMinute(0, std::min(pictures, 1500) - 1);
        Requests spread, early;
        const std::string y4m = kClips + "/request.y4m";
        for (int i = 0; i < 2 * requests; ++i) {
            const bool atStart = i % 2 != 0;
            const int frame = atStart ? firstMinute(pick) : anywhere(pick);
            const qivo_bench::SpawnResult run = qivo_bench::Spawn(
                {kBin + "/qivohost", "export", descriptor, "-o", y4m, "--frames", std::to_string(frame)});
            Requests& side = atStart ? early : spread;
            side.seconds.push_back(run.ok ? run.seconds : 1e9);
            if (!run.ok || ExportedPicture(y4m) != reference[static_cast<std::size_t>(frame)]) ++side.wrong;
        }
        Print("spread over the hour", spread);
        Print("within the first minute", early);
        std::printf("  ratio of medians %.2f; worst against 3 GOPs from the start (%.3f s): %.2f\n",
                    Median(spread.seconds) / Median(early.seconds), Median(threeGops),
                    *std::max_element(spread.seconds.begin(), spread.seconds.end()) / Median(threeGops));
    }
    return 0;
}
