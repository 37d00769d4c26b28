/*
 * Maps a program map table entry to a libavcodec codec id and a log name through fixed lookup
 * tables. The stream type is looked up directly, except for private data (0x06), where the
 * stream's descriptor tags and then its registration are looked up. Classify fills in either the
 * codec and its name or a reason naming what is read, and NameOf maps a codec id back to a name.
 */
#include "audio/TsAudioCodec.h"

#include <cstdio>

namespace qivo {
namespace {

struct Known {
    std::uint32_t key;  // a stream type, a descriptor tag or a registration
    AVCodecID codec;
    const char* name;
};

constexpr std::uint8_t kPrivateData = 0x06;

// Several types share one decoder under different names: 0x82, 0x85 and 0x86 are all decoded as
// DTS, but the last two are named "DTS-HD".
constexpr Known kByStreamType[] = {
    {0x03, AV_CODEC_ID_MP3, "MPEG audio"},  {0x04, AV_CODEC_ID_MP3, "MPEG audio"},
    {0x0F, AV_CODEC_ID_AAC, "AAC"},         {0x11, AV_CODEC_ID_AAC_LATM, "AAC LATM"},
    {0x80, AV_CODEC_ID_PCM_BLURAY, "LPCM"}, {0x81, AV_CODEC_ID_AC3, "AC-3"},
    {0x82, AV_CODEC_ID_DTS, "DTS"},         {0x83, AV_CODEC_ID_TRUEHD, "TrueHD"},
    {0x84, AV_CODEC_ID_EAC3, "E-AC-3"},     {0x85, AV_CODEC_ID_DTS, "DTS-HD"},
    {0x86, AV_CODEC_ID_DTS, "DTS-HD"},      {0x87, AV_CODEC_ID_EAC3, "E-AC-3"},
    // Blu-ray's secondary audio, mixed into the primary by a player.
    {0xA1, AV_CODEC_ID_EAC3, "E-AC-3"},     {0xA2, AV_CODEC_ID_DTS, "DTS-HD"},
};

// Private data says what it is by a DVB descriptor or by a registration.
constexpr Known kByDescriptor[] = {
    {0x6A, AV_CODEC_ID_AC3, "AC-3"},
    {0x7A, AV_CODEC_ID_EAC3, "E-AC-3"},
    {0x7B, AV_CODEC_ID_DTS, "DTS"},
    {0x7C, AV_CODEC_ID_AAC, "AAC"},
};
// Packs four characters into the 32-bit value a registration is compared with, the first character
// in the top byte. The cast through unsigned char keeps a character above 0x7F from sign-extending
// into the higher bytes.
constexpr std::uint32_t Fourcc(const char (&id)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 8) | static_cast<unsigned char>(id[3]);
}
constexpr Known kByRegistration[] = {
    {Fourcc("AC-3"), AV_CODEC_ID_AC3, "AC-3"}, {Fourcc("EAC3"), AV_CODEC_ID_EAC3, "E-AC-3"},
    {Fourcc("DTS1"), AV_CODEC_ID_DTS, "DTS"},  {Fourcc("DTS2"), AV_CODEC_ID_DTS, "DTS"},
    {Fourcc("DTS3"), AV_CODEC_ID_DTS, "DTS"},
};

// Keyed by the codec id itself so that NameOf can reuse Find; it names MP1 and MP2, which no
// classification row gives.
constexpr Known kNames[] = {
    {AV_CODEC_ID_MP1, AV_CODEC_ID_MP1, "MP1"},        {AV_CODEC_ID_MP2, AV_CODEC_ID_MP2, "MP2"},
    {AV_CODEC_ID_MP3, AV_CODEC_ID_MP3, "MP3"},        {AV_CODEC_ID_AAC, AV_CODEC_ID_AAC, "AAC"},
    {AV_CODEC_ID_AAC_LATM, AV_CODEC_ID_AAC_LATM, "AAC LATM"}, {AV_CODEC_ID_AC3, AV_CODEC_ID_AC3, "AC-3"},
    {AV_CODEC_ID_EAC3, AV_CODEC_ID_EAC3, "E-AC-3"},   {AV_CODEC_ID_DTS, AV_CODEC_ID_DTS, "DTS"},
    {AV_CODEC_ID_TRUEHD, AV_CODEC_ID_TRUEHD, "TrueHD"}, {AV_CODEC_ID_PCM_BLURAY, AV_CODEC_ID_PCM_BLURAY, "LPCM"},
};

// Linear search in which the first matching row wins; nullptr when no row matches.
template <std::size_t N>
const Known* Find(const Known (&table)[N], std::uint32_t key) {
    for (const Known& known : table)
        if (known.key == key) return &known;
    return nullptr;
}

// Descriptor tags are tried in the stream's order before the registration, so a stream that has
// both takes its first known descriptor. A registration of 0 counts as none.
const Known* FindPrivate(const TsProgramStream& stream) {
    for (std::uint8_t tag : stream.descriptorTags)
        if (const Known* known = Find(kByDescriptor, tag)) return known;
    return stream.registration != 0 ? Find(kByRegistration, stream.registration) : nullptr;
}

}  // namespace

TsAudioCodec TsAudioCodec::Classify(const TsProgramStream& stream) {
    TsAudioCodec codec;
    const Known* known =
        stream.streamType == kPrivateData ? FindPrivate(stream) : Find(kByStreamType, stream.streamType);
    if (known) {
        codec.codec_ = known->codec;
        codec.name_ = known->name;
        return codec;
    }
    // "0x%02X" of an 8-bit value gives at most four characters, so eight bytes leave room for the
    // terminator.
    char type[8];
    std::snprintf(type, sizeof type, "0x%02X", stream.streamType);
    codec.reason_ = std::string("stream type ") + type +
                    (stream.streamType == kPrivateData
                         ? " (private data) has no AC-3, E-AC-3, DTS or AAC descriptor or registration"
                         : " is not audio this importer reads") +
                    "; it reads MPEG audio (0x03, 0x04), AAC (0x0F ADTS, 0x11 LATM), AC-3 (0x81), "
                    "E-AC-3 (0x84, 0x87, 0xA1), DTS and DTS-HD (0x82, 0x85, 0x86, 0xA2), TrueHD (0x83), "
                    "LPCM (0x80) and private data (0x06) marked as AC-3, E-AC-3, DTS or AAC";
    return codec;
}

const char* TsAudioCodec::NameOf(AVCodecID codec) {
    const Known* known = Find(kNames, static_cast<std::uint32_t>(codec));
    // A codec that no row covers still gets a printable name, never null.
    return known ? known->name : "audio";
}

}  // namespace qivo
