/*
 * Checks the host's tick arithmetic, its frame buffer layout and the function tables that a
 * plug-in reaches through a Host. The HostTest fixture owns one Host per test. It gets each suite
 * from the basic suite broker by name and version, calls it the way a plug-in would, and then
 * checks the result through Host's own accessors: Frame, Text, Memory, Broker and LiveFrames.
 * Misuse of memory handles is not refused with a crash; it is counted as a fault, and the tests
 * read that count back after each call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

#include "host/FrameBuffer.h"
#include "host/Host.h"
#include "host/HostTime.h"

namespace {

TEST(HostTimeTest, StandardRatesAreWholeTickCounts) {
    const struct {
        std::int32_t code;
        std::int64_t num, den;
    } rates[] = {{1, 24000, 1001}, {2, 24, 1}, {3, 25, 1}, {4, 30000, 1001},
                 {5, 30, 1},       {6, 50, 1}, {7, 60000, 1001}, {8, 60, 1}};
    for (const auto& r : rates) {
        const auto ticks = host::TicksPerFrame(r.code);
        ASSERT_TRUE(ticks) << r.code;
        // A rate's ticks per frame must be exact: ticks × numerator equals ticks per second ×
        // denominator, so even the 1001-denominator rates get a whole tick count.
        EXPECT_EQ(*ticks * r.num, host::kTicksPerSecond * r.den) << r.code;
    }
    // Codes outside 1 to 8 yield an empty result.
    EXPECT_FALSE(host::TicksPerFrame(0));
    EXPECT_FALSE(host::TicksPerFrame(9));
}

TEST(FrameBufferTest, EveryPitchIsWiderThanItsRowAndAMultipleOf64) {
    for (std::int32_t width : {2, 62, 63, 64, 128, 320, 720, 1920}) {
        host::FrameBuffer frame(host::kPixelFormatYV12, width, 6);
        for (int plane = 0; plane < 3; ++plane) {
            // The pitch is strictly greater than the row even when the row is already a multiple
            // of 64, as widths 64 and 128 show.
            EXPECT_GT(frame.Pitch(plane), static_cast<std::uint32_t>(frame.RowBytes(plane))) << width;
            EXPECT_EQ(frame.Pitch(plane) % 64, 0u) << width;
        }
        // Chroma rows round up for odd widths, so width 63 gives 32 bytes.
        EXPECT_EQ(frame.RowBytes(1), (width + 1) / 2);
        EXPECT_EQ(frame.Rows(2), 3);
        // A new buffer is not zeroed; its first byte holds the kUnwritten marker.
        EXPECT_EQ(frame.Plane(0)[0], host::FrameBuffer::kUnwritten);
    }
}

class HostTest : public ::testing::Test {
protected:
    host::Host host_;
    host::HostFunctionTables& Functions() { return *host_.Params()->functions; }
    template <typename Suite>
    const Suite* Acquire(const char* name, std::int32_t version) {
        const void* suite = nullptr;
        // On a refusal the test records a failure but still gets back whatever the broker wrote
        // into suite, which starts out null.
        EXPECT_EQ(Functions().utility->getBasicSuite()->AcquireSuite(name, version, &suite), host::kSuiteSuccess);
        return static_cast<const Suite*>(suite);
    }
};

TEST_F(HostTest, MemoryHandlesAreNotClearedAndMisuseIsCounted) {
    host::MemoryFuncs& memory = *Functions().memory;
    host::MemoryHandle handle = memory.newHandle(2744);
    ASSERT_NE(handle, nullptr);
    auto* bytes = static_cast<unsigned char*>(memory.lockHandle(handle));
    ASSERT_NE(bytes, nullptr);
    // A new handle is filled with kFreshByte, not zeros, and this is checked at both its first and
    // last byte.
    EXPECT_EQ(bytes[0], host::HostMemory::kFreshByte);
    EXPECT_EQ(bytes[2743], host::HostMemory::kFreshByte);
    EXPECT_EQ(host_.Memory().OutstandingLocks(), 1);
    memory.unlockHandle(handle);
    EXPECT_EQ(host_.Memory().Faults(), 0);

    // Each misuse adds one fault and does not abort: unlocking an unlocked handle, disposing a
    // locked one, and locking a disposed one.
    memory.unlockHandle(handle);  // not locked
    EXPECT_EQ(host_.Memory().Faults(), 1);
    memory.lockHandle(handle);
    memory.disposeHandle(handle);  // still locked
    EXPECT_EQ(host_.Memory().Faults(), 2);
    EXPECT_EQ(memory.lockHandle(handle), nullptr);  // gone
    EXPECT_EQ(host_.Memory().Faults(), 3);
    // Disposing a locked handle still frees it, so the later lock returns null and no handle stays
    // live.
    EXPECT_EQ(host_.Memory().LiveHandles(), 0u);
    // A negative size yields no handle.
    EXPECT_EQ(memory.newHandle(-1), nullptr);
}

TEST_F(HostTest, BrokerHandsOutTheFourSuitesByNameAndVersion) {
    host::BasicSuite& broker = *Functions().utility->getBasicSuite();
    const void* suite = nullptr;
    // The broker matches the version as well as the name. PPix2 is unknown at version 1 but served
    // at version 3, and a refusal leaves the output pointer null.
    EXPECT_EQ(broker.AcquireSuite(host::kPPix2SuiteName, 1, &suite), host::kSuiteUnknownSuite);
    EXPECT_EQ(suite, nullptr);
    EXPECT_EQ(broker.AcquireSuite("Premiere Unknown Suite", 1, &suite), host::kSuiteUnknownSuite);

    EXPECT_NE(Acquire<host::PPixCreatorSuite>(host::kPPixCreatorSuiteName, 1), nullptr);
    EXPECT_NE(Acquire<host::PPix2Suite>(host::kPPix2SuiteName, 3), nullptr);
    EXPECT_NE(Acquire<host::TimeSuite>(host::kTimeSuiteName, 1), nullptr);
    EXPECT_NE(Acquire<host::StringSuite>(host::kStringSuiteName, 1), nullptr);
    EXPECT_EQ(host_.Broker().Held(), 4);
    EXPECT_EQ(broker.ReleaseSuite(host::kTimeSuiteName, 1), host::kSuiteSuccess);
    // Held counts acquisitions not yet released. Releasing a suite that is not held is refused and
    // does not lower the count.
    EXPECT_EQ(broker.ReleaseSuite(host::kTimeSuiteName, 1), host::kSuiteUnknownSuite);  // not held
    EXPECT_EQ(host_.Broker().Held(), 3);
}

TEST_F(HostTest, FrameBuffersAreMadeInPlanarFormatsOnly) {
    const auto* creator = Acquire<host::PPixCreatorSuite>(host::kPPixCreatorSuiteName, 1);
    const auto* planar = Acquire<host::PPix2Suite>(host::kPPix2SuiteName, 3);
    host::PPixHandle frame = nullptr;
    const host::BoundsRect bounds{0, 0, 320, 240};
    ASSERT_EQ(creator->CreatePPix(&frame, host::kAccessReadWrite, host::kPixelFormatYVI7, &bounds), host::kSuiteSuccess);

    char *y, *u, *v;
    std::uint32_t yPitch, uPitch, vPitch;
    ASSERT_EQ(planar->GetYUV420PlanarBuffers(frame, host::kAccessReadWrite, &y, &yPitch, &u, &uPitch, &v, &vPitch),
              host::kSuiteSuccess);
    // The pitch is the next multiple of 64 strictly above the row: the 320-byte luma row gives
    // 384, and the 160-byte chroma rows give 192.
    EXPECT_EQ(yPitch, 384u);
    EXPECT_EQ(uPitch, 192u);
    EXPECT_EQ(vPitch, 192u);
    host::FrameBuffer* buffer = host_.Frame(frame);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Width(), 320);
    EXPECT_EQ(buffer->Height(), 240);
    EXPECT_EQ(y, buffer->Plane(0));
    EXPECT_EQ(u, buffer->Plane(1));
    EXPECT_EQ(v, buffer->Plane(2));
    // Each plane holds its rows at its pitch, apart from the others: a write filling one is
    // found whole in that plane and nowhere else.
    std::memset(y, 0x10, std::size_t{384} * 240);
    std::memset(u, 0x80, std::size_t{192} * 120);
    std::memset(v, 0xF0, std::size_t{192} * 120);
    // Counting over pitch × rows bytes finds only each plane's own fill value, so the planes do
    // not overlap within those ranges.
    for (auto [plane, value, rows] : {std::tuple{0, '\x10', 240}, std::tuple{1, '\x80', 120}, std::tuple{2, '\xF0', 120}}) {
        const char* bytes = buffer->Plane(plane);
        const std::size_t size = std::size_t{buffer->Pitch(plane)} * rows;
        EXPECT_EQ(std::count(bytes, bytes + size, value), static_cast<std::ptrdiff_t>(size)) << "plane " << plane;
    }

    host::PPixHandle refused = nullptr;
    const host::BoundsRect empty{0, 0, 0, 240};
    const host::BoundsRect huge{0, 0, 100000, 100000};
    // CreatePPix refuses a non-planar format, a zero width and an oversized frame alike with
    // kSuiteBadParameter. refused stays null and no frame is made, so LiveFrames stays at the one
    // made earlier.
    EXPECT_EQ(creator->CreatePPix(&refused, host::kAccessReadWrite, host::HostFourCC('b', 'g', 'r', 'a'), &bounds),
              host::kSuiteBadParameter);
    EXPECT_EQ(creator->CreatePPix(&refused, host::kAccessReadWrite, host::kPixelFormatYV12, &empty),
              host::kSuiteBadParameter);
    EXPECT_EQ(creator->CreatePPix(&refused, host::kAccessReadWrite, host::kPixelFormatYV12, &huge),
              host::kSuiteBadParameter);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(host_.LiveFrames(), 1u);
}

TEST_F(HostTest, StringsAndTime) {
    const auto* strings = Acquire<host::StringSuite>(host::kStringSuiteName, 1);
    host::HostString label{};
    ASSERT_EQ(strings->AllocateFromUTF8(reinterpret_cast<const std::uint8_t*>("ADBE.Stereoscopic.Left"), &label),
              host::kSuiteSuccess);
    // Text reads the HostString back as UTF-8, so it must match the input exactly.
    EXPECT_EQ(host_.Text(label), "ADBE.Stereoscopic.Left");

    const auto* time = Acquire<host::TimeSuite>(host::kTimeSuiteName, 1);
    std::int64_t ticks = 0;
    ASSERT_EQ(time->GetTicksPerSecond(&ticks), host::kSuiteSuccess);
    EXPECT_EQ(ticks, 254016000000);
    ASSERT_EQ(time->GetTicksPerVideoFrame(host::kRate2997, &ticks), host::kSuiteSuccess);
    // 254016000000 × 1001 / 30000 = 8475667200, a whole number of ticks.
    EXPECT_EQ(ticks, 8475667200);
    ticks = -7;
    // An unknown rate code fails and leaves the output untouched at -7.
    EXPECT_NE(time->GetTicksPerVideoFrame(9, &ticks), host::kSuiteSuccess);
    EXPECT_EQ(ticks, -7);
}

}  // namespace
