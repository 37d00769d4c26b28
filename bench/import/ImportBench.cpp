// Import speed and memory against ffmpeg on the same libavcodec, side by side: rounds alternate
// between `qivohost export CLIP.qivo -o /dev/null` (the plug-in driven as the host drives it,
// every picture delivered into the host's frame buffers) and
// `ffmpeg -threads 2 -i FILE -f rawvideo -pix_fmt yuv420p -y /dev/null`. For each side the
// median frame rate with its spread and the peak resident memory are printed, then the ratio.
// Two costs of the frame cache follow: a backward jump beyond the cache at frame 250 (a reload
// and 250 pictures decoded again), and requests inside an 8-picture cache.
//
// Usage: import_bench [ROUNDS]   (clips are generated on first use)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

Run Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.peakKiB = usage.ru_maxrss;
        }
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

struct Side {
    std::vector<double> fps;
    long peakKiB = 0;
    bool ok = true;
    void Add(const Run& run, int frames) {
        ok = ok && run.ok;
        fps.push_back(frames / run.seconds);
        peakKiB = std::max(peakKiB, run.peakKiB);
    }
    double Median() const {
        std::vector<double> v = fps;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

const std::string kBin = QIVO_BIN_DIR;
const std::string kClips = IMPORT_BENCH_CLIPS;

bool ImportSpeed(const char* label, const std::string& descriptor, const std::string& media, int frames,
                 int rounds, long cacheBytes) {
    Side plugin, ffmpeg;
    for (int round = 0; round < rounds; ++round) {
        plugin.Add(Spawn({kBin + "/qivohost", "export", kClips + "/" + descriptor, "-o", "/dev/null"}), frames);
        ffmpeg.Add(Spawn({"ffmpeg", "-nostdin", "-v", "error", "-threads", "2", "-i", kClips + "/" + media, "-f",
                          "rawvideo", "-pix_fmt", "yuv420p", "-y", "/dev/null"}),
                   frames);
    }
    if (!plugin.ok || !ffmpeg.ok) {
        std::printf("%s: a run failed (plug-in %s, ffmpeg %s)\n", label, plugin.ok ? "ok" : "failed",
                    ffmpeg.ok ? "ok" : "failed");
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
    std::string inside = "250";
    for (int i = 0; i < 20; ++i) inside += "," + std::to_string(243 + (i * 5) % 8);
    const double random = FramesCost(cached, inside, rounds);
    std::printf("%s: 20 requests inside an 8-picture cache: %.2f ms each\n", label, (random - forward) * 1000 / 20);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string make = "bash '" IMPORT_BENCH_SCRIPT "' '" + kClips + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "import_bench: cannot make the clips: %s\n", make.c_str());
        return 1;
    }
    const long frame1080 = 1920L * 1080 * 3 / 2;
    bool ok = ImportSpeed("H.264 1080p25", "h264.qivo", "h264_1080p.264", 300, rounds, frame1080);
    ok = ImportSpeed("MPEG-2 1080i25", "mpeg2.qivo", "mpeg2_1080i.m2v", 300, rounds, frame1080) && ok;
    CacheCosts("H.264 1080p25", "h264.qivo", "h264_cache8.qivo", std::max(1, rounds / 2));
    CacheCosts("MPEG-2 1080i25", "mpeg2.qivo", "mpeg2_cache8.qivo", std::max(1, rounds / 2));
    return ok ? 0 : 1;
}
