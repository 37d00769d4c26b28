#include "importer/ReadDescriptor.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <span>

#include "importer/NearestName.h"
#include "platform/NumberReader.h"
#include "platform/ProfileFile.h"
#include "platform/Utf.h"

namespace qivo {
namespace {

constexpr char kVideo[] = "Video";
constexpr char kAudio[] = "Audio";

// Every key the reader reads, by section: any other is a mistake the user hears of.
constexpr std::string_view kVideoKeys[] = {
    "filename", "filename_dep", "log_file", "codec", "container", "platform", "memory", "async", "width", "height",
    "frame_rate", "field_type", "PAR", "swapLR", "layout", "cache", "num_frames", kCountedSizeKey, "reload", "seek"};
constexpr std::string_view kAudioKeys[] = {"filename", "container", "track", "sample_rate", "num_channels", "bit_depth",
                                           "endian"};

bool Is(std::string_view value, const char* word) {
    return value.size() == std::strlen(word) && strncasecmp(value.data(), word, value.size()) == 0;
}

// "true", or a text whose leading decimal number is not 0.
bool IsOn(const std::string& value) {
    if (Is(value, "true")) return true;
    return std::strtol(value.c_str(), nullptr, 10) != 0;
}

// A number as "%d" reads it, but refusing values outside int instead of wrapping.
bool ReadInt(const char*& p, int& out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    p = end;
    return true;
}

// "num:den", both read and both at least 1; otherwise 1:1. True when the text was that and
// nothing more.
bool ReadPar(const std::string& value, std::int32_t& num, std::int32_t& den) {
    num = den = 1;
    const char* p = value.c_str();
    int n = 0, d = 0;
    if (!ReadInt(p, n) || *p++ != ':' || !ReadInt(p, d) || n < 1 || d < 1) return false;
    num = n;
    den = d;
    return *p == 0;
}

// A whole number as the profile reader takes one: a sign, then digits, and nothing else.
bool IsWholeNumber(std::string_view value) {
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) value.remove_prefix(1);
    return !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
}

// The rate of a "frame_rate" text: numerator and denominator, and how much of the text they
// took ("25" of "25fps").
struct RateText {
    double num = 0, den = 1;
    std::size_t used = 0;
};

RateText ParseRate(const std::string& text) {
    // As "%lf" reads them, whatever the process's locale.
    const platform::NumberReader numbers;
    RateText rate;
    const char* p = text.c_str();
    if (!numbers.Read(p, rate.num)) return rate;
    rate.used = static_cast<std::size_t>(p - text.c_str());
    if (*p == '/') {
        ++p;
        if (numbers.Read(p, rate.den)) rate.used = static_cast<std::size_t>(p - text.c_str());
        else rate.den = 1;
    }
    return rate;
}

void SetPath(char16_t (&field)[kPathCapacity], const std::string& path) {
    platform::ToHostText(path, field, kPathCapacity);
}

bool Fits(const std::string& path) { return platform::Utf8ToUtf16(path).size() < kPathCapacity; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Text after a value belongs to the value: one that holds a ";" was most likely meant to end
// there.
std::string_view BeforeComment(std::string_view value) {
    const std::size_t semicolon = value.find(';');
    if (semicolon == std::string_view::npos) return value;
    value = value.substr(0, semicolon);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value;
}

std::string CommentNote(std::string_view value) {
    return value.find(';') == std::string_view::npos ? "" : " (a comment takes a line of its own)";
}

// The codec word a user most likely meant: the five as they are written elsewhere ("H.264",
// "MPEG-2", "VC-1") and their other names. Letters far from these are no hint: "avc" is one
// letter from "mvc" and means h264.
std::string_view CodecMeant(std::string_view value) {
    std::string word;
    for (const char c : BeforeComment(value)) {
        if (c == '.' || c == '-' || c == '_' || c == ' ') continue;
        word += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static const std::map<std::string, std::string_view, std::less<>> kNames = {
        {"mpeg2", "mpeg2"}, {"mpg2", "mpeg2"}, {"m2v", "mpeg2"},  {"h264", "h264"}, {"avc", "h264"},
        {"avc1", "h264"},   {"x264", "h264"},  {"mvc", "mvc"},    {"vc1", "vc1"},   {"wvc1", "vc1"},
        {"wmv3", "vc1"},    {"jpeg", "jpeg"},  {"jpg", "jpeg"},   {"mjpeg", "jpeg"}, {"mjpg", "jpeg"}};
    const auto it = kNames.find(word);
    return it == kNames.end() ? std::string_view() : it->second;
}

// The remarks of one reading, in the order the reader comes upon them.
class Remarks {
public:
    explicit Remarks(DescriptorNotes* notes) : notes_(notes) {}

    void Add(std::string line) {
        if (notes_) notes_->warnings.push_back(std::move(line));
    }

    // Keys of a section that the reader does not read, and keys given more than once.
    void CheckKeys(const platform::ProfileFile& file, const char* section, std::span<const std::string_view> known,
                   const char* otherSection, std::span<const std::string_view> otherKnown) {
        std::vector<std::string> seen;
        for (const std::string& key : file.Keys(section)) {
            auto same = [&](std::string_view name) { return Is(name, key.c_str()); };
            if (std::any_of(seen.begin(), seen.end(), same)) {
                if (std::count_if(seen.begin(), seen.end(), same) == 1)
                    Add(Quoted(key) + " is given again in section " + Quoted(section) + "; the first one is used.");
                seen.push_back(key);
                continue;
            }
            seen.push_back(key);
            if (std::any_of(known.begin(), known.end(), same)) continue;
            const std::string where = Quoted(key) + " is no key of section " + Quoted(section);
            if (std::any_of(otherKnown.begin(), otherKnown.end(), same)) {
                Add(where + " — it belongs to section " + Quoted(otherSection) + ".");
            } else if (const std::string_view near = NearestName(key, known); !near.empty()) {
                Add(where + " — did you mean " + std::string(near) + "?");
            } else {
                Add(where + "; it is not read.");
            }
        }
    }

    // A word of a key that takes one of a few: `accepted` are read silently, `listed` name them
    // in the remark, `instead` says what the reader does with any other.
    void CheckWord(const char* key, const std::string& value, std::initializer_list<const char*> accepted,
                   const char* listed, const std::string& instead) {
        if (value.empty()) return;
        for (const char* word : accepted) {
            if (Is(value, word)) return;
        }
        std::string hint;
        if (Is(key, "codec")) {
            if (const std::string_view meant = CodecMeant(value); !meant.empty()) hint = std::string(meant);
        } else {
            std::vector<std::string_view> words(accepted.begin(), accepted.end());
            const std::string_view before = BeforeComment(value);
            for (const char* word : accepted) {
                if (Is(before, word)) hint = word;
            }
            if (hint.empty()) hint = std::string(NearestName(before, words));
        }
        std::string note = hint.empty() ? "" : "did you mean " + hint + "?";
        if (value.find(';') != std::string::npos) {
            note += note.empty() ? "" : " ";
            note += "a comment takes a line of its own";
        }
        Add(std::string(key) + " " + Quoted(value) + " is none of " + listed + (note.empty() ? "" : " (" + note + ")") +
            ": " + instead + ".");
    }

    // A key read as a whole number: what the reader took from a text that is none.
    void CheckWholeNumber(const char* key, const std::string& value, long long used) {
        if (value.empty() || IsWholeNumber(value)) return;
        Add(std::string(key) + " " + Quoted(value) + " is not a whole number" + CommentNote(value) + ": " +
            std::to_string(used) + " is used.");
    }

private:
    DescriptorNotes* notes_;
};

}  // namespace

std::int64_t TicksPerFrameFor(std::string_view frameRate, std::int64_t ticksPerSecond) {
    const RateText rate = ParseRate(std::string(frameRate));
    double num = rate.num, den = rate.den;
    if (rate.used == 0 || num == 0) return 0;
    if (den == 0) den = 1;
    const double ticks = static_cast<double>(ticksPerSecond) * den / num;
    // A negative, infinite or undefined rate has no frame duration; nor has one that no 64-bit
    // tick count can hold.
    if (!(ticks >= 0) || ticks >= 9223372036854775808.0) return 0;
    return static_cast<std::int64_t>(ticks);
}

int ReadDescriptor(ClipRecord& record, DescriptorNotes* notes) {
    const std::string descriptor = platform::FromHostText(record.descriptorPath, kPathCapacity);
    const platform::ProfileFile file = platform::ProfileFile::Load(descriptor);
    SourceSettings& settings = record.frameSource->settings;
    Remarks remarks(notes);
    remarks.CheckKeys(file, kVideo, kVideoKeys, kAudio, kAudioKeys);
    remarks.CheckKeys(file, kAudio, kAudioKeys, kVideo, kVideoKeys);

    auto text = [&](const char* section, const char* key, const char* fallback = "") {
        return file.GetString(section, key, fallback);
    };
    // A whole number as the host's integer reader gives it, with a remark when the text is none.
    auto number = [&](const char* section, const char* key, int fallback) {
        const int value = file.GetInt(section, key, fallback);
        remarks.CheckWholeNumber(key, text(section, key), value);
        return value;
    };
    auto flag = [&](const char* key, const char* fallback) {
        const std::string value = text(kVideo, key, fallback);
        const bool on = IsOn(value);
        if (!value.empty() && !Is(value, "true") && !Is(value, "false") && !IsWholeNumber(value)) {
            remarks.Add(std::string(key) + " " + Quoted(value) + " is neither true, false nor a number" +
                        CommentNote(value) + ": " + (on ? "true" : "false") + " is used.");
        }
        return on;
    };
    bool namesFit = true;
    auto resolve = [&](const char* section, const char* key) {
        std::string path = ResolveFileName(descriptor, text(section, key));
        if (!Fits(path)) {
            namesFit = false;
            path.clear();
        }
        return path;
    };

    const std::string platformName = text(kVideo, "platform");
    if (Is(platformName, "sw")) settings.impl = MFX_IMPL_SOFTWARE;
    else if (Is(platformName, "hw")) settings.impl = MFX_IMPL_HARDWARE_ANY;
    remarks.CheckWord("platform", platformName, {"sw", "hw"}, "sw, hw", "the default is used");

    const std::string memory = text(kVideo, "memory");
    if (Is(memory, "d3d") || Is(memory, "d3d9")) settings.memoryType = kMemoryD3D9;
    else if (Is(memory, "d3d11")) settings.memoryType = kMemoryD3D11;
    else settings.memoryType = kMemorySystem;
    remarks.CheckWord("memory", memory, {"system", "d3d9", "d3d11", "d3d"}, "system, d3d9, d3d11", "system is used");

    settings.asyncDepth = static_cast<std::uint16_t>(number(kVideo, "async", 4));

    settings.inputFiles.clear();
    const std::string video = resolve(kVideo, "filename");
    if (!video.empty()) {
        SetPath(record.videoPath, video);
        settings.inputFiles.push_back(video);
    }
    const std::string dependent = resolve(kVideo, "filename_dep");
    if (!dependent.empty()) {
        SetPath(record.dependentPath, dependent);
        settings.inputFiles.push_back(dependent);
    }
    SetPath(record.logPath, resolve(kVideo, "log_file"));

    settings.codec = 0;
    settings.mvcFlags = 0;
    const std::string codec = text(kVideo, "codec");
    if (Is(codec, "mpeg2")) settings.codec = MFX_CODEC_MPEG2;
    else if (Is(codec, "h264")) settings.codec = MFX_CODEC_AVC;
    else if (Is(codec, "mvc")) {
        settings.codec = MFX_CODEC_AVC;
        settings.mvcFlags = kMvcStereo;
    } else if (Is(codec, "vc1")) settings.codec = MFX_CODEC_VC1;
    else if (Is(codec, "jpeg")) settings.codec = MFX_CODEC_JPEG;
    // Any other word means raw frames; "raw" and "yv12" say so on purpose.
    remarks.CheckWord("codec", codec, {"mpeg2", "h264", "mvc", "vc1", "jpeg", "raw", "yv12"},
                      "mpeg2, h264, mvc, vc1, jpeg", "the clip is read as raw YV12 frames");

    record.width = number(kVideo, "width", 0);
    record.height = number(kVideo, "height", 0);

    std::int64_t ticksPerSecond = 0;
    if (record.timeSuite && record.timeSuite->GetTicksPerSecond &&
        record.timeSuite->GetTicksPerSecond(&ticksPerSecond) != host::kSuiteSuccess) {
        ticksPerSecond = 0;
    }
    const std::string frameRate = text(kVideo, "frame_rate");
    record.ticksPerFrame = TicksPerFrameFor(frameRate.empty() ? "0" : frameRate, ticksPerSecond);
    if (const RateText rate = ParseRate(frameRate); !frameRate.empty() && rate.used < frameRate.size()) {
        const std::string used = frameRate.substr(0, rate.used);
        remarks.Add("frame_rate " + Quoted(frameRate) + " is not a number" + CommentNote(frameRate) + ": " +
                    (record.ticksPerFrame > 0 ? used + " is used." : "no frame rate is used."));
    }

    const std::string fieldType = text(kVideo, "field_type");
    record.fieldType = Is(fieldType, "TFF") ? kTopFieldFirst : Is(fieldType, "BFF") ? kBottomFieldFirst : kProgressive;
    remarks.CheckWord("field_type", fieldType, {"TFF", "BFF", "progressive"}, "TFF, BFF, progressive",
                      "progressive is used");

    const std::string par = text(kVideo, "PAR");
    if (!ReadPar(par.empty() ? "1:1" : par, record.parNum, record.parDen)) {
        remarks.Add("PAR " + Quoted(par) + " is not two whole numbers num:den of at least 1" + CommentNote(par) + ": " +
                    std::to_string(record.parNum) + ":" + std::to_string(record.parDen) + " is used.");
    }

    settings.outputFourCC = MFX_FOURCC_YV12;
    settings.outputEnabled = true;
    settings.layout = kLayoutNone;
    settings.writerFlags = 0;
    // Read for every clip, so that their mistakes are said whatever the codec.
    const bool swap = flag("swapLR", "");
    const std::string layout = text(kVideo, "layout");
    remarks.CheckWord("layout", layout, {"sbs", "tab", "l", "r", "left", "right"}, "sbs, tab, l, r",
                      "the views become two streams");
    if (settings.mvcFlags & kMvcStereo) {
        settings.viewCount = 2;
        if (settings.inputFiles.size() > 2) settings.inputFiles.resize(2);
        if (Is(layout, "sbs")) {
            settings.layout = kLayoutSideBySide;
            settings.writerFlags = kWriterSideBySide;
        } else if (Is(layout, "tab")) {
            settings.layout = kLayoutTopBottom;
            settings.writerFlags = kWriterTopBottom;
        } else if (Is(layout, "l") || Is(layout, "left")) {
            settings.layout = kLayoutLeftOnly;
            settings.writerFlags = kWriterTopBottom;
        } else if (Is(layout, "r") || Is(layout, "right")) {
            settings.layout = kLayoutRightOnly;
            settings.writerFlags = kWriterTopBottom;
        }
        if (swap && settings.writerFlags != 0) settings.writerFlags |= kWriterSwapViews;
    } else {
        settings.viewCount = 1;
        if (settings.inputFiles.size() > 1) settings.inputFiles.resize(1);
    }

    const std::string container = text(kVideo, "container");
    settings.isTransportStream = Is(container, "TS") || Is(container, "MTS") || Is(container, "M2TS");
    settings.isAvi = Is(container, "AVI");
    const char* plainStream = settings.codec != 0 ? "the file is read as an elementary stream"
                                                  : "the file is read as raw YV12 frames";
    remarks.CheckWord("container", container, {"TS", "MTS", "M2TS", "AVI"}, "TS, MTS, M2TS, AVI", plainStream);
    if (settings.isAvi && settings.codec != MFX_CODEC_JPEG)
        remarks.Add("container \"AVI\" is read with codec jpeg only: " + std::string(plainStream) + ".");

    // Taken as unsigned, as the host's integer reader gives it; a negative text is no cache
    // length, so it gets the smallest cache rather than one of billions of frames.
    const int cache = file.GetInt(kVideo, "cache", 0);
    settings.cacheSize = cache > 1 ? cache : 1;
    remarks.CheckWholeNumber("cache", text(kVideo, "cache"), settings.cacheSize);

    record.frameCount = number(kVideo, "num_frames", 0);
    settings.frameCount = record.frameCount;
    const std::string countedSize = text(kVideo, kCountedSizeKey);
    if (notes && !countedSize.empty()) {
        // Media files outgrow an int: read as a 64-bit count; what is not one cannot match.
        notes->countedSize = IsWholeNumber(countedSize) ? std::strtoll(countedSize.c_str(), nullptr, 10) : 0;
    }
    remarks.CheckWholeNumber(kCountedSizeKey, countedSize, 0);
    settings.reload = flag("reload", "true");
    // A host program may choose for one run how requests behind the cache are answered.
    const char* seekOverride = std::getenv("QIVO_SEEK");
    const std::string seek = seekOverride && *seekOverride ? std::string(seekOverride) : text(kVideo, "seek", "start");
    settings.seek = Is(seek, "start") ? SeekMode::kStart : Is(seek, "keyframe") ? SeekMode::kKeyframe : SeekMode::kUnknown;
    // Restarts read the clip's keyframe index from beside its descriptor, named after it.
    settings.keyframeIndexPath = descriptor.empty() ? std::string() : descriptor + ".idx";

    SetPath(record.audioPath, resolve(kAudio, "filename"));
    const std::string audioContainer = text(kAudio, "container");
    record.audioContainer = Is(audioContainer, "TS") || Is(audioContainer, "MTS") || Is(audioContainer, "M2TS")
                                ? kAudioTransportStream
                                : Is(audioContainer, "AVI") ? kAudioAvi : kAudioRawPcm;
    remarks.CheckWord("container", audioContainer, {"TS", "MTS", "M2TS", "AVI"}, "TS, MTS, M2TS, AVI",
                      "the audio is read as raw PCM");
    record.audioTrack = number(kAudio, "track", 0);
    record.sampleRate = number(kAudio, "sample_rate", 0);
    record.channelCount = number(kAudio, "num_channels", 0);
    record.bitDepth = number(kAudio, "bit_depth", 0);
    const std::string endian = text(kAudio, "endian");
    record.bigEndian = Is(endian, "big");
    remarks.CheckWord("endian", endian, {"big", "little"}, "big, little", "little is used");

    if (notes) {
        notes->width = text(kVideo, "width");
        notes->height = text(kVideo, "height");
        notes->frameRate = frameRate;
        notes->fieldType = fieldType;
        notes->par = par;
    }

    if (!namesFit) {
        record.videoPath[0] = 0;
        settings.inputFiles.clear();
        return kNameTooLong;
    }
    return 0;
}

bool WriteFrameCount(const ClipRecord& record, std::int32_t frameCount, std::int64_t mediaSize) {
    const std::string descriptor = platform::FromHostText(record.descriptorPath, kPathCapacity);
    if (!platform::WriteProfileString(descriptor, kVideo, "num_frames", std::to_string(frameCount))) return false;
    return mediaSize < 0 ||
           platform::WriteProfileString(descriptor, kVideo, kCountedSizeKey, std::to_string(mediaSize));
}

}  // namespace qivo
