/*
 * Tests for CFileFeeder, which hands out a named file in pieces of any size. A feeder is set up
 * with SetFileName and optionally SetBlockSize, then Start opens the file. Each Read(dest, size,
 * &got) returns true while it delivers bytes and false once the file is used up, setting got to 0.
 * Stop ends delivery, and a later Start begins the file again. The helpers build deterministic
 * content and write it to temporary files.
 */
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "input/CFileFeeder.h"

namespace qivo {
namespace {

using test::Bytes;

Bytes Pattern(std::size_t size) {
    Bytes b(size);
    // The i >> 8 term keeps bytes 256 apart from repeating: byte 1 is 131, and byte 256 is the low
    // byte of 33537, which is 1. A block delivered at the wrong offset therefore shows up as a
    // mismatch.
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    return b;
}

std::string MakeFile(const std::string& name, const Bytes& bytes) {
    std::string path = test::TempPath(name);
    test::WriteFile(path, bytes);
    return path;
}

// Reads of every size, crossing block edges, give back the file; then the stream has ended.
TEST(CFileFeeder, DeliversTheFileInPiecesOfAnySize) {
    for (std::uint32_t piece : {1u, 7u, 4095u, 4096u, 4097u, 100000u}) {
        // 70000 bytes crosses the 65536 mark, and none of the piece sizes divides it, so reads end
        // part-way through blocks.
        for (std::int32_t blockSize : {0, 100, 65536}) {
            Bytes file = Pattern(70000);
            CFileFeeder feeder;
            feeder.SetFileName(MakeFile("pieces.bin", file));
            feeder.SetBlockSize(blockSize);
            ASSERT_TRUE(feeder.Start());
            EXPECT_EQ(test::Drain(feeder, piece), file) << piece << " " << blockSize;
            // Seeded with 99 so the check below proves the end-of-stream Read writes 0 rather than
            // leaving got untouched.
            std::uint32_t got = 99;
            std::uint8_t byte;
            EXPECT_FALSE(feeder.Read(&byte, 1, &got));
            EXPECT_EQ(got, 0u);
        }
    }
}

TEST(CFileFeeder, ShortFileEndsAfterOneShortRead) {
    CFileFeeder feeder;
    feeder.SetFileName(MakeFile("four.bin", {1, 2, 3, 4}));
    ASSERT_TRUE(feeder.Start());
    Bytes out(10, 0xEE);
    std::uint32_t got = 0;
    // A request for zero bytes returns false even though the file has bytes left.
    EXPECT_FALSE(feeder.Read(out.data(), 0, &got)) << "a read of nothing";
    EXPECT_TRUE(feeder.Read(out.data(), 10, &got));
    EXPECT_EQ(got, 4u);
    // The 0xEE filler shows that Read wrote nothing past the 4 bytes it reported.
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE})) << "the file, and nothing past it";
    EXPECT_FALSE(feeder.Read(out.data(), 10, &got));
    EXPECT_EQ(got, 0u);
}

TEST(CFileFeeder, FileOfExactlyOneBlockEndsAtTheEmptyRefill) {
    Bytes file = Pattern(4096);
    CFileFeeder feeder;
    feeder.SetFileName(MakeFile("block.bin", file));
    ASSERT_TRUE(feeder.Start());
    Bytes out(5000, 0xEE);
    std::uint32_t got = 0;
    // A 5000-byte request returns only the 4096 bytes the file holds, and still returns true.
    EXPECT_TRUE(feeder.Read(out.data(), 5000, &got));
    EXPECT_EQ(got, 4096u);
    Bytes expected = file;
    expected.resize(5000, 0xEE);
    EXPECT_EQ(out, expected) << "the block, and nothing past it";
    EXPECT_FALSE(feeder.Read(out.data(), 1, &got));
    EXPECT_EQ(got, 0u);
}

TEST(CFileFeeder, NullDestinationSkipsBytes) {
    // 1.5 MiB, so the 1 MiB skip leaves 524288 bytes and the next byte read must be file[1048576].
    Bytes file = Pattern(3 * 1048576 / 2);
    CFileFeeder feeder;
    feeder.SetFileName(MakeFile("skip.bin", file));
    ASSERT_TRUE(feeder.Start());
    std::uint32_t got = 0;
    EXPECT_TRUE(feeder.Read(nullptr, 1048576, &got));
    EXPECT_EQ(got, 1048576u);
    std::uint8_t next = 0;
    EXPECT_TRUE(feeder.Read(&next, 1, &got));
    EXPECT_EQ(next, file[1048576]);
}

TEST(CFileFeeder, StopThenStartBeginsAgain) {
    Bytes file = Pattern(9000);
    CFileFeeder feeder;
    feeder.SetFileName(MakeFile("again.bin", file));
    ASSERT_TRUE(feeder.Start());
    Bytes part(5000);
    // A null got pointer is accepted, and the result is not checked here.
    feeder.Read(part.data(), 5000, nullptr);
    feeder.Stop();
    std::uint8_t byte;
    EXPECT_FALSE(feeder.Read(&byte, 1, nullptr)) << "nothing after Stop";
    ASSERT_TRUE(feeder.Start());
    EXPECT_EQ(test::Drain(feeder), file);
}

TEST(CFileFeeder, StartFailsWithoutNameOrFileAndDeliversNothing) {
    CFileFeeder feeder;
    EXPECT_FALSE(feeder.Start());
    feeder.SetFileName(test::TempPath("no-such-file.bin"));
    EXPECT_FALSE(feeder.Start());
    std::uint8_t byte;
    EXPECT_FALSE(feeder.Read(&byte, 1, nullptr));
    // A null name is accepted by the setter, and Start refuses it.
    feeder.SetFileName(nullptr);
    EXPECT_FALSE(feeder.Start());
}

}  // namespace
}  // namespace qivo
