// Import speed and memory against ffmpeg on the same libavcodec, side by side: rounds alternate
// between `qivohost export CLIP.qivo -o /dev/null` (the plug-in driven as the host drives it,
// every picture delivered into the host's frame buffers) and
// `ffmpeg -threads 2 -i FILE -f rawvideo -pix_fmt yuv420p -y /dev/null`. For each side the
// median frame rate with its spread and the peak resident memory are printed, then the ratio.
// A 1080i25 MPEG-2 transport stream with MP2 stereo is measured the same way with its audio:
// the plug-in also exports the audio of every frame as float WAV (`--audio -`, standard output
// being /dev/null: qivohost refuses one file for both), ffmpeg decodes both streams in one process
// with a second output, `-map 0:v:0 ... /dev/null -map 0:a:0 -f f32le -y /dev/null`.
// Where decoding is cheap the fixed cost of each picture shows: a light 1080i25 MPEG-2 transport
// stream (15 Mb/s), a DVB-like 576i25 one (5 Mb/s) and 720p25 motion JPEG are measured alike
// (ffmpeg keeps JPEG's full range, yuvj420p, as the plug-in does). In a build configured with
// QIVO_PASS_COUNT one more export of each clip counts the passes over each picture on its way from
// libavcodec to the host's buffer, by stage.
// Two costs of the frame cache follow: a backward jump beyond the cache at frame 250 (a reload
// and 250 pictures decoded again), and requests inside an 8-picture cache.
// With --long, a 30-minute 320x240 MPEG-2 transport stream with AC-3 5.1 is exported once by each
// side with its audio: the elapsed seconds and peak resident sizes, and whether the plug-in stays
// within ffmpeg's peak + 32 MiB, which holds only if nothing grows with the clip's length.
//
// Usage: import_bench [ROUNDS] [--long]   (clips are generated on first use; the long one,
// about 250 MB, on the first use of --long)
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"
#include "bench/support/Timing.h"

namespace {

using Run = qivo_bench::SpawnResult;
using qivo_bench::Spawn;

struct Side {
    std::vector<double> fps;
    long peakKiB = 0;
    bool ok = true;
    void Add(const Run& run, int frames) {
        ok = ok && run.ok;
        fps.push_back(frames / run.seconds);
        peakKiB = std::max(peakKiB, run.peakKiB);
    }
    double Median() const { return qivo_bench::Median(fps); }
};

const std::string kBin = QIVO_BIN_DIR;
const std::string kClips = IMPORT_BENCH_CLIPS;
// qivohost's standard error of the last audio export: its summary counts the samples.
const std::string kHostErrors = kClips + "/qivohost-stderr.txt";

enum class Audio { kWithout, kWith };

std::vector<std::string> PluginExport(const std::string& descriptor, Audio audio) {
    std::vector<std::string> arguments = {kBin + "/qivohost", "export", kClips + "/" + descriptor, "-o", "/dev/null"};
    // The pictures and the audio must be two files for qivohost; standard output is /dev/null as
    // well, so neither side writes anything anywhere.
    if (audio == Audio::kWith) arguments.insert(arguments.end(), {"--audio", "-"});
    return arguments;
}

// One decode of the pictures, and of the audio too with a second output, as the plug-in's export.
std::vector<std::string> FfmpegDecode(const std::string& media, Audio audio, const std::string& pixelFormat = "yuv420p") {
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error", "-threads", "2", "-i", kClips + "/" + media};
    if (audio == Audio::kWith) arguments.insert(arguments.end(), {"-map", "0:v:0"});
    arguments.insert(arguments.end(), {"-f", "rawvideo", "-pix_fmt", pixelFormat, "-y", "/dev/null"});
    if (audio == Audio::kWith) arguments.insert(arguments.end(), {"-map", "0:a:0", "-f", "f32le", "-y", "/dev/null"});
    return arguments;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The audio samples qivohost's summary says it exported; -1 without one. A run that exported no
// audio would otherwise pass for a fast one.
long long ExportedSamples(const std::string& errors) {
    const std::string text = ReadAll(errors);
    const std::size_t end = text.rfind(" audio samples to ");
    if (end == std::string::npos) return -1;
    const std::size_t start = text.rfind(' ', end - 1);
    return std::atoll(text.c_str() + (start == std::string::npos ? 0 : start + 1));
}

void PrintHostFailure(const char* label, const std::string& errors) {
    std::printf("%s: qivohost said:\n%s", label, ReadAll(errors).c_str());
}

#if defined(QIVO_PASS_COUNT)
// One more export with the counting libraries' tallies appended to a file: the passes of each
// stage per picture.
void PrintPasses(const char* label, const std::string& descriptor, int frames) {
    const std::string tallies = kClips + "/passes.txt";
    std::remove(tallies.c_str());
    ::setenv("QIVO_PASS_FILE", tallies.c_str(), 1);
    const bool ok = Spawn(PluginExport(descriptor, Audio::kWithout)).ok;
    ::unsetenv("QIVO_PASS_FILE");
    std::istringstream lines(ReadAll(tallies));
    std::remove(tallies.c_str());
    if (!ok) {
        std::printf("%s: the counting export failed\n", label);
        return;
    }
    std::string text, stage;
    double count = 0, all = 0;
    while (lines >> stage >> count) {
        char figure[32];
        std::snprintf(figure, sizeof figure, " %.2f", count / frames);
        text += " " + stage + figure;
        all += count / frames;
    }
    std::printf("%s: passes per picture:%s, %.2f in all\n", label, text.c_str(), all);
}
#else
void PrintPasses(const char*, const std::string&, int) {}
#endif

// `samplesPerFrame` > 0: the plug-in's side also exports the audio, which must come to that many
// samples for each frame. `pixelFormat` is ffmpeg's output, the plug-in's pictures' own.
bool ImportSpeed(const char* label, const std::string& descriptor, const std::string& media, int frames,
                 int rounds, long cacheBytes, long long samplesPerFrame = 0, const std::string& pixelFormat = "yuv420p") {
    const Audio audio = samplesPerFrame > 0 ? Audio::kWith : Audio::kWithout;
    const std::string errors = audio == Audio::kWith ? kHostErrors : "/dev/null";
    Side plugin, ffmpeg;
    long long samples = -1;
    for (int round = 0; round < rounds; ++round) {
        plugin.Add(Spawn(PluginExport(descriptor, audio), errors), frames);
        if (audio == Audio::kWith && plugin.ok) samples = ExportedSamples(errors);
        ffmpeg.Add(Spawn(FfmpegDecode(media, audio, pixelFormat)), frames);
    }
    if (!plugin.ok || !ffmpeg.ok) {
        std::printf("%s: a run failed (plug-in %s, ffmpeg %s)\n", label, plugin.ok ? "ok" : "failed",
                    ffmpeg.ok ? "ok" : "failed");
        if (!plugin.ok && audio == Audio::kWith) PrintHostFailure(label, errors);
        return false;
    }
    if (audio == Audio::kWith && samples != frames * samplesPerFrame) {
        std::printf("%s: the plug-in exported %lld audio samples, not %lld\n", label, samples,
                    frames * samplesPerFrame);
        return false;
    }
    auto spread = [](const Side& s) {
        return std::to_string(static_cast<int>(*std::min_element(s.fps.begin(), s.fps.end()))) + "-" +
               std::to_string(static_cast<int>(*std::max_element(s.fps.begin(), s.fps.end())));
    };
    const long allowedKiB = ffmpeg.peakKiB + cacheBytes / 1024 + 32 * 1024;
    std::printf("%s, %d rounds: plug-in %.1f fps (%s), ffmpeg %.1f fps (%s), ratio %.2f\n", label, rounds,
                plugin.Median(), spread(plugin).c_str(), ffmpeg.Median(), spread(ffmpeg).c_str(),
                plugin.Median() / ffmpeg.Median());
    std::printf("%s: peak memory plug-in %ld MiB, ffmpeg %ld MiB, allowed %ld MiB (ffmpeg + cache + 32 MiB)\n", label,
                plugin.peakKiB / 1024, ffmpeg.peakKiB / 1024, allowedKiB / 1024);
    PrintPasses(label, descriptor, frames);
    return true;
}

// Seconds of one export of exactly these frames, the best of `rounds`.
double FramesCost(const std::string& descriptor, const std::string& frames, int rounds) {
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const Run run = Spawn({kBin + "/qivohost", "export", kClips + "/" + descriptor, "-o", "/dev/null",
                               "--frames", frames});
        if (run.ok) best = std::min(best, run.seconds);
    }
    return best;
}

void CacheCosts(const char* label, const std::string& descriptor, const std::string& cached, int rounds) {
    const double forward = FramesCost(descriptor, "250", rounds);
    const double back = FramesCost(descriptor, "250,249", rounds);
    std::printf("%s: backward jump beyond the cache at frame 250 (reload): %.0f ms\n", label, (back - forward) * 1000);
    // The same clip and cache both times, so that the difference is the requests' own; enough of
    // them that it stands above the few milliseconds two runs of one export differ by.
    constexpr int kRequests = 400;
    const double reached = FramesCost(cached, "250", rounds);
    std::string inside = "250";
    for (int i = 0; i < kRequests; ++i) inside += "," + std::to_string(243 + (i * 5) % 8);
    const double served = FramesCost(cached, inside, rounds);
    const double each = (served - reached) * 1000 / kRequests;
    if (each > 0)
        std::printf("%s: %d requests inside an 8-picture cache: %.2f ms each\n", label, kRequests, each);
    else
        std::printf("%s: %d requests inside an 8-picture cache: too cheap to measure here (%.0f ms for all, %.0f ms "
                    "without them)\n", label, kRequests, served * 1000, reached * 1000);
}

// One export of a long clip by each side, pictures and audio: peak memory that grows with the
// clip's length shows here and nowhere in the short clips.
bool LongClipMemory(const char* label, const std::string& descriptor, const std::string& media, int frames,
                    long long samplesPerFrame) {
    const Run plugin = Spawn(PluginExport(descriptor, Audio::kWith), kHostErrors);
    const long long samples = plugin.ok ? ExportedSamples(kHostErrors) : -1;
    const Run ffmpeg = Spawn(FfmpegDecode(media, Audio::kWith));
    if (!plugin.ok || !ffmpeg.ok) {
        std::printf("%s: a run failed (plug-in %s, ffmpeg %s)\n", label, plugin.ok ? "ok" : "failed",
                    ffmpeg.ok ? "ok" : "failed");
        if (!plugin.ok) PrintHostFailure(label, kHostErrors);
        return false;
    }
    if (samples != frames * samplesPerFrame) {
        std::printf("%s: the plug-in exported %lld audio samples, not %lld\n", label, samples,
                    frames * samplesPerFrame);
        return false;
    }
    const long allowedKiB = ffmpeg.peakKiB + 32 * 1024;
    std::printf("%s: plug-in %.1f s, ffmpeg %.1f s\n", label, plugin.seconds, ffmpeg.seconds);
    std::printf("%s: peak memory plug-in %ld MiB, ffmpeg %ld MiB: %s ffmpeg + 32 MiB (%ld MiB)\n", label,
                plugin.peakKiB / 1024, ffmpeg.peakKiB / 1024, plugin.peakKiB <= allowedKiB ? "within" : "beyond",
                allowedKiB / 1024);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    bool longClip = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--long") longClip = true;
        else if (argument.find_first_not_of("0123456789") == std::string::npos) rounds = std::max(1, std::atoi(argv[i]));
        else {
            std::fprintf(stderr, "usage: import_bench [ROUNDS] [--long]\n");
            return 2;
        }
    }
    const std::string make =
        "bash '" IMPORT_BENCH_SCRIPT "' '" + kClips + "'" + (longClip ? " --long" : "");
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "import_bench: cannot make the clips: %s\n", make.c_str());
        return 1;
    }
    const long frame1080 = 1920L * 1080 * 3 / 2;
    bool ok = ImportSpeed("H.264 1080p25", "h264.qivo", "h264_1080p.264", 300, rounds, frame1080);
    ok = ImportSpeed("MPEG-2 1080i25", "mpeg2.qivo", "mpeg2_1080i.m2v", 300, rounds, frame1080) && ok;
    ok = ImportSpeed("MPEG-2 1080i25 TS 15 Mb/s", "mpeg2_light.qivo", "mpeg2_1080i_15M.ts", 300, rounds, frame1080) && ok;
    ok = ImportSpeed("MPEG-2 576i25 TS 5 Mb/s", "mpeg2_576i.qivo", "mpeg2_576i_5M.ts", 750, rounds, 720L * 576 * 3 / 2) &&
         ok;
    ok = ImportSpeed("motion JPEG 720p25", "mjpeg_720p.qivo", "mjpeg_720p.avi", 300, rounds, 1280L * 720 * 3 / 2, 0,
                     "yuvj420p") &&
         ok;
    CacheCosts("H.264 1080p25", "h264.qivo", "h264_cache8.qivo", std::max(1, rounds / 2));
    CacheCosts("MPEG-2 1080i25", "mpeg2.qivo", "mpeg2_cache8.qivo", std::max(1, rounds / 2));
    // 48 kHz audio comes to 1920 samples a frame at 25 frames a second.
    ok = ImportSpeed("MPEG-2 1080i25 TS + MP2 stereo", "mpeg2_mp2.qivo", "mpeg2_1080i_mp2.ts", 300, rounds, frame1080,
                     1920) &&
         ok;
    if (longClip) {
        ok = LongClipMemory("30 min 320x240 MPEG-2 TS + AC-3 5.1", "long_ac3.qivo", "long_320x240_ac3.ts", 45000, 1920) &&
             ok;
    }
    std::remove(kHostErrors.c_str());
    return ok ? 0 : 1;
}
