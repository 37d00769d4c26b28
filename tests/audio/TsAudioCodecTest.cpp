/*
 * Checks how TsAudioCodec::Classify maps a transport-stream program entry (stream type, descriptor
 * tags, registration) to an FFmpeg codec id and a display name. Fixed stream types are classified
 * by type alone; private data (type 0x06) is decided by its first audio descriptor, then by its
 * registration; everything else is rejected. A rejected stream must give a reason that starts with
 * its stream type in hex and lists the formats that are read, while an accepted stream gives an
 * empty reason.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/TsAudioCodec.h"

TEST(TsAudioCodec, ClassifiesByStreamTypeAndPrivateDataByItsDescriptors) {
    // Registration values, compared as 32-bit numbers; each case carries one of them or 0.
    constexpr std::uint32_t kEac3 = 0x45414333, kDts2 = 0x44545332, kAc3 = 0x41432D33, kOpus = 0x4F707573;
    struct Case {
        std::uint8_t type;
        std::vector<std::uint8_t> tags;
        // 0 in the cases that carry no registration.
        std::uint32_t registration;
        AVCodecID codec;
        const char* name;
    } cases[] = {
        {0x03, {}, 0, AV_CODEC_ID_MP3, "MPEG audio"},
        {0x04, {0x0A}, 0, AV_CODEC_ID_MP3, "MPEG audio"},
        {0x0F, {}, 0, AV_CODEC_ID_AAC, "AAC"},
        {0x11, {}, 0, AV_CODEC_ID_AAC_LATM, "AAC LATM"},
        {0x80, {}, 0, AV_CODEC_ID_PCM_BLURAY, "LPCM"},
        {0x81, {}, 0, AV_CODEC_ID_AC3, "AC-3"},
        {0x82, {}, 0, AV_CODEC_ID_DTS, "DTS"},
        {0x83, {}, 0, AV_CODEC_ID_TRUEHD, "TrueHD"},
        {0x84, {}, 0, AV_CODEC_ID_EAC3, "E-AC-3"},
        {0x85, {}, 0, AV_CODEC_ID_DTS, "DTS-HD"},
        {0x86, {}, 0, AV_CODEC_ID_DTS, "DTS-HD"},
        {0x87, {}, 0, AV_CODEC_ID_EAC3, "E-AC-3"},
        {0xA1, {}, 0, AV_CODEC_ID_EAC3, "E-AC-3"},
        {0xA2, {}, 0, AV_CODEC_ID_DTS, "DTS-HD"},
        // Private data: the first audio descriptor decides, then the registration.
        {0x06, {0x0A, 0x6A}, 0, AV_CODEC_ID_AC3, "AC-3"},
        {0x06, {0x7A}, kAc3, AV_CODEC_ID_EAC3, "E-AC-3"},
        {0x06, {0x7B}, 0, AV_CODEC_ID_DTS, "DTS"},
        {0x06, {0x7C}, 0, AV_CODEC_ID_AAC, "AAC"},
        {0x06, {0x05}, kEac3, AV_CODEC_ID_EAC3, "E-AC-3"},
        {0x06, {0x05}, kDts2, AV_CODEC_ID_DTS, "DTS"},
        {0x06, {0x05}, kAc3, AV_CODEC_ID_AC3, "AC-3"},
        // Not audio this importer reads: subtitles, Opus, video, a registration on its own type.
        {0x06, {0x59}, 0, AV_CODEC_ID_NONE, ""},
        {0x06, {0x05, 0x7F}, kOpus, AV_CODEC_ID_NONE, ""},
        {0x06, {}, 0, AV_CODEC_ID_NONE, ""},
        {0x1B, {}, 0, AV_CODEC_ID_NONE, ""},
        {0x02, {0x05}, kAc3, AV_CODEC_ID_NONE, ""},
        {0x1C, {}, 0, AV_CODEC_ID_NONE, ""},
    };
    // Each case builds a fresh stream; the pid stays fixed because only type, tags and
    // registration vary.
    for (const Case& c : cases) {
        qivo::TsProgramStream stream;
        stream.pid = 0x44;
        stream.streamType = c.type;
        stream.descriptorTags = c.tags;
        stream.registration = c.registration;
        const qivo::TsAudioCodec codec = qivo::TsAudioCodec::Classify(stream);
        // The trace prints the type in hex and the reason, so a failing case shows which stream it
        // was and why.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.type) << " " << codec.Reason());
        EXPECT_EQ(codec.CodecId(), c.codec);
        EXPECT_EQ(codec.Name(), c.name);
        // IsAudio and IsLpcm are checked as following from the codec id alone, so the 0x80 case is
        // the only one where IsLpcm holds.
        EXPECT_EQ(codec.IsAudio(), c.codec != AV_CODEC_ID_NONE);
        EXPECT_EQ(codec.IsLpcm(), c.codec == AV_CODEC_ID_PCM_BLURAY);
        if (codec.IsAudio()) {
            EXPECT_EQ(codec.Reason(), "");
        } else {
            // Eight bytes hold "0x", two hex digits and the terminator; a uint8_t never needs more
            // than two digits.
            char type[8];
            std::snprintf(type, sizeof type, "0x%02X", c.type);
            // rfind starting at 0 tests for a prefix: it returns 0 only when the reason begins
            // with, for example, "stream type 0x1B" for type 0x1B.
            EXPECT_EQ(codec.Reason().rfind(std::string("stream type ") + type, 0), 0u);
            // Only the opening of the list of accepted formats is matched, so the text after it
            // may change without failing the test.
            EXPECT_NE(codec.Reason().find("it reads MPEG audio (0x03, 0x04), AAC (0x0F ADTS, 0x11 LATM), AC-3 (0x81)"),
                      std::string::npos);
        }
    }
}
