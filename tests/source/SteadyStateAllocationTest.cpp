// Once a clip is open and its first pictures are decoded, serving further pictures allocates
// nothing in our code: the cache, the record and the writer's scratch are made once. Every
// C++ allocation of this process (the plug-in's layers and the runtime's) is counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "common/MediaRuntime.h"
#include "source/FrameSource.h"
#include "tests/support/GeneratedMedia.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replacements pair malloc with free; the compiler cannot see that and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// In video memory too: a picture is read back through a lock of the device's surface.
TEST(SteadyState, ServingPicturesAllocatesNothing) {
    for (const std::uint32_t memory : {qivo::kMemorySystem, qivo::kMemoryD3D9, qivo::kMemoryD3D11})
    for (const auto& clip : {std::pair{"h264_192.m2ts", MFX_CODEC_AVC}, std::pair{"mpeg2.m2v", MFX_CODEC_MPEG2}}) {
        const std::string path = qivo_test::GeneratedMedia(
            QIVO_DECODING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/decoding", clip.first);
        qivo::MediaRuntime runtime;
        qivo::FrameSource source;
        source.settings.codec = clip.second;
        source.settings.isTransportStream = std::string(clip.first).find(".m2ts") != std::string::npos;
        source.settings.inputFiles = {path};
        source.settings.outputFourCC = MFX_FOURCC_YV12;
        source.settings.frameCount = 36;
        source.settings.cacheSize = 4;
        source.settings.memoryType = memory;
        ASSERT_EQ(source.Open(), 0) << memory;
        for (int frame = 0; frame < 8; ++frame) ASSERT_NE(source.GetFrame(frame), nullptr);
        const long before = g_allocations.load();
        for (int frame = 8; frame < 30; ++frame) ASSERT_NE(source.GetFrame(frame), nullptr);
        EXPECT_EQ(g_allocations.load() - before, 0) << clip.first << " in memory type " << memory;
    }
}

}  // namespace
