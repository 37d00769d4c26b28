// An AVI file's video through the bitstream reader, as the decoding pipeline reads it: one chunk
// per read, marked complete where the buffer ends with its chunk, the other streams' bytes
// never; a chunk cut by the end of the file never. The count the importer stores is the
// pictures the reader gives.

#include <gtest/gtest.h>

#include <mfxstructures.h>
#include <mfxjpeg.h>

#include <string>
#include <vector>

#include "common/CEnvFile.h"
#include "input/CAviFeeder.h"
#include "input/CSmplBitstreamReader.h"
#include "tests/support/AviBytes.h"
#include "tests/support/TestFiles.h"

namespace qivo {
namespace {

using namespace qivo_test::avi;

const std::string kStreams = StreamList("vids", std::string(40, '\0')) + StreamList("auds", PcmFormat(2, 48000, 16));

struct Read {
    std::string bytes;
    bool complete;
};

// Each read of the reader through a buffer of `capacity`, emptied between reads as the decoder
// empties it.
std::vector<Read> Reads(const std::string& path, std::uint32_t capacity, bool aviContainer = false) {
    CEnvFile env;
    CSmplBitstreamReader reader([&env] { return &env; });
    reader.SetCodec(MFX_CODEC_JPEG);
    reader.SetAviContainer(aviContainer);
    std::vector<Read> reads;
    if (reader.Init({path}, false) != MFX_ERR_NONE) return reads;
    std::vector<mfxU8> storage(capacity);
    mfxBitstream bs{};
    bs.Data = storage.data();
    bs.MaxLength = capacity;
    while (reader.ReadBitstream(&bs) == MFX_ERR_NONE) {
        reads.push_back({std::string(reinterpret_cast<const char*>(bs.Data), bs.DataLength),
                         (bs.DataFlag & MFX_BITSTREAM_COMPLETE_FRAME) != 0});
        bs.DataLength = 0;
    }
    return reads;
}

bool operator==(const Read& a, const Read& b) { return a.bytes == b.bytes && a.complete == b.complete; }

TEST(CAviFeeder, EachReadIsOneVideoChunkMarkedComplete) {
    qivo_test::TempDir dir;
    const std::string path = dir.File("clip.avi");
    qivo_test::WriteFile(path, File(kStreams, Chunk("00dc", "\xFF\xD8 one \xFF\xD9") + Chunk("01wb", "\xFF\xD8\xFF\xC4\x20\x00") +
                                                  Chunk("00dc", "") + Chunk("00dc", "\xFF\xD8 two \xFF\xD9")));
    const std::vector<Read> expected = {{"\xFF\xD8 one \xFF\xD9", true}, {"\xFF\xD8 two \xFF\xD9", true}};
    EXPECT_EQ(Reads(path, 4096), expected);
    EXPECT_EQ(CAviFeeder::CountPictures(path), 2);
}

TEST(CAviFeeder, AChunkLargerThanTheBufferIsCompleteWithItsLastPart) {
    qivo_test::TempDir dir;
    const std::string path = dir.File("clip.avi");
    const std::string picture(10000, 'p');
    qivo_test::WriteFile(path, File(kStreams, Chunk("00dc", picture) + Chunk("00dc", "small")));
    const std::vector<Read> expected = {{picture.substr(0, 4096), false},
                                        {picture.substr(4096, 4096), false},
                                        {picture.substr(8192), true},
                                        {"small", true}};
    EXPECT_EQ(Reads(path, 4096), expected);
}

TEST(CAviFeeder, AChunkCutByTheEndOfTheFileIsLeftOut) {
    qivo_test::TempDir dir;
    const std::string path = dir.File("clip.avi");
    const std::string whole = File(kStreams, Chunk("00dc", "kept") + Chunk("00dc", std::string(500, 'c')));
    qivo_test::WriteFile(path, whole.substr(0, whole.size() - 100));
    const std::vector<Read> expected = {{"kept", true}};
    EXPECT_EQ(Reads(path, 4096), expected);
    EXPECT_EQ(CAviFeeder::CountPictures(path), 1);
}

TEST(CAviFeeder, AFileThatIsNoAviFileIsReadAsItIsUnlessTheDescriptorSaysAvi) {
    qivo_test::TempDir dir;
    const std::string path = dir.File("clip.mjpeg");
    qivo_test::WriteFile(path, "\xFF\xD8 elementary \xFF\xD9");
    const std::vector<Read> expected = {{"\xFF\xD8 elementary \xFF\xD9", false}};
    EXPECT_EQ(Reads(path, 4096), expected);
    EXPECT_TRUE(Reads(path, 4096, true).empty());
    EXPECT_EQ(CAviFeeder::CountPictures(path), -1);
}

}  // namespace
}  // namespace qivo
