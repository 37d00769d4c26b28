#include "importer/ClipOpen.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "common/FileAccess.h"
#include "importer/ClipAudio.h"
#include "importer/ClipMessages.h"
#include "importer/ClipRecord.h"
#include "importer/FileType.h"
#include "importer/HostSuites.h"
#include "importer/PrivateDataLock.h"
#include "importer/ReadDescriptor.h"
#include "input/CAviFeeder.h"
#include "input/CTSDemuxFeeder.h"
#include "input/EsPictureCounter.h"
#include "input/KeyframeIndexFile.h"
#include "input/KeyframeIndexer.h"
#include "input/StreamTypes.h"
#include "platform/Diagnostics.h"
#include "platform/StdioFile.h"
#include "platform/Utf.h"
#include "source/CountRawFrames.h"

namespace qivo {
namespace {

// Largest side of an uncompressed picture: larger ones come from a typing error, and their
// planes would not fit the host's frame buffers.
constexpr std::int32_t kMaxPictureSide = 16384;

// Copies the host's path unless the host gave none.
void CopyHostPath(const char16_t* hostPath, char16_t (&into)[kPathCapacity]) {
    if (hostPath[0] == 0) return;
    std::size_t n = 0;
    while (n + 1 < kPathCapacity && hostPath[n]) {
        into[n] = hostPath[n];
        ++n;
    }
    into[n] = 0;
}

std::string Utf8(const char16_t (&path)[kPathCapacity]) { return platform::FromHostText(path, kPathCapacity); }

void OpenLogFile(ClipRecord& record) {
    const std::string path = Utf8(record.logPath);
    if (path.empty()) return;
    record.logFile.reset(platform::OpenStdioFile(path, "w"));
    record.frameSource->logFile = record.logFile.get();
}

// Counts beyond the record's field are kept as its largest. The media file's size goes beside
// the count, taken before the count was made: a file that was still growing while it was
// counted has another size at the next open, and is counted again.
void StoreFrameCount(ClipRecord& record, std::int64_t counted, std::int64_t mediaSize) {
    const auto frames = static_cast<std::int32_t>(std::min<std::int64_t>(counted, std::numeric_limits<std::int32_t>::max()));
    record.frameCount = frames;
    record.frameSource->settings.frameCount = frames;
    if (!WriteFrameCount(record, frames, mediaSize)) {
        const int error = errno;
        LogLine(record, "Cannot store num_frames in " + Utf8(record.descriptorPath) + ": " +
                            std::strerror(error) + "\n");
    }
}

// A count the importer stored is kept only while the media file has the size it was counted
// at; a count without a size (typed by hand, or stored before sizes were) is trusted.
void ForgetStaleCount(ClipRecord& record, const DescriptorNotes& notes, std::int64_t mediaSize) {
    if (record.frameCount <= 0 || notes.countedSize < 0 || mediaSize < 0 || mediaSize == notes.countedSize) return;
    LogLine(record, "The media file has " + std::to_string(mediaSize) + " bytes, " + std::to_string(notes.countedSize) +
                        " when its " + std::to_string(record.frameCount) + " pictures were counted: counting again.\n");
    record.frameCount = 0;
    record.frameSource->settings.frameCount = 0;
}

// With restarts at keyframes, the counting pass over H.264 or MPEG-2 indexes the keyframes as it
// goes, and the index is kept beside the descriptor, where the frame source's first restart
// finds it. The pictures counted (a transport stream's PES packets, or an elementary stream's
// pictures); kNotIndexed for a clip without an index, kUnread when the file could not be read
// (which the log says).
constexpr std::int64_t kNotIndexed = -1;
constexpr std::int64_t kUnread = -2;
std::int64_t CountAndIndex(ClipRecord& record) {
    const SourceSettings& settings = record.frameSource->settings;
    if (settings.seek != SeekMode::kKeyframe || !KeyframeIndexer::Indexes(settings.codec) || settings.mvcFlags != 0 ||
        settings.inputFiles.size() != 1 || settings.keyframeIndexPath.empty() || IsPipePath(settings.inputFiles.front()))
        return kNotIndexed;
    const std::string& file = settings.inputFiles.front();
    KeyframeIndexFile::Media media;
    const bool described = KeyframeIndexFile::Describe(file, settings.codec, settings.isTransportStream, &media);
    KeyframeIndex index;
    std::string error;
    std::int64_t units = 0;
    if (!KeyframeIndexer::Build(file, settings.codec, settings.isTransportStream, &index, &error, &units)) {
        LogError(record, error + ".");
        return kUnread;
    }
    if (described && !KeyframeIndexFile::Write(settings.keyframeIndexPath, media, index)) {
        const int cause = errno;
        LogLine(record, "Cannot keep the keyframe index in " + settings.keyframeIndexPath + ": " + std::strerror(cause) + "\n");
    }
    return settings.isTransportStream ? units : index.pictures;
}

// A transport stream does not say how many pictures it holds: one full pass counts them, and
// the count is kept in the descriptor so that later opens skip the pass. A pipe cannot be read
// twice, so it is never counted.
void CountTransportStreamFrames(ClipRecord& record, std::int64_t mediaSize) {
    const SourceSettings& settings = record.frameSource->settings;
    const std::uint8_t streamType = StreamTypeOf(settings.codec);
    if (settings.frameCount > 0 || !settings.isTransportStream || streamType == 0 ||
        settings.inputFiles.empty() || IsPipePath(settings.inputFiles.front())) {
        return;
    }
    if (const std::int64_t counted = CountAndIndex(record); counted != kNotIndexed) {
        if (counted >= 0) StoreFrameCount(record, counted, mediaSize);
        return;
    }
    CTSDemuxFeeder feeder;
    feeder.SetTsStream(settings.inputFiles.front(), streamType);
    if (!feeder.Start()) {
        const int error = errno;
        LogError(record, "Cannot read " + settings.inputFiles.front() + " to count its pictures: " +
                             std::strerror(error) + ".");
        return;
    }
    constexpr std::uint32_t kPassBlock = 1048576;
    while (feeder.Read(nullptr, kPassBlock, nullptr)) {
    }
    feeder.Stop();
    StoreFrameCount(record, feeder.countedFrames, mediaSize);
}

// An AVI file's pictures are its video chunks: their headers are counted, with the payloads
// passed over, unless the descriptor states the count. The count is kept as a transport
// stream's is; a pipe is never counted.
void CountAviFrames(ClipRecord& record, std::int64_t mediaSize) {
    const SourceSettings& settings = record.frameSource->settings;
    if (settings.frameCount > 0 || settings.codec != MFX_CODEC_JPEG || settings.inputFiles.empty() ||
        !CAviFeeder::IsAviFile(settings.inputFiles.front()))
        return;
    const std::int64_t counted = CAviFeeder::CountPictures(settings.inputFiles.front());
    // One that cannot be read as an AVI file is refused by its reader with the reason.
    if (counted > 0) StoreFrameCount(record, counted, mediaSize);
}

// An elementary stream does not say how many pictures it holds either: its start codes and
// headers are read (nothing is decoded), and the count is kept as a transport stream's is. A
// stream in which no picture is found keeps no count, and is refused as before; a pipe is never
// counted.
void CountElementaryStreamFrames(ClipRecord& record, std::int64_t mediaSize) {
    const SourceSettings& settings = record.frameSource->settings;
    if (settings.frameCount > 0 || settings.codec == 0 || settings.isTransportStream || settings.isAvi ||
        settings.inputFiles.empty() || IsPipePath(settings.inputFiles.front()))
        return;
    // Two-file stereo: the base view's file, whose pictures the views' pairs follow.
    const std::string& file = settings.inputFiles.front();
    if (settings.codec == MFX_CODEC_JPEG && CAviFeeder::IsAviFile(file)) return;
    if (const std::int64_t indexed = CountAndIndex(record); indexed != kNotIndexed) {
        if (indexed > 0) StoreFrameCount(record, indexed, mediaSize);
        return;
    }
    const std::int64_t counted = EsPictureCounter::CountFile(file, settings.codec);
    if (counted < 0) {
        const int error = errno;
        LogError(record, "Cannot read " + file + " to count its pictures: " + std::strerror(error) + ".");
        return;
    }
    if (counted > 0) StoreFrameCount(record, counted, mediaSize);
}

// Uncompressed clips are read straight from the file; their picture and timing come only from
// the descriptor, so without a size or a rate no frame can be found. Odd sizes have no whole
// chroma rows, and planes the host could not hold are refused.
bool SetUpRawVideo(ClipRecord& record, platform::NativeHandle file, bool firstOpen) {
    if (record.width <= 0 || record.height <= 0 || record.width % 2 || record.height % 2 ||
        record.width > kMaxPictureSide || record.height > kMaxPictureSide) {
        LogError(record, "An uncompressed clip needs an even \"width\" and \"height\" of at most " +
                             std::to_string(kMaxPictureSide) + " in section \"Video\".");
        return false;
    }
    if (record.ticksPerFrame <= 0) {
        LogError(record, "An uncompressed clip needs a \"frame_rate\" in section \"Video\".");
        return false;
    }
    if (record.frameCount == 0) {
        const std::int64_t mediaSize = platform::FileSize(file);
        const std::int32_t frames = CountRawFrames(file, record.width, record.height);
        if (frames < 0) {
            LogError(record, "Cannot learn the size of " + Utf8(record.videoPath) + ".");
            return false;
        }
        StoreFrameCount(record, frames, mediaSize);
    } else if (firstOpen) {
        const std::int32_t inFile = CountRawFrames(file, record.width, record.height);
        if (inFile >= 0 && inFile < record.frameCount) {
            const std::string black = inFile == record.frameCount - 1
                                          ? "frame " + std::to_string(inFile) + " is black"
                                          : "frames " + std::to_string(inFile) + " to " +
                                                std::to_string(record.frameCount - 1) + " are black";
            LogWarning(record, "The file holds " + std::to_string(inFile) + " pictures, \"num_frames\" says " +
                                   std::to_string(record.frameCount) + ": " + black + ".");
        }
    }
    record.videoPresent = 1;
    return true;
}

std::int64_t TicksPerSecond(const ClipRecord& record) {
    std::int64_t ticks = 0;
    if (!record.timeSuite || !record.timeSuite->GetTicksPerSecond ||
        record.timeSuite->GetTicksPerSecond(&ticks) != host::kSuiteSuccess)
        return 0;
    return ticks;
}

// The picture as the descriptor gave it, before the stream's own figures replace it.
struct GivenPicture {
    std::int32_t width, height;
    std::int64_t ticksPerFrame;
    std::int32_t fieldType;
    std::int32_t parNum, parDen;
};

const char* FieldTypeWord(std::int32_t fieldType) {
    return fieldType == kTopFieldFirst ? "TFF" : fieldType == kBottomFieldFirst ? "BFF" : "progressive";
}

// One warning for each key the descriptor gives and the stream states otherwise: the stream's
// figure is used, and the user learns that the descriptor's is not.
void WarnOfOverrides(const ClipRecord& record, const DescriptorNotes& notes, const GivenPicture& given,
                     const std::string& streamRate) {
    auto say = [&](const char* key, const std::string& text, const std::string& stream) {
        LogWarning(record,
                   std::string(key) + " " + text + " given, the stream says " + stream + "; the stream's is used.");
    };
    if (!notes.width.empty() && given.width != record.width) say("width", notes.width, std::to_string(record.width));
    if (!notes.height.empty() && given.height != record.height)
        say("height", notes.height, std::to_string(record.height));
    if (!notes.frameRate.empty() && !streamRate.empty() && given.ticksPerFrame != record.ticksPerFrame)
        say("frame_rate", notes.frameRate, streamRate);
    if (!notes.fieldType.empty() && given.fieldType != record.fieldType)
        say("field_type", notes.fieldType, FieldTypeWord(record.fieldType));
    // 32:22 is the aspect of 16:11.
    if (!notes.par.empty() && std::int64_t{given.parNum} * record.parDen != std::int64_t{given.parDen} * record.parNum)
        say("PAR", notes.par, std::to_string(record.parNum) + ":" + std::to_string(record.parDen));
}

// Compressed clips take their picture from the decoder: size, field order, and the rate and
// aspect where the stream states them. A stream without timing (motion JPEG, H.264 without
// timing information) keeps the descriptor's "frame_rate" and "PAR". `notes` (at the first
// open) are the descriptor's texts, which get a warning where the stream differs.
bool SetUpCompressedVideo(ClipRecord& record, const DescriptorNotes* notes) {
    FrameSource& source = *record.frameSource;
    const GivenPicture given{record.width,     record.height, record.ticksPerFrame,
                             record.fieldType, record.parNum, record.parDen};
    std::string streamRate;
    if (source.settings.seek == SeekMode::kUnknown) {
        LogError(record, "\"seek\" in section \"Video\" takes \"start\" or \"keyframe\".");
        return false;
    }
    // The frame source states the reasons of a failed open in the clip's log.
    if (source.Open() != 0) return false;
    record.width = source.width;
    record.height = source.height;

    // In two-stream stereo mode the source counts each view as a frame: a stream's picture
    // lasts two of them.
    const std::uint32_t viewsPerPicture = IsTwoStreamStereo(source) ? 2 : 1;
    if (source.rateNumerator != 0 && source.rateDenominator != 0) {
        const std::uint32_t perStream = source.rateNumerator / viewsPerPicture;
        const std::int64_t ticksPerSecond = TicksPerSecond(record);
        if (perStream == 0 || ticksPerSecond <= 0) {
            LogError(record, "The stream's frame rate " + std::to_string(source.rateNumerator) + "/" +
                                 std::to_string(source.rateDenominator) + " gives no frame duration.");
            return false;
        }
        streamRate = std::to_string(perStream) +
                     (source.rateDenominator == 1 ? "" : "/" + std::to_string(source.rateDenominator));
        const __int128 ticks = static_cast<__int128>(source.rateDenominator) * ticksPerSecond / perStream;
        record.ticksPerFrame = ticks > std::numeric_limits<std::int64_t>::max()
                                   ? std::numeric_limits<std::int64_t>::max()
                                   : static_cast<std::int64_t>(ticks);
    }
    if (record.ticksPerFrame <= 0) {
        LogError(record, "The stream states no frame rate: the clip needs a \"frame_rate\" in section \"Video\".");
        return false;
    }

    const std::uint32_t image = source.imageType;
    if ((image & FrameSource::kFieldBased) && (image & FrameSource::kTopFieldFirst))
        record.fieldType = kTopFieldFirst;
    else if ((image & FrameSource::kFieldBased) && (image & FrameSource::kBottomFieldFirst))
        record.fieldType = kBottomFieldFirst;
    else
        record.fieldType = kProgressive;

    if (source.aspectFromStream) {
        record.parNum = static_cast<std::int32_t>(source.parWidth);
        record.parDen = static_cast<std::int32_t>(source.parHeight);
    }
    if (notes) WarnOfOverrides(record, *notes, given, streamRate);
    record.videoPresent = 1;
    return true;
}

void CloseFile(host::FileRef* file) {
    if (file && *file != host::kInvalidFileRef) {
        platform::FileHandle(platform::HandleFromInteger(*file)).Close();
        *file = host::kInvalidFileRef;
    }
}

}  // namespace

host::MemoryHandle CreateClipRecord(const host::MemoryFuncs& memory) {
    host::MemoryHandle handle = memory.newHandle(ClipRecord::kHandleSize);
    if (!handle) return nullptr;
    PrivateDataLock lock(&memory, handle);
    if (!lock.Data()) {
        memory.disposeHandle(handle);
        return nullptr;
    }
    std::memset(lock.Data(), 0, ClipRecord::kHandleSize);
    ClipRecord* record = new (lock.Data()) ClipRecord();
    record->frameSource = std::make_unique<FrameSource>();
    return handle;
}

std::int32_t OpenClip(const host::StandardParams* stdParms, host::FileRef* file, host::OpenRecord* open) {
    const host::MemoryFuncs* memory = MemoryFunctions(stdParms);
    if (!memory || !open) return host::kResultCannotOpen;

    const bool firstOpen = open->privateData == nullptr;
    if (firstOpen) {
        open->privateData = CreateClipRecord(*memory);
        if (!open->privateData) return host::kResultCannotOpen;
    }
    PrivateDataLock lock(memory, open->privateData);
    ClipRecord* record = lock.Record();
    if (!record) return host::kResultCannotOpen;

    int descriptorStatus = 0;
    DescriptorNotes notes;
    if (firstOpen) {
        AcquireSuites(stdParms, *record);
        CopyHostPath(open->path, record->descriptorPath);
        descriptorStatus = ReadDescriptor(*record, &notes);
        // Before the media file, so that a missing one is explained in the clip's log.
        OpenLogFile(*record);
        for (const std::string& warning : notes.warnings) LogWarning(*record, warning);
    }
    if (!record->frameSource) return host::kResultCannotOpen;

    const std::string videoPath = Utf8(record->videoPath);
    if (videoPath.empty()) {
        LogError(*record, descriptorStatus == kNameTooLong
                              ? "A file name in " + Utf8(record->descriptorPath) +
                                    " is longer than the host's " + std::to_string(kPathCapacity - 1) + " characters."
                              : "The descriptor " + Utf8(record->descriptorPath) +
                                    " names no video file (\"filename\" in section \"Video\").");
        return host::kResultCannotOpen;
    }
    platform::FileHandle video = OpenForReading(videoPath);
    if (!video) {
        const int error = errno;
        LogError(*record, "Cannot open video file " + videoPath + ": " + std::strerror(error) + ".");
        return host::kResultCannotOpen;
    }
    const platform::NativeHandle media = video.release();
    if (file) *file = platform::HandleToInteger(media);
    open->fileRef = platform::HandleToInteger(media);
    CopyHostPath(open->path, record->descriptorPath);
    open->fileType = kQivoFileType;

    if (firstOpen) {
        // Taken before any count: a file still being written is larger at the next open.
        // A pipe has none (-1).
        const std::int64_t mediaSize = platform::FileSize(media);
        ForgetStaleCount(*record, notes, mediaSize);
        CountAviFrames(*record, mediaSize);
        CountTransportStreamFrames(*record, mediaSize);
        CountElementaryStreamFrames(*record, mediaSize);
    }

    record->videoPresent = 0;
    const bool videoReady = record->frameSource->settings.codec != 0
                                ? SetUpCompressedVideo(*record, firstOpen ? &notes : nullptr)
                                : SetUpRawVideo(*record, media, firstOpen);
    if (!videoReady) return host::kResultCannotOpen;
    if (!SetUpAudio(*record)) return host::kResultCannotOpen;
    return host::kResultSuccess;
}

std::int32_t QuietClip(const host::StandardParams* stdParms, host::FileRef* file, host::MemoryHandle privateData) {
    {
        PrivateDataLock lock(MemoryFunctions(stdParms), privateData);
        if (ClipRecord* record = lock.Record()) {
            if (record->audioSource) record->audioSource->Stop();
            if (record->frameSource && record->frameSource->settings.codec != 0) record->frameSource->Close();
        }
    }
    CloseFile(file);
    return host::kResultSuccess;
}

std::int32_t CloseClip(const host::StandardParams* stdParms, host::FileRef* file, host::MemoryHandle privateData) {
    if (file && *file != host::kInvalidFileRef) QuietClip(stdParms, file, privateData);

    const host::MemoryFuncs* memory = MemoryFunctions(stdParms);
    if (!memory || !privateData) return host::kResultSuccess;
    PrivateDataLock lock(memory, privateData);
    if (ClipRecord* record = lock.Record()) {
        if (record->frameSource) record->frameSource->logFile = nullptr;
        record->logFile.reset();
        ReleaseSuites(*record);
        record->audioSource.reset();
        record->frameSource.reset();
        std::destroy_at(record);
    }
    lock.Release();
    memory->disposeHandle(privateData);
    return host::kResultSuccess;
}

}  // namespace qivo
