/*
 * Builds each request record, sends it through the plug-in's entry point with the host's
 * parameters, and copies the answers back into the caller's values and the ClipState. The private
 * data handle that Open or ClipInfo returns is kept in ClipState and handed to each later request
 * until Close clears it. Startup, FrameSize and StreamLabel pass their record as the first
 * parameter. The other record requests pass it as the second, with an index, the clip's file, its
 * address or 0 beside it. Quiet and Close pass the file's address and the handle itself.
 */
#include "host/PluginDriver.h"

#include <cstring>

#include "platform/Utf.h"

namespace host {
namespace {

template <typename Record>
void Prefill(Record& record) {
    std::memset(&record, PluginDriver::kHostFill, sizeof record);
}

template <typename Record>
std::intptr_t Param(Record& record) {
    // The record's address travels in an integer parameter, which is how the entry point takes it.
    return reinterpret_cast<std::intptr_t>(&record);
}

}  // namespace

std::int32_t PluginDriver::Call(std::int32_t selector, std::intptr_t param1, std::intptr_t param2) {
    // Every request carries the host's parameter block from host_.Params() next to its two
    // parameters.
    return entry_(selector, host_.Params(), param1, param2);
}

std::int32_t PluginDriver::Startup(ImportInfoRecord& info) {
    Prefill(info);
    return Call(kSelStartup, Param(info), 0);
}

std::int32_t PluginDriver::FileFormat(std::int32_t index, FileFormatRecord& format) {
    // Unlike the other records, the file format record starts zeroed rather than filled with the
    // pattern.
    std::memset(&format, 0, sizeof format);
    return Call(kSelFileFormat, index, Param(format));
}

bool PluginDriver::PathFits(const std::string& path) {
    // The length is counted in UTF-16 code units and must stay strictly below capacity, so one
    // unit of the buffer is always left over.
    return platform::Utf8ToUtf16(path).size() < platform::kHostTextCapacity;
}

std::int32_t PluginDriver::Open(const std::string& descriptorPath, ClipState& clip) {
    // Zero-initialized; only the file, the private data and the path are set.
    OpenRecord record{};
    record.fileRef = clip.file;
    record.privateData = clip.privateData;
    platform::ToHostText(descriptorPath, record.path, platform::kHostTextCapacity);
    // The plug-in gets the address of clip.file, so it can write the file reference straight into
    // ClipState.
    const std::int32_t result = Call(kSelOpen, reinterpret_cast<std::intptr_t>(&clip.file), Param(record));
    // The plug-in may create the private data even when the open fails; the host keeps it for
    // the close that follows.
    clip.privateData = record.privateData;
    // The file type is copied whatever the result; OpenCommand reads it only after a successful
    // open.
    clip.fileType = record.fileType;
    return result;
}

std::int32_t PluginDriver::Quiet(ClipState& clip) {
    return Call(kSelQuiet, reinterpret_cast<std::intptr_t>(&clip.file),
                reinterpret_cast<std::intptr_t>(clip.privateData));
}

std::int32_t PluginDriver::Close(ClipState& clip) {
    const std::int32_t result = Call(kSelClose, reinterpret_cast<std::intptr_t>(&clip.file),
                                     reinterpret_cast<std::intptr_t>(clip.privateData));
    // Cleared whatever the plug-in answered, so the handle is never passed again after a close.
    clip.privateData = nullptr;
    return result;
}

std::int32_t PluginDriver::ClipInfo(ClipState& clip, std::int32_t streamIndex, FileInfoRecord& info) {
    Prefill(info);
    info.privateData = clip.privateData;
    info.streamIndex = streamIndex;
    const std::int32_t result = Call(kSelClipInfo, 0, Param(info));
    // Copied back because the plug-in may create or replace the handle in this request.
    clip.privateData = info.privateData;
    return result;
}

std::int32_t PluginDriver::Description(const ClipState& clip, std::string& text) {
    char buffer[kDescriptionSize];
    // Any bytes the plug-in does not write keep the pattern.
    std::memset(buffer, kHostFill, sizeof buffer);
    DescriptionRecord record;
    Prefill(record);
    record.privateData = clip.privateData;
    record.bufferSize = kDescriptionSize;
    record.buffer = buffer;
    const std::int32_t result = Call(kSelDescription, 0, Param(record));
    // strnlen stops at the first zero byte or after 256 bytes, so a buffer the plug-in did not
    // terminate yields all 256 bytes, pattern included.
    text.assign(buffer, strnlen(buffer, sizeof buffer));
    return result;
}

std::int32_t PluginDriver::PixelFormat(const ClipState& clip, std::int32_t index, std::uint32_t& pixelFormat) {
    PixelFormatRecord record;
    Prefill(record);
    record.privateData = clip.privateData;
    const std::int32_t result = Call(kSelPixelFormat, index, Param(record));
    pixelFormat = record.pixelFormat;
    return result;
}

std::int32_t PluginDriver::FrameSize(const ClipState& clip, std::int32_t index, std::int32_t& width,
                                     std::int32_t& height) {
    FrameSizeRecord record;
    Prefill(record);
    record.privateData = clip.privateData;
    record.index = index;
    const std::int32_t result = Call(kSelFrameSize, Param(record), 0);
    width = record.width;
    height = record.height;
    return result;
}

std::int32_t PluginDriver::StreamLabel(const ClipState& clip, std::int32_t streamIndex,
                                       std::optional<std::string>& label) {
    StreamLabelRecord record;
    Prefill(record);
    record.privateData = clip.privateData;
    record.streamIndex = streamIndex;
    const std::int32_t result = Call(kSelStreamLabel, Param(record), 0);
    // The pattern names no string the host made, so an untouched field reads as no label.
    label = host_.Text(record.label);
    if (label) host_.DisposeString(record.label);
    return result;
}

std::int32_t PluginDriver::DeliverFrame(const ClipState& clip, std::int32_t streamIndex, std::int64_t time,
                                        FrameFormat& format, PPixHandle& frame) {
    SourceVideoRecord record;
    Prefill(record);
    record.privateData = clip.privateData;
    record.streamIndex = streamIndex;
    record.time = time;
    record.formats = &format;
    // Set to null before the request, so a plug-in that makes no frame leaves it null.
    frame = nullptr;
    record.frame = &frame;
    // Unlike Quiet and Close, this request gets the clip's file by value rather than its address.
    return Call(kSelDeliverFrame, clip.file, Param(record));
}

std::int32_t PluginDriver::ImportAudio(const ClipState& clip, std::int64_t position, std::uint32_t size,
                                       float** buffers) {
    AudioRequestRecord record;
    Prefill(record);
    record.position = position;
    record.size = size;
    // The caller owns the buffers; only their addresses go into the record.
    record.buffers = buffers;
    record.privateData = clip.privateData;
    return Call(kSelImportAudio, 0, Param(record));
}

}  // namespace host
