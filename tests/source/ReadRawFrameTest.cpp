#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "source/ReadRawFrame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The byte a test file holds at an offset: changes from byte to byte and from row to row, and
// is never 0xEE, the filling of untouched host planes.
std::uint8_t FileByte(std::int64_t offset) {
    const auto b = static_cast<std::uint8_t>((offset * 7 + offset / 251) & 0xFF);
    return b == 0xEE ? 0x11 : b;
}

// A scratch file that holds the test pattern in the byte ranges written to it (holes read 0).
class RawFile {
public:
    RawFile() {
        char name[] = "/tmp/qivo_raw_XXXXXX";
        fd_ = ::mkstemp(name);
        path_ = name;
    }
    ~RawFile() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    void Fill(std::int64_t from, std::int64_t to) {
        Bytes bytes;
        for (std::int64_t o = from; o < to; ++o) bytes.push_back(FileByte(o));
        ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), from), static_cast<ssize_t>(bytes.size()));
    }
    void Resize(std::int64_t size) { ASSERT_EQ(::ftruncate(fd_, size), 0); }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    std::string path_;
};

// The host's three planes, rows x pitch bytes each, filled with 0xEE or a pattern of their own.
struct HostFrame {
    HostFrame(std::int32_t height, std::int32_t yPitch, std::int32_t cPitch, bool patterned = false)
        : yPitch(yPitch), cPitch(cPitch), y(static_cast<std::size_t>(yPitch) * height, 0xEE),
          cb(static_cast<std::size_t>(cPitch) * (height / 2), 0xEE), cr(cb) {
        if (patterned) {
            for (Bytes* plane : {&y, &cb, &cr})
                for (std::size_t i = 0; i < plane->size(); ++i) (*plane)[i] = static_cast<std::uint8_t>(i * 13 + 5);
        }
    }
    bool Read(int fd, std::int32_t width, std::int32_t height, std::int32_t frame) {
        return qivo::ReadRawFrame(fd, width, height, frame, {y.data(), yPitch}, {cb.data(), cPitch},
                                  {cr.data(), cPitch});
    }
    std::int32_t yPitch, cPitch;
    Bytes y, cb, cr;
};

// Rows of a plane against the file: row r at r x pitch holds the file's bytes from
// offset + r x rowBytes. The number of bytes that differ.
int RowMismatches(const Bytes& plane, std::int32_t pitch, std::int32_t rowBytes, std::int32_t rows,
                  std::int64_t offset) {
    int wrong = 0;
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t x = 0; x < rowBytes; ++x)
            wrong += plane[static_cast<std::size_t>(r) * pitch + x] != FileByte(offset + std::int64_t{r} * rowBytes + x);
    return wrong;
}

}  // namespace

TEST(ReadRawFrame, FrameComesFromItsOffsetAndItsRowsLandAtTheHostPitch) {
    constexpr std::int32_t w = 720, h = 576;
    constexpr std::int64_t frameSize = 622080;
    constexpr std::int64_t frame3 = 1866240;
    static_assert(frameSize * 3 == frame3);
    RawFile file;
    file.Resize(5 * frameSize);
    file.Fill(frame3, frame3 + frameSize);

    for (auto [yPitch, cPitch] : {std::pair{720, 360}, std::pair{768, 384}}) {
        SCOPED_TRACE(yPitch);
        HostFrame host(h, yPitch, cPitch);
        ASSERT_TRUE(host.Read(file.Fd(), w, h, 3));
        EXPECT_EQ(RowMismatches(host.y, yPitch, w, h, frame3), 0);
        EXPECT_EQ(RowMismatches(host.cb, cPitch, w / 2, h / 2, frame3 + w * h), 0);
        EXPECT_EQ(RowMismatches(host.cr, cPitch, w / 2, h / 2, frame3 + w * h + w * h / 4), 0);
        // Row 0 stays at 0; the last luma row starts at 575 x pitch (441600 for a pitch of 768).
        EXPECT_EQ(host.y[0], FileByte(frame3));
        EXPECT_EQ(host.y[static_cast<std::size_t>(575) * yPitch], FileByte(frame3 + 575 * w));
    }
}

TEST(ReadRawFrame, TinyFrameHasChromaRowsOfTwoBytes) {
    // 4 x 2: luma 8 bytes, each chroma plane one row of 2 bytes; frames of 12 bytes.
    RawFile file;
    file.Fill(0, 24);
    for (auto [yPitch, cPitch] : {std::pair{4, 2}, std::pair{8, 4}}) {
        SCOPED_TRACE(yPitch);
        HostFrame host(2, yPitch, cPitch);
        ASSERT_TRUE(host.Read(file.Fd(), 4, 2, 1));
        EXPECT_EQ(RowMismatches(host.y, yPitch, 4, 2, 12), 0);
        EXPECT_EQ(RowMismatches(host.cb, cPitch, 2, 1, 20), 0);
        EXPECT_EQ(RowMismatches(host.cr, cPitch, 2, 1, 22), 0);
    }
}

TEST(ReadRawFrame, EndOfFileLeavesWhatTheFileCannotGive) {
    // 16 x 8 frames of 192 bytes: two whole frames, then 40 bytes (two and a half luma rows).
    RawFile file;
    file.Fill(0, 2 * 192 + 40);
    const HostFrame before(8, 24, 12, true);

    HostFrame beyond = before;
    ASSERT_TRUE(beyond.Read(file.Fd(), 16, 8, 5));
    EXPECT_EQ(beyond.y, before.y);
    EXPECT_EQ(beyond.cb, before.cb);
    EXPECT_EQ(beyond.cr, before.cr);

    HostFrame cut = before;
    ASSERT_TRUE(cut.Read(file.Fd(), 16, 8, 2));
    EXPECT_EQ(RowMismatches(cut.y, 24, 16, 2, 384), 0);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(cut.y[2 * 24 + x], FileByte(384 + 32 + x));
    EXPECT_EQ(Bytes(cut.y.begin() + 3 * 24, cut.y.end()), Bytes(before.y.begin() + 3 * 24, before.y.end()));
    EXPECT_EQ(cut.cb, before.cb);
    EXPECT_EQ(cut.cr, before.cr);
}

TEST(ReadRawFrame, RefusedRequestsLeaveThePlanesUntouched) {
    RawFile file;
    file.Fill(0, 4 * 192);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], "bytes", 5), 5);
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

    struct Case {
        const char* what;
        int fd;
        std::int32_t width, height, frame, yPitch, cbPitch, crPitch;
    } cases[] = {
        {"negative frame", file.Fd(), 16, 8, -1, 16, 8, 8},
        {"no width", file.Fd(), 0, 8, 0, 16, 8, 8},
        {"negative height", file.Fd(), 16, -8, 0, 16, 8, 8},
        {"luma pitch below the width", file.Fd(), 16, 8, 0, 15, 8, 8},
        {"Cb pitch below half the width", file.Fd(), 16, 8, 0, 16, 7, 8},
        {"Cr pitch below half the width", file.Fd(), 16, 8, 0, 16, 8, 7},
        {"odd width whose chroma overflows its rows", file.Fd(), 5, 4, 0, 5, 2, 2},
        {"frame offset beyond 64 bits", file.Fd(), kMax, kMax, 2, kMax, kMax, kMax},
        {"file that cannot be positioned", pipeEnds[0], 16, 8, 0, 16, 8, 8},
        {"closed file", -1, 16, 8, 0, 16, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes y(256, 0xEE), cb(64, 0xEE), cr(64, 0xEE);
        EXPECT_FALSE(qivo::ReadRawFrame(c.fd, c.width, c.height, c.frame, {y.data(), c.yPitch},
                                        {cb.data(), c.cbPitch}, {cr.data(), c.crPitch}));
        EXPECT_EQ(y, Bytes(256, 0xEE));
        EXPECT_EQ(cb, Bytes(64, 0xEE));
        EXPECT_EQ(cr, Bytes(64, 0xEE));
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}
