// What the second view of a two-view H.264 clip costs: rounds alternate between decoding the
// clip's both views and its base view alone, through the same runtime and dispatcher and the
// same decode loop (1 MiB bitstream buffer topped up from the file, system-memory NV12
// surfaces from the plug-in's allocator, AsyncDepth 4, one synchronised picture at a time, the runtime's default threads).
// The only difference between the sides is the view description attached to the parameters,
// as the plug-in attaches it for a stereo clip; without it the runtime decodes the base view.
// Both sides get the same surface pool, the one the two views need.
//
// The clip's second view predicts from the base view in most of its pictures, and the runtime
// decodes each of those with the base picture inserted into the second view's stream, so the
// figure is the cost of the second view at its most expensive, not of a view that merely rides
// along. The output says how many pictures do so.
//
// Usage: mvc_bench [ROUNDS] [CLIP_DIR]
// The clip is made on first use. CLIP_DIR names another folder of the clip builder's
// --inter-view outputs beside their encode.264, e.g. one made without --shift to see what the
// shifted pictures cost.
#include "bench/support/BenchSession.h"
#include "bench/support/FramesIn.h"
#include "bench/support/Timing.h"
#include "common/MediaRuntime.h"
#include "devices/SysMemFrameAllocator.h"
#include "pipeline/BitstreamBuffer.h"
#include "pipeline/MvcSequenceBuffers.h"
#include "pipeline/SurfacePool.h"

#include <mfxvideo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using qivo_bench::Median;

using Clock = std::chrono::steady_clock;

constexpr mfxU16 kAsyncDepth = 4;
constexpr size_t kBufferSize = 1 << 20;
// What QueryIOSurf suggests for two views at kAsyncDepth; checked on every run.
constexpr mfxU16 kSurfaces = 2 * kAsyncDepth;

enum class Views { kBaseOnly, kBoth };

const char* NameOf(Views views) { return views == Views::kBoth ? "both views" : "base only"; }

struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The clip fed as the plug-in's reader feeds it: appended after the unread bytes in the
// pipeline's input buffer, doubled only when a single unit does not fit.
class ClipReader {
public:
    explicit ClipReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
        ready_ = buffer_.Prepare(kBufferSize) == MFX_ERR_NONE;
    }
    bool IsOpen() const { return file_ != nullptr && ready_; }

    // False at the end of the file, or when the buffer cannot grow.
    bool Read() {
        mfxBitstream& bs = *buffer_;
        if (bs.DataLength == bs.MaxLength && buffer_.Grow(bs.MaxLength * 2) != MFX_ERR_NONE) return false;
        std::memmove(bs.Data, bs.Data + bs.DataOffset, bs.DataLength);
        bs.DataOffset = 0;
        size_t n = std::fread(bs.Data + bs.DataLength, 1, bs.MaxLength - bs.DataLength, file_.get());
        bs.DataLength += static_cast<mfxU32>(n);
        return n > 0;
    }

    mfxBitstream& Bitstream() { return *buffer_; }

private:
    std::unique_ptr<FILE, FileClose> file_;
    qivo::BitstreamBuffer buffer_;
    bool ready_ = false;
};

struct DecodeResult {
    long pictures[2] = {0, 0};  // per view id
    mfxU16 suggestedSurfaces = 0;
    mfxU16 width = 0, height = 0;  // visible, as DecodeHeader describes the stream
    std::string error;  // the step that failed and its status; empty on success
};

std::string Failure(const char* step, mfxStatus status) {
    return std::string(step) + " answered " + std::to_string(status);
}

// One session from MFXInit to MFXClose, decoding the whole clip.
DecodeResult Decode(const std::string& path, Views views) {
    DecodeResult result;
    ClipReader reader(path);
    if (!reader.IsOpen()) {
        result.error = "cannot open " + path;
        return result;
    }
    reader.Read();
    mfxBitstream& bs = reader.Bitstream();

    // Declared before the session, which may still touch the surfaces while it closes.
    qivo::SysMemFrameAllocator allocator;
    qivo::SurfacePool pool;
    qivo::MvcSequenceBuffers description;
    qivo_bench::BenchSession session;
    mfxStatus status = session.Open();
    if (status != MFX_ERR_NONE) {
        result.error = Failure("MFXInit", status);
        return result;
    }
    const mfxSession raw = session.get();

    mfxVideoParam par{};
    par.mfx.CodecId = MFX_CODEC_AVC;
    if (views == Views::kBoth) description.AttachTo(par);
    const auto ask = [&] { return MFXVideoDECODE_DecodeHeader(raw, &bs, &par); };
    for (;;) {
        status = views == Views::kBoth ? description.Describe(ask) : ask();
        if (status != MFX_ERR_MORE_DATA) break;
        if (!reader.Read()) break;
    }
    if (status < MFX_ERR_NONE) {
        result.error = Failure("DecodeHeader", status);
        return result;
    }
    result.width = par.mfx.FrameInfo.CropW;
    result.height = par.mfx.FrameInfo.CropH;
    if (views == Views::kBoth && description.Description().NumView != 2) {
        result.error = "the clip describes " + std::to_string(description.Description().NumView) + " views, not 2";
        return result;
    }
    par.IOPattern = MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    par.AsyncDepth = kAsyncDepth;
    if ((status = MFXVideoDECODE_Query(raw, &par, &par)) < MFX_ERR_NONE) {
        result.error = Failure("Query", status);
        return result;
    }
    mfxFrameAllocRequest request{};
    if ((status = MFXVideoDECODE_QueryIOSurf(raw, &par, &request)) < MFX_ERR_NONE) {
        result.error = Failure("QueryIOSurf", status);
        return result;
    }
    result.suggestedSurfaces = request.NumFrameSuggested;
    if (request.NumFrameSuggested > kSurfaces) {
        result.error = "QueryIOSurf suggests " + std::to_string(request.NumFrameSuggested) +
                       " surfaces, the pool holds " + std::to_string(kSurfaces);
        return result;
    }
    request.NumFrameMin = request.NumFrameSuggested = kSurfaces;
    if ((status = allocator.InitAllocator(nullptr)) < MFX_ERR_NONE ||
        (status = pool.Allocate(allocator, request)) < MFX_ERR_NONE ||
        (status = pool.MakeSurfaces(request.Info)) < MFX_ERR_NONE || (status = pool.LockFrames()) < MFX_ERR_NONE) {
        result.error = Failure("the surface pool", status);
        return result;
    }
    if ((status = MFXVideoDECODE_Init(raw, &par)) < MFX_ERR_NONE) {
        result.error = Failure("Init", status);
        return result;
    }

    auto deliver = [&](mfxFrameSurface1* out, mfxSyncPoint sync) {
        mfxStatus synced = MFXVideoCORE_SyncOperation(raw, sync, 300000);
        if (synced != MFX_ERR_NONE) return Failure("SyncOperation", synced);
        const mfxU16 view = out->Info.FrameId.ViewId;
        if (view > 1) return "a picture of view " + std::to_string(view);
        ++result.pictures[view];
        return std::string();
    };
    // The first call decodes what the header search left in the buffer; a null bitstream
    // drains the pictures libavcodec still holds.
    bool draining = false;
    status = MFX_ERR_NONE;
    for (;;) {
        if (status == MFX_ERR_MORE_DATA) {
            if (draining) break;
            draining = !reader.Read();
        }
        const mfxU16 free = pool.FindFree();
        if (free == qivo::SurfacePool::kNoSurface) {
            result.error = "no free surface";
            return result;
        }
        mfxFrameSurface1* work = &pool[free];
        mfxFrameSurface1* out = nullptr;
        mfxSyncPoint sync = nullptr;
        status = MFXVideoDECODE_DecodeFrameAsync(raw, draining ? nullptr : &bs, work, &out, &sync);
        if (status == MFX_ERR_NONE || (status > MFX_ERR_NONE && sync)) {
            if (!(result.error = deliver(out, sync)).empty()) return result;
        } else if (status < MFX_ERR_NONE && status != MFX_ERR_MORE_DATA &&
                   status != MFX_ERR_MORE_SURFACE) {
            result.error = Failure(draining ? "DecodeFrameAsync while draining" : "DecodeFrameAsync", status);
            return result;
        }
    }
    if ((status = MFXVideoDECODE_Close(raw)) != MFX_ERR_NONE) result.error = Failure("Close", status);
    return result;
}

// The second view's pictures in the clip, read from its slice extension units: all of them,
// and the IDR ones (the builder codes those as copies of the base picture).
struct SecondViewUnits {
    long pictures = 0;
    long idr = 0;
};

bool CountSecondView(const std::string& path, SecondViewUnits* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
    constexpr unsigned kSliceExtension = 20;
    for (size_t i = 0; i + 8 < data.size(); ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        const unsigned char* unit = &data[i + 3];
        if ((unit[0] & 0x1f) != kSliceExtension || (unit[1] & 0x80)) continue;  // not MVC
        const unsigned viewId = (unsigned(unit[2]) << 2) | (unit[3] >> 6);
        // first_mb_in_slice is 0 exactly when the slice header's first bit is set.
        if (viewId != 1 || !(unit[4] & 0x80)) continue;
        ++out->pictures;
        if (!(unit[1] & 0x40)) ++out->idr;
    }
    return true;
}

// "coded W H crop L R T B", then per picture in output order "base" or "shifted".
bool CountShifted(const std::string& path, long* pictures, long* shifted) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line.rfind("coded ", 0) != 0) return false;
    *pictures = *shifted = 0;
    while (std::getline(in, line)) {
        if (line == "shifted") ++*shifted;
        else if (line != "base") return false;
        ++*pictures;
    }
    return true;
}

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The process's processor time so far, of every thread (libavcodec's workers included, also
// the ones that have ended): less disturbed than the wall clock when other work shares the
// machine.
double CpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

struct Timing {
    double wall = 0, cpu = 0;
};

// Decodes and checks the picture count of each view; nothing after saying what went wrong.
std::optional<Timing> TimedRun(const std::string& clip, Views views, long basePictures, DecodeResult* last) {
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    DecodeResult result = Decode(clip, views);
    const Timing timing{std::chrono::duration<double>(Clock::now() - start).count(), CpuSeconds() - cpuStart};
    if (!result.error.empty()) {
        std::fprintf(stderr, "mvc_bench: %s: %s\n", NameOf(views), result.error.c_str());
        return std::nullopt;
    }
    const long expectedSecond = views == Views::kBoth ? basePictures : 0;
    if (result.pictures[0] != basePictures || result.pictures[1] != expectedSecond) {
        std::fprintf(stderr,
                     "mvc_bench: %s: decoded %ld base and %ld second-view pictures, expected %ld "
                     "and %ld\n",
                     NameOf(views), result.pictures[0], result.pictures[1], basePictures,
                     expectedSecond);
        return std::nullopt;
    }
    *last = result;
    return timing;
}

// One side's rounds.
struct Side {
    std::vector<double> wall, cpu;
    void Add(const Timing& t) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 1 || argc > 3) {
        std::fprintf(stderr, "usage: mvc_bench [ROUNDS] [CLIP_DIR]\n");
        return 2;
    }
    const std::string dir = argc > 2 ? argv[2] : MVC_BENCH_CLIP_DIR;
    const std::string make = std::string("bash '") + MVC_BENCH_SCRIPT + "' '" + dir + "' '" +
                             MVC_CLIP_BUILDER + "'";
    if (argc <= 2 && std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "mvc_bench: cannot make the benchmark clip\n");
        return 1;
    }
    const std::string clip = dir + "/combined.264";
    qivo::MediaRuntime runtime;
    if (!runtime.IsLoaded()) {
        std::fprintf(stderr, "mvc_bench: runtime not loaded: %s\n", runtime.Error().c_str());
        return 1;
    }

    // The base picture count comes from ffmpeg's decode of the encode, not from the runtime.
    const long basePictures = qivo_bench::FramesIn(dir + "/encode.264");
    long listed = 0, shifted = 0;
    SecondViewUnits second;
    if (basePictures <= 0 || !CountShifted(dir + "/dependent_pictures.txt", &listed, &shifted) ||
        !CountSecondView(clip, &second)) {
        std::fprintf(stderr, "mvc_bench: cannot read the clip's description in %s\n", dir.c_str());
        return 1;
    }
    if (listed != basePictures || second.pictures != basePictures) {
        std::fprintf(stderr,
                     "mvc_bench: ffprobe counts %ld pictures in the encode, the builder lists %ld, "
                     "the clip holds %ld of the second view\n",
                     basePictures, listed, second.pictures);
        return 1;
    }

    // An untimed run of each side first, so that no side pays for the cold file or library.
    DecodeResult both, base;
    if (!TimedRun(clip, Views::kBoth, basePictures, &both) ||
        !TimedRun(clip, Views::kBaseOnly, basePictures, &base))
        return 1;

    std::printf("clip: %s\n", clip.c_str());
    std::printf("  %ux%u, %ld pictures per view; second view: %ld of %ld pictures predict from the\n"
                "  base view (%ld IDR copies, %ld shifted non-reference pictures), each decoded\n"
                "  with its base picture inserted; the other %ld repeat the base slices\n",
                base.width, base.height, basePictures, second.idr + shifted, second.pictures, second.idr,
                shifted, second.pictures - second.idr - shifted);
    std::printf("set-up: system memory, AsyncDepth %u, %u surfaces on both sides (QueryIOSurf "
                "suggests %u / %u), runtime's default threads\n",
                kAsyncDepth, kSurfaces, both.suggestedSurfaces, base.suggestedSurfaces);
    std::printf("%d rounds after one untimed run of each side; the side that starts alternates\n\n",
                rounds);

    Side bothSide, baseSide;
    for (int round = 0; round < rounds; ++round) {
        const Views order[2] = {round % 2 ? Views::kBaseOnly : Views::kBoth,
                                round % 2 ? Views::kBoth : Views::kBaseOnly};
        for (Views views : order) {
            const std::optional<Timing> timing =
                TimedRun(clip, views, basePictures, views == Views::kBoth ? &both : &base);
            if (!timing) return 1;
            (views == Views::kBoth ? bothSide : baseSide).Add(*timing);
        }
        std::printf("round %d   both views %7.3f s (cpu %6.3f s)   base only %7.3f s (cpu %6.3f s)   "
                    "ratio %.2f\n",
                    round + 1, bothSide.wall.back(), bothSide.cpu.back(), baseSide.wall.back(),
                    baseSide.cpu.back(), bothSide.wall.back() / baseSide.wall.back());
        std::fflush(stdout);
    }

    const double medianBoth = Median(bothSide.wall), medianBase = Median(baseSide.wall);
    const double bestBoth = Best(bothSide.wall), bestBase = Best(baseSide.wall);
    const double cpuBoth = Median(bothSide.cpu), cpuBase = Median(baseSide.cpu);
    std::printf("\n             best       median     median cpu   (%ld pictures per view)\n",
                basePictures);
    std::printf("both views  %7.3f s  %7.3f s   %7.3f s    %6.1f pictures/s of each view at the median\n",
                bestBoth, medianBoth, cpuBoth, basePictures / medianBoth);
    std::printf("base only   %7.3f s  %7.3f s   %7.3f s    %6.1f pictures/s at the median\n", bestBase,
                medianBase, cpuBase, basePictures / medianBase);
    std::printf("ratio two-view / base-only: median %.2f, best %.2f, median cpu %.2f "
                "(target: at most 2.50 at the median, %s)\n",
                medianBoth / medianBase, bestBoth / bestBase, cpuBoth / cpuBase,
                medianBoth / medianBase <= 2.5 ? "met" : "not met");
    return 0;
}
