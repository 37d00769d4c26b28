// Damaged clips of every kind the importer reads, exported through qivohost as a user would:
// each fixture clip cut at many offsets and, separately, with bytes flipped. Every run must end
// with a clean result: exit status 0, or 1 with its reason said; never a signal, a hang, a
// sanitizer report or host memory left behind. The counts are printed.
//
// QIVO_SWEEP_CASES=N spreads N cuts over each clip and makes 2N flipped copies of it, instead of
// the 2 and 4 of a normal test run.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "HostMedia.h"
#include "HostRun.h"
#include "tests/support/GeneratedMedia.h"

namespace {

using qivo_test::ReadFile;
using qivo_test::TempDir;
using qivo_test::WriteFile;

std::string HostMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_HOST_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/host", name);
}
std::string DecodingMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_DECODING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/decoding",
                                     name);
}
std::string TimingMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_TIMING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/timing", name);
}
std::string AviMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_AVI_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/avi", name);
}
std::string Sample(const std::string& name) { return std::string(QIVO_SAMPLES_DIR) + "/" + name; }
using qivo_test::StereoMedia;

// A clip kind: the file that is damaged, where the descriptor names it, and the rest of the
// descriptor. Audio kinds come with a small undamaged raw video. Elementary streams state the
// frame count of the undamaged clip (they get no counting pass); transport streams are counted,
// except one that states its count, so that pictures missing at the end are asked for.
struct ClipKind {
    const char* name;
    std::string (*media)();
    bool audio;
    const char* keys;
};

const ClipKind kKinds[] = {
    {"h264_es", [] { return DecodingMedia("h264.264"); }, false, "codec=h264\nframe_rate=25\nnum_frames=36\n"},
    {"mpeg2_es", [] { return DecodingMedia("mpeg2.m2v"); }, false, "codec=mpeg2\nnum_frames=36\n"},
    {"jpeg", [] { return DecodingMedia("jpeg.mjpeg"); }, false, "codec=jpeg\nframe_rate=25\nnum_frames=12\n"},
    {"vc1_es", [] { return Sample("vc1_ap_720p_from_wmv.vc1"); }, false, "codec=vc1\nnum_frames=29\n"},
    {"h264_paff", [] { return Sample("HCAFF1_HHI.264"); }, false, "codec=h264\nframe_rate=25\nnum_frames=10\n"},
    {"mvc_sbs", [] { return StereoMedia("combined.264"); }, false, "codec=mvc\nlayout=sbs\nframe_rate=25\nnum_frames=24\n"},
    {"mvc_two_streams", [] { return StereoMedia("combined.264"); }, false, "codec=mvc\nframe_rate=25\nnum_frames=24\n"},
    {"h264_ts_188", [] { return HostMedia("h264_188.ts"); }, false, "codec=h264\ncontainer=TS\n"},
    {"h264_m2ts_stated_count", [] { return DecodingMedia("h264_192.m2ts"); }, false,
     "codec=h264\ncontainer=M2TS\nnum_frames=36\n"},
    {"mpeg2_m2ts_192", [] { return HostMedia("mpeg2_192.m2ts"); }, false, "codec=mpeg2\ncontainer=M2TS\n"},
    {"raw_yv12", [] { return HostMedia("yv12_720x576.yuv"); }, false,
     "width=720\nheight=576\nframe_rate=25\nnum_frames=5\n"},
    {"lpcm_ts", [] { return HostMedia("lpcm.m2ts"); }, true, "container=TS\nsample_rate=48000\nnum_channels=6\nbit_depth=24\n"},
    {"pcm_raw", [] { return HostMedia("pcm24be.raw"); }, true, "sample_rate=48000\nnum_channels=2\nbit_depth=24\nendian=big\n"},
    {"ac3_mp2_ts", [] { return TimingMedia("two_tracks.ts"); }, true, "container=TS\n"},
    {"mp2_track_ts", [] { return TimingMedia("two_tracks.ts"); }, true, "container=TS\ntrack=1\n"},
    // Counted at open, as a transport stream is.
    {"jpeg_avi", [] { return AviMedia("plain.avi"); }, false, "codec=jpeg\nframe_rate=25\n"},
    {"pcm_avi", [] { return AviMedia("plain.avi"); }, true, "container=AVI\n"},
};

enum class Outcome { kClean, kCrash, kHang, kSanitizer, kUnclean };

struct Counts {
    int cases = 0, imported = 0, refused = 0, crashes = 0, hangs = 0, sanitizerReports = 0, unclean = 0;
};

// Exports the clip, its pictures thrown away. Far more than a clean run takes under the
// sanitizers is a hang.
Outcome Export(const TempDir& dir, const std::string& descriptor, bool audio, std::string* err, int* exitCode) {
    std::vector<std::string> args = {qivo_test::kQivohost, "export", descriptor, "-o", "/dev/null"};
    if (audio) args.insert(args.end(), {"--audio", dir.File("audio.wav")});
    const qivo_test::ProcessResult run =
        qivo_test::RunProcess(args, dir.File("stderr.txt"), std::chrono::seconds(120));
    *exitCode = run.exitCode;
    *err = run.err;
    if (run.hung) return Outcome::kHang;
    if (err->find("Sanitizer") != std::string::npos || err->find("runtime error:") != std::string::npos)
        return Outcome::kSanitizer;
    if (run.signal) return Outcome::kCrash;
    if (run.exitCode == 0) return Outcome::kClean;
    // A refused clip says why in its own line, and leaves nothing of the host's behind.
    if (run.exitCode == 1 && err->find("qivohost: ") != std::string::npos &&
        err->find("plug-in left") == std::string::npos)
        return Outcome::kClean;
    return Outcome::kUnclean;
}

// Offsets to cut at: the first bytes where headers lie, then spread over the whole file.
std::set<std::size_t> CutOffsets(std::size_t size, int spread) {
    std::set<std::size_t> offsets;
    for (std::size_t small : {0, 1, 189, 1000}) {
        if (small < size) offsets.insert(small);
    }
    for (int i = 1; i <= spread; ++i) offsets.insert(size * static_cast<std::size_t>(i) / static_cast<std::size_t>(spread + 1));
    return offsets;
}

TEST(TruncationSweep, EveryClipKindCutAndFlippedEndsCleanly) {
    int perKind = 2;
    if (const char* cases = std::getenv("QIVO_SWEEP_CASES")) perKind = std::max(1, std::atoi(cases));
    TempDir dir;
    Counts counts;
    for (const ClipKind& kind : kKinds) {
        const std::string original = ReadFile(kind.media());
        ASSERT_FALSE(original.empty()) << kind.name;
        const std::string clip = dir.File(std::string(kind.name) + ".media");
        const std::string descriptor = dir.File(std::string(kind.name) + ".qivo");
        const std::string video = dir.File("video.yuv");
        if (kind.audio) qivo_test::WriteRawClip(video, 64, 48, 10);
        const std::string text = kind.audio
                                     ? "[Video]\nfilename=" + video + "\nwidth=64\nheight=48\nframe_rate=25\nnum_frames=10\n"
                                       "[Audio]\nfilename=" + clip + "\n" + kind.keys
                                     : "[Video]\nfilename=" + clip + "\n" + kind.keys;

        // The clip as it was imports: a refusal of the damaged ones is theirs, not the set-up's.
        WriteFile(descriptor, text);
        WriteFile(clip, original);
        std::string err;
        int exitCode = -1;
        ASSERT_EQ(Export(dir, descriptor, kind.audio, &err, &exitCode), Outcome::kClean) << kind.name << "\n" << err;
        ASSERT_EQ(exitCode, 0) << kind.name << "\n" << err;

        std::vector<std::pair<std::string, std::string>> damaged;  // what was done, the bytes
        for (std::size_t cut : CutOffsets(original.size(), perKind))
            damaged.emplace_back("cut at " + std::to_string(cut), original.substr(0, cut));
        // Flips over the whole file, and as many in its first kilobytes where the headers are.
        std::mt19937 random(static_cast<unsigned>(original.size()));
        for (int i = 0; i < 2 * perKind; ++i) {
            std::string bytes = original;
            const std::size_t span = i % 2 ? std::min<std::size_t>(bytes.size(), 4096) : bytes.size();
            std::string what = "flipped at";
            for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
                const std::size_t at = random() % span;
                bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
                what += " " + std::to_string(at);
            }
            damaged.emplace_back(what, bytes);
        }

        for (const auto& [what, bytes] : damaged) {
            // The descriptor again each time: a run may have written its frame count into it.
            WriteFile(descriptor, text);
            WriteFile(clip, bytes);
            const Outcome outcome = Export(dir, descriptor, kind.audio, &err, &exitCode);
            ++counts.cases;
            switch (outcome) {
                case Outcome::kClean:
                    ++(exitCode == 0 ? counts.imported : counts.refused);
                    continue;
                case Outcome::kCrash: ++counts.crashes; break;
                case Outcome::kHang: ++counts.hangs; break;
                case Outcome::kSanitizer: ++counts.sanitizerReports; break;
                case Outcome::kUnclean: ++counts.unclean; break;
            }
            ADD_FAILURE() << kind.name << ", " << what << ": not a clean result\n" << err;
            // Kept in the build tree for the one who looks into it.
            const std::string keep = std::string(QIVO_BIN_DIR) + "/../sweep-failures";
            ::mkdir(keep.c_str(), 0755);
            WriteFile(keep + "/" + kind.name + "-" + std::to_string(counts.cases), bytes);
        }
    }
    std::printf("truncation sweep: %d cases run (%d imported, %d refused), %d crashes, %d hangs, "
                "%d sanitizer reports, %d unclean results\n",
                counts.cases, counts.imported, counts.refused, counts.crashes, counts.hangs, counts.sanitizerReports,
                counts.unclean);
    RecordProperty("cases", counts.cases);
    EXPECT_EQ(counts.crashes + counts.hangs + counts.sanitizerReports + counts.unclean, 0);
}

}  // namespace
