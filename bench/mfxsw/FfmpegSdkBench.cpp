// Decoding speed of an SDK application we did not write on our runtime: Debian's ffmpeg with
// its SDK decoder (`ffmpeg -c:v h264_qsv`, the runtime preloaded, as the tests run it) against
// the same ffmpeg's software decoder (`ffmpeg -c:v h264`), on the same 1080p clip, side by
// side. Rounds alternate between the two; both decode to the null muxer with their default
// threads. Each round's ratio (SDK decoder / software decoder) is printed, then the ratio of
// the best rounds and the median of the rounds' ratios, which a machine shared with other
// work disturbs less.
//
// ffmpeg's SDK decoder loses its first packet to a session attempt that needs a VA device (see
// tests/mfxsw/FfmpegSdkClient.h), so it reads a copy of the clip that starts with its first
// packet twice; both sides must report every picture of the clip.
//
// Usage: mfxsw_ffmpeg_bench [CLIP] [ROUNDS]   (the default clip is generated on first use)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Pipe = std::unique_ptr<FILE, int (*)(FILE*)>;

Pipe Open(const std::string& command) { return Pipe(::popen(command.c_str(), "r"), ::pclose); }

long FirstPacketSize(const std::string& path) {
    Pipe pipe = Open("ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "
                     "-read_intervals %+#1 '" + path + "'");
    long size = 0;
    if (!pipe || std::fscanf(pipe.get(), "%ld", &size) != 1) return -1;
    return size;
}

bool WriteFirstPacketTwice(const std::string& path, const std::string& copy) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    long first = FirstPacketSize(path);
    if (first <= 0 || static_cast<size_t>(first) > bytes.size()) return false;
    std::ofstream out(copy, std::ios::binary);
    out.write(bytes.data(), first);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Runs ffmpeg to the null muxer; the pictures it decoded (from its progress report), or -1.
long Decode(const std::string& prefix, const std::string& decoder, const std::string& input,
            double& seconds) {
    std::string command = prefix + "ffmpeg -nostdin -v error -nostats -progress pipe:1 -c:v " +
                          decoder + " -i '" + input + "' -f null - 2>/dev/null";
    auto start = Clock::now();
    Pipe pipe = Open(command);
    if (!pipe) return -1;
    long frames = -1;
    char line[256];
    while (std::fgets(line, sizeof line, pipe.get())) std::sscanf(line, "frame=%ld", &frames);
    int status = ::pclose(pipe.release());
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 0 ? frames : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string clip = argc > 1 ? argv[1] : MFXSW_BENCH_CLIP;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (rounds < 1) rounds = 1;
    if (argc <= 1) {
        std::string make = std::string("bash '") + MFXSW_BENCH_SCRIPT + "' '" + clip + "'";
        if (std::system(make.c_str()) != 0) {
            std::fprintf(stderr, "cannot make the benchmark clip\n");
            return 1;
        }
    }
    std::string doubled = clip + ".first_packet_twice";
    if (!WriteFirstPacketTwice(clip, doubled)) {
        std::fprintf(stderr, "cannot write %s\n", doubled.c_str());
        return 1;
    }
    const std::string preload = std::string("LD_PRELOAD='") + MFXSW_RUNTIME + "' ";
    double bestSoftware = 1e30, bestSdk = 1e30;
    std::vector<double> ratios;
    long frames = 0;
    std::printf("clip: %s\n", clip.c_str());
    std::printf("round   ffmpeg -c:v h264   ffmpeg -c:v h264_qsv (our runtime)   ratio\n");
    for (int round = 0; round < rounds; ++round) {
        double software = 0, sdk = 0;
        long softwareFrames = Decode("", "h264", clip, software);
        long sdkFrames = Decode(preload, "h264_qsv", doubled, sdk);
        if (softwareFrames <= 0 || sdkFrames != softwareFrames) {
            std::fprintf(stderr, "pictures decoded: software %ld, SDK decoder %ld\n", softwareFrames,
                         sdkFrames);
            return 1;
        }
        frames = softwareFrames;
        bestSoftware = std::min(bestSoftware, software);
        bestSdk = std::min(bestSdk, sdk);
        ratios.push_back(software / sdk);
        std::printf("%5d   %12.1f fps   %25.1f fps   %6.3f\n", round + 1, frames / software,
                    frames / sdk, software / sdk);
    }
    std::sort(ratios.begin(), ratios.end());
    double median = ratios.size() % 2 ? ratios[ratios.size() / 2]
                                       : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    std::printf("best of %d rounds, %ld pictures: software %.1f fps, SDK decoder %.1f fps, "
                "ratio %.3f; median ratio %.3f\n",
                rounds, frames, frames / bestSoftware, frames / bestSdk, bestSoftware / bestSdk,
                median);
    return 0;
}
