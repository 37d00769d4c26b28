// Decoding speed of the software runtime against ffmpeg on the same libavcodec, side by side:
// rounds alternate between `ffmpeg -threads 2 -i CLIP -f rawvideo -pix_fmt yuv420p /dev/null`
// and the SDK decode loop the plug-in runs (through Debian's dispatcher, 1 MiB bitstream
// buffer, system-memory NV12 surfaces, one synchronised picture at a time). Each side's best
// round counts; the result is the ratio of frame rates (runtime / ffmpeg).
//
// Usage: mfxsw_bench [CLIP] [ROUNDS]   (the default clip is generated on first use)
#include "bench/support/BenchSession.h"
#include "bench/support/FramesIn.h"
#include "bench/support/Timing.h"
#include "common/MediaRuntime.h"

#include <mfxvideo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Deleter for the clip's unique_ptr, so that the file is closed on every return from
// DecodeWithRuntime, the early -1 returns included.
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Frames decoded, or -1 on failure. `threads` 0 leaves the runtime's default.
long DecodeWithRuntime(const std::string& path, mfxU16 threads) {
    std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) return -1;
    qivo_bench::BenchSession opened;
    if (opened.Open(threads) != MFX_ERR_NONE) return -1;
    const mfxSession session = opened.get();
    // The 1 MiB buffer never grows: the read lambda moves the unread bytes to its front and fills
    // the rest from the file.
    std::vector<mfxU8> buffer(1 << 20);
    mfxBitstream bs{};
    bs.Data = buffer.data();
    bs.MaxLength = static_cast<mfxU32>(buffer.size());
    auto read = [&] {
        std::memmove(bs.Data, bs.Data + bs.DataOffset, bs.DataLength);
        bs.DataOffset = 0;
        size_t n = std::fread(bs.Data + bs.DataLength, 1, bs.MaxLength - bs.DataLength, file.get());
        bs.DataLength += static_cast<mfxU32>(n);
        // True while fread still yields bytes; the first false switches the decode loop to
        // draining.
        return n > 0;
    };
    // DecodeHeader sees only this first fill; any status but MFX_ERR_NONE leaves frames at -1, so
    // the decode loop never runs.
    read();
    mfxVideoParam par{};
    par.mfx.CodecId = MFX_CODEC_AVC;
    long frames = -1;
    std::vector<mfxFrameSurface1> surfaces;
    std::vector<std::vector<mfxU8>> memory;
    mfxFrameAllocRequest request{};
    if (MFXVideoDECODE_DecodeHeader(session, &bs, &par) == MFX_ERR_NONE) {
        par.IOPattern = MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
        par.AsyncDepth = 4;
        MFXVideoDECODE_QueryIOSurf(session, &par, &request);
        // Width and height are rounded up to multiples of 32; a 1920x1080 clip gets pitch 1920 and
        // 1088 rows, so each NV12 surface takes 1920 * 1088 * 3 / 2 = 3133440 bytes.
        size_t pitch = (par.mfx.FrameInfo.Width + 31u) & ~31u;
        size_t rows = (par.mfx.FrameInfo.Height + 31u) & ~31u;
        surfaces.resize(request.NumFrameSuggested);
        for (auto& s : surfaces) {
            // Each surface's bytes live in their own inner vector; moving those vectors when the
            // outer one reallocates keeps their data pointers, so the Y pointers set earlier stay
            // valid.
            memory.emplace_back(pitch * rows * 3 / 2);
            s.Info = par.mfx.FrameInfo;
            s.Data.Y = memory.back().data();
            // NV12 puts the interleaved U and V plane right after the Y plane, so V is one byte
            // after U.
            s.Data.UV = s.Data.Y + pitch * rows;
            s.Data.V = s.Data.UV + 1;
            s.Data.PitchLow = static_cast<mfxU16>(pitch);
        }
        // frames becomes 0, and the loop below runs, only when Init succeeds.
        if (MFXVideoDECODE_Init(session, &par) == MFX_ERR_NONE) frames = 0;
    }
    bool draining = false;
    while (frames >= 0) {
        mfxFrameSurface1* work = nullptr;
        // The first surface the runtime has not locked becomes the work surface; with none free, a
        // null pointer is passed.
        for (auto& s : surfaces)
            if (!s.Data.Locked) {
                work = &s;
                break;
            }
        mfxFrameSurface1* out = nullptr;
        mfxSyncPoint sync = nullptr;
        // Once the file is used up, a null bitstream asks the decoder for the pictures it still
        // holds.
        mfxStatus status = MFXVideoDECODE_DecodeFrameAsync(session, draining ? nullptr : &bs,
                                                           work, &out, &sync);
        if (status == MFX_ERR_NONE) {
            // Each output picture is waited for (up to 300000 ms) before the next call, so one
            // picture at a time is in flight.
            if (MFXVideoCORE_SyncOperation(session, sync, 300000) != MFX_ERR_NONE) frames = -1;
            else ++frames;
        } else if (status == MFX_ERR_MORE_DATA) {
            if (draining) break;
            if (!read()) draining = true;
        } else if (status != MFX_ERR_MORE_SURFACE) {
            frames = -1;
        }
    }
    return frames;
}

double Seconds(Clock::time_point start) { return qivo_bench::Seconds(Clock::now() - start); }

}  // namespace

int main(int argc, char** argv) {
    std::string clip = argc > 1 ? argv[1] : MFXSW_BENCH_CLIP;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (argc <= 1) {
        std::string make = std::string("bash '") + MFXSW_BENCH_SCRIPT + "' '" + clip + "'";
        if (std::system(make.c_str()) != 0) {
            std::fprintf(stderr, "cannot make the benchmark clip\n");
            return 1;
        }
    }
    qivo::MediaRuntime runtime;
    if (!runtime.IsLoaded()) {
        std::fprintf(stderr, "runtime not loaded: %s\n", runtime.Error().c_str());
        return 1;
    }
    // The frame count both runtime decodes must reproduce in every round.
    long expected = qivo_bench::FramesIn(clip);
    std::string ffmpeg = "ffmpeg -nostdin -v error -threads 2 -i '" + clip +
                         "' -f rawvideo -pix_fmt yuv420p -y /dev/null";
    // 1e30 makes the first round's times replace the starting values.
    double bestFfmpeg = 1e30, bestDefault = 1e30, bestTwo = 1e30;
    // Each round runs ffmpeg, then the runtime with its default threads (0), then with 2 threads;
    // each side keeps only its fastest round.
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        if (std::system(ffmpeg.c_str()) != 0) return 1;
        bestFfmpeg = std::min(bestFfmpeg, Seconds(start));
        start = Clock::now();
        long frames = DecodeWithRuntime(clip, 0);
        bestDefault = std::min(bestDefault, Seconds(start));
        start = Clock::now();
        long framesTwo = DecodeWithRuntime(clip, 2);
        bestTwo = std::min(bestTwo, Seconds(start));
        if (frames != expected || framesTwo != expected) {
            std::fprintf(stderr, "runtime decoded %ld / %ld frames, ffprobe counts %ld\n", frames,
                         framesTwo, expected);
            return 1;
        }
    }
    // Frame rates come from the best rounds: 300 frames in 1.5 s give 200 fps; a ratio above 1
    // means the runtime was faster than ffmpeg.
    double fpsFfmpeg = expected / bestFfmpeg;
    double fpsDefault = expected / bestDefault, fpsTwo = expected / bestTwo;
    std::printf("clip: %s (%ld frames), best of %d rounds\n", clip.c_str(), expected, rounds);
    std::printf("ffmpeg -threads 2           %8.1f fps\n", fpsFfmpeg);
    std::printf("runtime, default threads    %8.1f fps   ratio %.3f\n", fpsDefault,
                fpsDefault / fpsFfmpeg);
    std::printf("runtime, 2 threads          %8.1f fps   ratio %.3f\n", fpsTwo, fpsTwo / fpsFfmpeg);
    return 0;
}
