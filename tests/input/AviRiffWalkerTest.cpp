// The AVI walker over small files made byte by byte: which chunks of a stream it finds, in a
// table of layouts, and what it says of files it cannot read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/AviRiffWalker.h"
#include "input/RiffReader.h"
#include "tests/support/AviBytes.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace qivo_test::avi;
using qivo::AviChunk;
using qivo::AviRiffWalker;
using qivo_test::TempDir;

const std::string kVideoThenAudio = StreamList("vids", std::string(40, '\0')) + StreamList("auds", PcmFormat(2, 48000, 16));

// The payloads the walker gives for the stream, as far as the file holds them.
std::vector<std::string> Payloads(const std::string& bytes, AviRiffWalker::Stream stream) {
    TempDir dir;
    qivo_test::WriteFile(dir.File("clip.avi"), bytes);
    qivo::RiffReader reader;
    EXPECT_TRUE(reader.Open(dir.File("clip.avi")));
    AviRiffWalker walker(reader);
    EXPECT_TRUE(walker.ReadHeaders()) << walker.Problem();
    std::vector<std::string> payloads;
    AviChunk chunk;
    while (walker.Next(stream, &chunk)) {
        EXPECT_EQ(chunk.offset, reader.Position());
        std::string payload(chunk.present, '\0');
        reader.Read(reinterpret_cast<std::uint8_t*>(payload.data()), payload.size());
        payloads.push_back(payload);
    }
    return payloads;
}

struct Layout {
    const char* name;
    std::string file;
    std::vector<std::string> video, audio;
};

const Layout kLayouts[] = {
    {"ChunksOfBothStreams",
     File(kVideoThenAudio, Chunk("00dc", "pic0") + Chunk("01wb", "\xFF\xD8\xFF\xD9") + Chunk("00db", "pic1")),
     {"pic0", "pic1"},
     {"\xFF\xD8\xFF\xD9"}},
    // The stream numbers are the order of the header list's stream lists.
    {"AudioStreamFirst",
     File(StreamList("auds", PcmFormat(1, 8000, 8)) + StreamList("vids", ""), Chunk("00wb", "snd") + Chunk("01dc", "pic")),
     {"pic"},
     {"snd"}},
    {"OddChunksPaddedJunkAndIndexes",
     File(kVideoThenAudio, Chunk("JUNK", "xyz") + Chunk("00dc", "odd") + Chunk("ix00", "index") + Chunk("01wb", "s"),
          Chunk("idx1", "00dc0000")),
     {"odd"},
     {"s"}},
    {"RecordListsAndOtherLists",
     File(kVideoThenAudio, List("rec ", Chunk("00dc", "a") + Chunk("01wb", "1")) + List("INFO", Chunk("00dc", "no")) +
                               List("rec ", Chunk("00dc", "b"))),
     {"a", "b"},
     {"1"}},
    {"OpenDmlExtensions",
     File(kVideoThenAudio, Chunk("00dc", "first")) + Riff("AVIX", List("movi", Chunk("00dc", "second"))) +
         Riff("AVIX", List("movi", Chunk("01wb", "late") + Chunk("00dc", "third"))),
     {"first", "second", "third"},
     {"late"}},
    // Writers that leave out the padding of odd chunks: the next header starts a byte early.
    {"PaddingLeftOut",
     File(kVideoThenAudio, Chunk("00dc", "abc", false) + Chunk("01wb", "sound", false) + Chunk("00dc", "def")),
     {"abc", "def"},
     {"sound"}},
    // Damage between chunks: the next chunk of the stream is looked for byte by byte.
    {"DamageBetweenChunks",
     File(kVideoThenAudio, Chunk("00dc", "one") + std::string("\x01\x02\xFF\xD8 garbage\x00\x00", 14) + Chunk("00dc", "two")),
     {"one", "two"},
     {}},
    // A file cut inside a chunk: the chunk comes with what the file holds of it, and is the last.
    {"CutInsideTheLastChunk",
     [] {
         const std::string file = File(kVideoThenAudio, Chunk("00dc", "whole") + Chunk("00dc", "cut short"));
         return file.substr(0, file.size() - 7);  // " short" and its padding
     }(),
     {"whole", "cut"},
     {}},
    {"NoMovieData", Riff("AVI ", List("hdrl", kVideoThenAudio)), {}, {}},
};

class AviLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(AviLayouts, EachStreamsChunksInFileOrder) {
    const Layout& layout = GetParam();
    EXPECT_EQ(Payloads(layout.file, AviRiffWalker::Stream::kVideo), layout.video);
    EXPECT_EQ(Payloads(layout.file, AviRiffWalker::Stream::kAudio), layout.audio);
}

INSTANTIATE_TEST_SUITE_P(Files, AviLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AviRiffWalker, CutChunkSaysHowMuchTheFileHolds) {
    TempDir dir;
    const std::string whole = File(kVideoThenAudio, Chunk("00dc", std::string(1000, 'p')));
    qivo_test::WriteFile(dir.File("clip.avi"), whole.substr(0, whole.size() - 300));
    qivo::RiffReader reader;
    ASSERT_TRUE(reader.Open(dir.File("clip.avi")));
    AviRiffWalker walker(reader);
    ASSERT_TRUE(walker.ReadHeaders());
    AviChunk chunk;
    ASSERT_TRUE(walker.Next(AviRiffWalker::Stream::kVideo, &chunk));
    EXPECT_EQ(chunk.size, 1000u);
    EXPECT_EQ(chunk.present, 700u);
    EXPECT_FALSE(walker.Next(AviRiffWalker::Stream::kVideo, &chunk));
}

struct Refusal {
    const char* name;
    std::string file;
    const char* problem;
};

const Refusal kRefusals[] = {
    {"NotRiff", "\xFF\xD8\xFF\xE0 a JPEG picture", "is not an AVI file (it does not start with a RIFF AVI header)"},
    {"RiffWave", Riff("WAVE", Chunk("fmt ", PcmFormat(2, 48000, 16))), "is not an AVI file (it does not start with a RIFF AVI header)"},
    {"MovieDataBeforeHeaders", Riff("AVI ", List("movi", Chunk("00dc", "pic"))), "has no header list (\"hdrl\") before its movie data"},
    {"CutInsideTheHeaderList", Riff("AVI ", List("hdrl", kVideoThenAudio)).substr(0, 40), "ends inside its header list"},
    {"AbsurdHeaderList", Riff("AVI ", "LIST" + Le32(0x7FFFFFF0) + "hdrl"), "has a damaged header list (2147483632 bytes)"},
};

class AviRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(AviRefusals, HeadersNotReadSayWhy) {
    TempDir dir;
    qivo_test::WriteFile(dir.File("clip.avi"), GetParam().file);
    qivo::RiffReader reader;
    ASSERT_TRUE(reader.Open(dir.File("clip.avi")));
    AviRiffWalker walker(reader);
    EXPECT_FALSE(walker.ReadHeaders());
    EXPECT_EQ(walker.Problem(), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Files, AviRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
