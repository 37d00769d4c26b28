#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/FileHandle.h"

using platform::FileHandle;

TEST(FileHandle, WritesReadsSeeksAndSizesBeyond4GiB) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qivo_fh_" + std::to_string(std::random_device()()));
    const std::string name = path.string();
    {
        FileHandle out = FileHandle::CreateWrite(name);
        ASSERT_TRUE(out.Valid());
        ASSERT_TRUE(out.WriteAll("0123456789", 10));
        // A sparse write past 4 GiB proves the offsets are 64-bit.
        ASSERT_EQ(out.Seek(5'000'000'000LL, SEEK_SET), 5'000'000'000LL);
        ASSERT_TRUE(out.WriteAll("end", 3));
    }
    FileHandle in = FileHandle::OpenRead(name);
    ASSERT_TRUE(in.Valid());
    EXPECT_EQ(in.Size(), 5'000'000'003LL);
    char buffer[16] = {};
    EXPECT_EQ(in.ReadFull(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(in.Seek(-3, SEEK_END), 5'000'000'000LL);
    EXPECT_EQ(in.ReadFull(buffer, 16), 3);
    EXPECT_EQ(std::string(buffer, 3), "end");
    EXPECT_EQ(in.Read(buffer, 16), 0);
    // A read that starts below 5,000,000,000 gets the hole's zeros, then the bytes written there:
    // an offset cut to 32 bits would land on "0123..." instead.
    EXPECT_EQ(in.Seek(4'999'999'998LL, SEEK_SET), 4'999'999'998LL);
    EXPECT_EQ(in.ReadFull(buffer, 16), 5);
    EXPECT_EQ(std::string(buffer, 5), std::string("\0\0end", 5));
    EXPECT_EQ(in.Seek(0, SEEK_CUR), 5'000'000'003LL);
    // Reads at an offset, whatever the position: beyond 4 GiB, cut short by the end, past it.
    EXPECT_EQ(in.ReadFullAt(buffer, 16, 4'999'999'999LL), 4);
    EXPECT_EQ(std::string(buffer, 4), std::string("\0end", 4));
    EXPECT_EQ(in.ReadFullAt(buffer, 4, 2), 4);
    EXPECT_EQ(std::string(buffer, 4), "2345");
    EXPECT_EQ(in.ReadFullAt(buffer, 4, 6'000'000'000LL), 0);
    EXPECT_EQ(platform::FileSize(in.Fd()), 5'000'000'003LL);

    FileHandle moved = std::move(in);
    EXPECT_FALSE(in.Valid());
    EXPECT_TRUE(moved.Valid());
    moved.Close();
    std::filesystem::remove(path);
}

TEST(FileHandle, MissingFileIsInvalidWithErrno) {
    errno = 0;
    FileHandle in = FileHandle::OpenRead("/nonexistent/qivo/file");
    EXPECT_FALSE(in.Valid());
    EXPECT_EQ(errno, ENOENT);
}
