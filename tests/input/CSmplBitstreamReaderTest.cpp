/*
 * Tests for CSmplBitstreamReader, which fills a decoder's mfxBitstream from files chosen by codec.
 * The reader gets a callable returning the CEnvFile, and its error text and log file record what
 * the reader reports. The required order is SetCodec, then Init(names, transportStream), then
 * repeated ReadBitstream, then Close. ReadBitstream returns MFX_ERR_NONE after adding bytes, and
 * MFX_ERR_MORE_DATA at the end of input or when the buffer is full. The fixture's ReadAll plays a
 * decoder that consumes only part of each buffer. Parameterised cases compare the delivered bytes
 * against reference files, including the elementary streams of transport streams.
 */
#include <gtest/gtest.h>

#include <mfxstructures.h>
#include <mfxjpeg.h>

#include "InputTestSupport.h"
#include "common/CEnvFile.h"
#include "input/CSmplBitstreamReader.h"

namespace qivo {
namespace {

using test::Bytes;

class ReaderTest : public ::testing::Test {
protected:
    // env_ is declared before reader_, so it is built first, and the lambda returns a live object
    // from the reader's first use.
    ReaderTest() : reader_([this] { return &env_; }) {}

    // Reads the whole input through a buffer of the given capacity, consuming a varying part of
    // the unread bytes each time as a decoder would.
    Bytes ReadAll(std::uint32_t capacity) {
        Bytes storage(capacity);
        mfxBitstream bs{};
        bs.Data = storage.data();
        bs.MaxLength = capacity;
        Bytes out;
        int round = 0;
        for (;;) {
            mfxStatus status = reader_.ReadBitstream(&bs);
            if (status == MFX_ERR_MORE_DATA) break;
            EXPECT_EQ(status, MFX_ERR_NONE);
            if (status != MFX_ERR_NONE) break;
            // The share taken cycles through whole, half and third: with DataLength 9000, rounds
            // 0, 1 and 2 take 9000, 4500 and 3000. Unread bytes are left at DataOffset, so the
            // reader must keep them in front of what it adds.
            std::uint32_t take = bs.DataLength / (1 + round++ % 3);
            out.insert(out.end(), bs.Data + bs.DataOffset, bs.Data + bs.DataOffset + take);
            bs.DataOffset += take;
            bs.DataLength -= take;
        }
        // MORE_DATA can come with bytes still unread, and these are appended so the comparison
        // covers the whole input.
        out.insert(out.end(), bs.Data + bs.DataOffset, bs.Data + bs.DataOffset + bs.DataLength);
        return out;
    }

    CEnvFile env_;
    CSmplBitstreamReader reader_;
};

struct SourceCase {
    const char* name;
    mfxU32 codec;
    bool transportStream;
    const char* file;
    const char* expected;  // file whose bytes the reader must give
};

class ReaderSource : public ReaderTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ReaderSource, DeliversTheCodecsStream) {
    reader_.SetCodec(GetParam().codec);
    // A second name means nothing to a single-file codec and must not disturb H.264 either.
    std::vector<std::string> names = {test::MediaPath(GetParam().file)};
    if (GetParam().codec != MFX_CODEC_AVC) names.push_back(test::TempPath("ignored"));
    // On failure, the reader's error text is printed with the assertion.
    ASSERT_EQ(reader_.Init(names, GetParam().transportStream), MFX_ERR_NONE) << env_.ErrorText();
    EXPECT_EQ(ReadAll(10000), test::ReadFile(test::MediaPath(GetParam().expected)));
}

// The transport stream cases expect the reference .es file, not the input. The JPEG case shows
// that the transport flag leaves a JPEG file read as it is.
INSTANTIATE_TEST_SUITE_P(
    Codecs, ReaderSource,
    ::testing::Values(SourceCase{"mpeg2_file", MFX_CODEC_MPEG2, false, "mpeg2.m2v", "mpeg2.m2v"},
                      SourceCase{"mpeg2_ts", MFX_CODEC_MPEG2, true, "mpeg2_192.m2ts", "mpeg2_192.m2ts.es"},
                      SourceCase{"jpeg_file_despite_ts_flag", MFX_CODEC_JPEG, true, "jpeg.mjpeg", "jpeg.mjpeg"},
                      SourceCase{"avc_file", MFX_CODEC_AVC, false, "h264.264", "h264.264"},
                      SourceCase{"avc_ts", MFX_CODEC_AVC, true, "h264_188.ts", "h264_188.ts.es"}),
    [](const auto& info) { return std::string(info.param.name); });

// A transport stream goes on past damage, as a receiver's does: the packet without its sync
// byte is lost, the rest is read. On either reading path (the combiner's for H.264, the feeder's
// otherwise) every buffer tells the decoder how often the input was damaged so far, and the
// clip's log says the first damage once, as a warning.
TEST_F(ReaderTest, ADamagedTransportStreamGoesOnAndTellsTheDecoder) {
    const struct {
        mfxU32 codec;
        const char* file;
        // Packet size is 192 for .m2ts (a 4-byte prefix before each 188-byte packet) and 188 for
        // .ts.
        std::size_t packet;
        std::size_t damagedPacket;
    } cases[] = {{MFX_CODEC_MPEG2, "mpeg2_192.m2ts", 192, 450}, {MFX_CODEC_AVC, "h264_188.ts", 188, 40},
                 {MFX_CODEC_MPEG2, "mpeg2_188.ts", 188, 40}};
    for (const auto& c : cases) {
        Bytes ts = test::ReadFile(test::MediaPath(c.file));
        ASSERT_GT(ts.size(), (c.damagedPacket + 1) * c.packet);
        // The sync byte sits at packet - 188 within each packet: for mpeg2_192.m2ts packet 450,
        // that is byte 450 * 192 + 4 = 86404.
        ts[c.damagedPacket * c.packet + (c.packet - 188)] = 0x48;  // the sync byte
        const std::string damaged = test::TempPath(std::string("damaged-") + c.file);
        test::WriteFile(damaged, ts);
        // The log names the byte where the whole packet starts, prefix included: 450 * 192 = 86400
        // for the m2ts case.
        const std::string warning = "WARNING: Transport stream " + damaged + ": packet " +
                                    std::to_string(c.damagedPacket) + " at byte " +
                                    std::to_string(c.damagedPacket * c.packet) +
                                    " is damaged (no sync byte). Decoding goes on; the pictures it touches are concealed.\n";

        CEnvFile env;
        const std::string logPath = test::TempPath(std::string("damaged-") + c.file + ".log");
        std::FILE* log = std::fopen(logPath.c_str(), "w");
        ASSERT_NE(log, nullptr);
        env.SetLogFile(log);
        CSmplBitstreamReader reader([&env] { return &env; });
        reader.SetCodec(c.codec);
        ASSERT_EQ(reader.Init({damaged}, true), MFX_ERR_NONE);
        // With 1 MiB and DataLength reset after each read, every read starts from an empty buffer,
        // and total counts each delivered byte once.
        Bytes storage(1 << 20);
        mfxBitstream bs{};
        bs.Data = storage.data();
        bs.MaxLength = static_cast<mfxU32>(storage.size());
        std::size_t total = 0;
        mfxU64 lastCount = 0;
        while (reader.ReadBitstream(&bs) == MFX_ERR_NONE) {
            total += bs.DataLength;
            bs.DataLength = 0;
            // Every buffer carries exactly one extension buffer, of the input-damage type.
            ASSERT_EQ(bs.NumExtParam, 1);
            ASSERT_EQ(bs.ExtParam[0]->BufferId, static_cast<mfxU32>(MFX_EXTBUFF_SW_INPUT_DAMAGE));
            lastCount = reinterpret_cast<const mfxExtSwInputDamage*>(bs.ExtParam[0])->DamageCount;
        }
        reader.Close();
        std::fclose(log);
        // One packet was damaged, so the count reaches 1 and stays there.
        EXPECT_EQ(lastCount, 1u) << c.file;
        const std::size_t clean = test::ReadFile(test::MediaPath(std::string(c.file) + ".es")).size();
        EXPECT_LT(total, clean) << "the damaged packet's payload is lost";
        // The two bounds together show that fewer than 188 bytes were lost, at most one packet's
        // payload.
        EXPECT_GT(total + 188, clean) << "and nothing more";
        // The damage is reported as a log warning only, never as an error.
        EXPECT_EQ(env.ErrorText(), "") << c.file;
        const Bytes text = test::ReadFile(logPath);
        EXPECT_EQ(std::string(text.begin(), text.end()), warning) << c.file;
    }
}

TEST_F(ReaderTest, InitRefusesEmptyListsAndNames) {
    reader_.SetCodec(MFX_CODEC_MPEG2);
    // An empty list fails with no error text, while a list holding an empty name fails with a
    // reported error.
    EXPECT_EQ(reader_.Init({}, false), MFX_ERR_UNSUPPORTED);
    EXPECT_EQ(env_.ErrorText(), "");
    EXPECT_EQ(reader_.Init({""}, false), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(env_.ErrorText(), "ERROR: member function called before initialization (-8),\tsrc\\qivo_utils (1225)\n\n");
}

TEST_F(ReaderTest, ReadBeforeInitOrWithoutBufferFails) {
    // A null bitstream is rejected before the reader checks whether it was initialised.
    EXPECT_EQ(reader_.ReadBitstream(nullptr), MFX_ERR_NULL_PTR);
    mfxBitstream bs{};
    EXPECT_EQ(reader_.ReadBitstream(&bs), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(env_.ErrorText(), "ERROR: member function called before initialization (-8),\tsrc\\qivo_utils (1301)\n\n");
}

TEST_F(ReaderTest, MissingFilesAreNamedInTheReport) {
    std::string a = test::TempPath("missing-a.m2v"), b = test::TempPath("missing-b.264");
    reader_.SetCodec(MFX_CODEC_MPEG2);
    EXPECT_EQ(reader_.Init({a}, false), MFX_ERR_INVALID_HANDLE);
    reader_.SetCodec(MFX_CODEC_AVC);
    EXPECT_EQ(reader_.Init({test::MediaPath("h264.264"), b}, false), MFX_ERR_INVALID_HANDLE);
    // Error text accumulates across failures: one line for the single MPEG-2 file, and one line
    // naming both H.264 files.
    EXPECT_EQ(env_.ErrorText(), "ERROR: Cannot open input file " + a + "\nERROR: Cannot open input files " +
                                    test::MediaPath("h264.264") + ", " + b + "\n");
    mfxBitstream bs{};
    // A failed Init leaves the reader unusable.
    EXPECT_EQ(reader_.ReadBitstream(&bs), MFX_ERR_NOT_INITIALIZED);
}

TEST_F(ReaderTest, FullBufferGetsNothingMoreAndKeepsItsBytes) {
    reader_.SetCodec(MFX_CODEC_JPEG);
    const std::string path = test::MediaPath("jpeg.mjpeg");
    ASSERT_EQ(reader_.Init({path}, false), MFX_ERR_NONE);
    Bytes storage(64);
    mfxBitstream bs{};
    bs.Data = storage.data();
    bs.MaxLength = 64;
    ASSERT_EQ(reader_.ReadBitstream(&bs), MFX_ERR_NONE);
    EXPECT_EQ(bs.DataOffset, 0u);
    EXPECT_EQ(bs.DataLength, 64u);
    const Bytes file = test::ReadFile(path);
    const Bytes head(file.begin(), file.begin() + 64);
    EXPECT_EQ(storage, head);
    // A buffer with no free space gets MORE_DATA, and its offset, length and contents are
    // unchanged.
    EXPECT_EQ(reader_.ReadBitstream(&bs), MFX_ERR_MORE_DATA);
    EXPECT_EQ(bs.DataOffset, 0u);
    EXPECT_EQ(bs.DataLength, 64u);
    EXPECT_EQ(storage, head) << "the unread bytes stay as they were";
    // Once the decoder has taken some, the next read goes on from the 65th byte of the file.
    bs.DataOffset = 40;
    bs.DataLength = 24;
    // 40 bytes consumed leaves 24, and the reader tops the buffer back up to 64. The data from
    // DataOffset on must then match the file from byte 40.
    ASSERT_EQ(reader_.ReadBitstream(&bs), MFX_ERR_NONE);
    EXPECT_EQ(Bytes(bs.Data + bs.DataOffset, bs.Data + bs.DataOffset + bs.DataLength),
              Bytes(file.begin() + 40, file.begin() + 40 + bs.DataLength));
    EXPECT_EQ(bs.DataLength, 64u);
}

// Init on an initialised reader closes and starts again; Close leaves it unusable until then.
TEST_F(ReaderTest, InitAgainRestartsAndCloseStops) {
    reader_.SetCodec(MFX_CODEC_MPEG2);
    ASSERT_EQ(reader_.Init({test::MediaPath("mpeg2.m2v")}, false), MFX_ERR_NONE);
    Bytes storage(1000);
    mfxBitstream bs{};
    bs.Data = storage.data();
    bs.MaxLength = 1000;
    ASSERT_EQ(reader_.ReadBitstream(&bs), MFX_ERR_NONE);
    // Init mid-stream rewinds to the start of the file, so ReadAll then gets the whole file.
    ASSERT_EQ(reader_.Init({test::MediaPath("mpeg2.m2v")}, false), MFX_ERR_NONE);
    EXPECT_EQ(ReadAll(5000), test::ReadFile(test::MediaPath("mpeg2.m2v")));
    reader_.Close();
    // After Close, the reader answers as if it had never been initialised.
    EXPECT_EQ(reader_.ReadBitstream(&bs), MFX_ERR_NOT_INITIALIZED);
}

}  // namespace
}  // namespace qivo
