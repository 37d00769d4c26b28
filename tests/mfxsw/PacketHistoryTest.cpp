// What a decoder taking over from a frame-threaded one can start again from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mfxsw/PacketHistory.h"

namespace {

using mfxsw::PacketHistory;

// Adds packets 0..count-1, keyframes where `key` says, each holding its own index.
void AddPackets(PacketHistory& history, int count, bool (*key)(int)) {
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i);
        ASSERT_EQ(history.Add(&byte, 1, 1000 + i, key(i)), i);
    }
}

TEST(PacketHistory, StartsAtTheKeyframeBeforeTheLastOneFarEnoughBack) {
    PacketHistory history(4);
    AddPackets(history, 21, [](int i) { return i % 5 == 0; });
    // Keyframes 15, 10, 5 and 0 lie at least 4 packets before packet 20; the start is the second.
    ASSERT_TRUE(history.CanReplay());
    ASSERT_EQ(history[0].index, 10);
    EXPECT_EQ(history.Size(), 11u);
    EXPECT_EQ(history[0].pts, 1010);
    EXPECT_EQ(history[0].data[0], 10);
}

TEST(PacketHistory, TheWholeStreamReplaysUntilAPacketIsDropped) {
    PacketHistory history(8);
    AddPackets(history, 6, [](int i) { return i == 3; });
    EXPECT_TRUE(history.CanReplay()) << "from the stream's own start";
    EXPECT_EQ(history[0].index, 0);
}

TEST(PacketHistory, SaysWhichPicturesWereDelivered) {
    PacketHistory history(2);
    AddPackets(history, 12, [](int i) { return i % 4 == 0; });
    ASSERT_EQ(history[0].index, 4);
    history.Delivered(6);
    history.Delivered(2);  // dropped already: nothing to mark
    EXPECT_TRUE(history.WasDelivered(3)) << "before the start: delivered long ago";
    EXPECT_TRUE(history.WasDelivered(6));
    EXPECT_FALSE(history.WasDelivered(5));
    EXPECT_FALSE(history.WasDelivered(11));
    EXPECT_FALSE(history.WasDelivered(12)) << "never sent";
}

TEST(PacketHistory, KeepsEveryPacketWholeAsItsBufferWrapsAndGrows) {
    PacketHistory history(2);
    for (int i = 0; i < 60; ++i) {
        // Sizes that neither divide the buffer nor stay alike, so packets wrap at odd places.
        const std::vector<uint8_t> packet(static_cast<size_t>(100000 + (i * 37811) % 400000), static_cast<uint8_t>(i));
        ASSERT_EQ(history.Add(packet.data(), packet.size(), i, i % 5 == 0), i);
        for (size_t k = 0; k < history.Size(); ++k) {
            const PacketHistory::Packet kept = history[k];
            ASSERT_EQ(kept.size, static_cast<size_t>(100000 + (kept.index * 37811) % 400000));
            ASSERT_EQ(std::count(kept.data, kept.data + kept.size, static_cast<uint8_t>(kept.index)),
                      static_cast<std::ptrdiff_t>(kept.size))
                << "packet " << kept.index << " after adding " << i;
        }
    }
}

}  // namespace
