// The importer's picture count of an elementary stream (start codes and headers, nothing decoded)
// timed against what finding the count otherwise takes, ffmpeg decoding the stream
// (`ffmpeg -threads 2 -i FILE -f null -`), run alternately so that both see the same cache and
// load. The count must come out at least 3 times faster.
//
// Usage: es_count_bench [ROUNDS [FILE CODEC]]   CODEC: h264, mpeg2, vc1 or jpeg
// Without a file it times the import bench's clips, made once in the build tree: 1080p25 H.264
// (x264 medium) and 1080i25 MPEG-2, 300 pictures each.

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/Timing.h"
#include "input/EsPictureCounter.h"

using qivo_bench::Median;
using qivo_bench::Seconds;

namespace {

struct Stream {
    std::string path;
    mfxU32 codec;
};

mfxU32 CodecOf(const char* word) {
    if (!std::strcmp(word, "h264")) return MFX_CODEC_AVC;
    if (!std::strcmp(word, "mpeg2")) return MFX_CODEC_MPEG2;
    if (!std::strcmp(word, "vc1")) return MFX_CODEC_VC1;
    if (!std::strcmp(word, "jpeg")) return MFX_CODEC_JPEG;
    return 0;
}

// False when a pass fails. Prints the medians and their ratio.
bool Measure(const Stream& stream, int rounds) {
    const std::string ffmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -threads 2 -i '" + stream.path +
                               "' -f null -";
    std::vector<double> ours, theirs;
    std::int64_t pictures = -1;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms the page cache
        const auto start = std::chrono::steady_clock::now();
        pictures = qivo::EsPictureCounter::CountFile(stream.path, stream.codec);
        const auto middle = std::chrono::steady_clock::now();
        const int status = std::system(ffmpeg.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (pictures < 0) {
            std::fprintf(stderr, "cannot read %s: %s\n", stream.path.c_str(), std::strerror(errno));
            return false;
        }
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.c_str());
            return false;
        }
        if (round < 0) continue;
        ours.push_back(Seconds(middle - start));
        theirs.push_back(Seconds(end - middle));
    }
    const double a = Median(ours), b = Median(theirs);
    std::printf("%s, %d rounds, %lld pictures counted\n", stream.path.c_str(), rounds,
                static_cast<long long>(pictures));
    std::printf("  counting pass       median %.4f s\n", a);
    std::printf("  ffmpeg -threads 2   median %.4f s\n", b);
    std::printf("  ratio (ffmpeg / counting pass): %.1fx%s\n", b / a, b / a < 3 ? "  (below the 3x wanted)" : "");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: es_count_bench [ROUNDS [FILE CODEC]]\n");
        return 2;
    }
    std::vector<Stream> streams;
    if (argc > 3) {
        streams.push_back({argv[2], CodecOf(argv[3])});
        if (streams.back().codec == 0) {
            std::fprintf(stderr, "codec %s is none of h264, mpeg2, vc1, jpeg\n", argv[3]);
            return 2;
        }
    } else {
        const std::string clips = IMPORT_BENCH_CLIPS;
        const std::string make = std::string("bash '") + IMPORT_BENCH_SCRIPT + "' '" + clips + "'";
        if (std::system(make.c_str()) != 0) {
            std::fprintf(stderr, "cannot make the clips: %s\n", make.c_str());
            return 1;
        }
        streams.push_back({clips + "/h264_1080p.264", MFX_CODEC_AVC});
        streams.push_back({clips + "/mpeg2_1080i.m2v", MFX_CODEC_MPEG2});
    }
    for (const Stream& stream : streams)
        if (!Measure(stream, rounds)) return 1;
    return 0;
}
