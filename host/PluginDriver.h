#pragma once
// Sends the host's requests to an importer plug-in, filling the records as the host fills them,
// and keeps what the host keeps for an open clip: its file and its private data handle.
//
// Every record starts out full of kHostFill and only the fields the host hands over are set,
// so a plug-in that reads what the host never gave it, or an answer the plug-in never wrote,
// shows up as the pattern.

#include <cstdint>
#include <optional>
#include <string>

#include "host/Host.h"
#include "sdk/HostSdk.h"

namespace host {

// What the host keeps for one clip between requests.
struct ClipState {
    FileRef file = kInvalidFileRef;
    MemoryHandle privateData = nullptr;
    std::uint32_t fileType = 0;
};

class PluginDriver {
public:
    PluginDriver(Host& host, ImportEntryFunc entry) : host_(host), entry_(entry) {}

    std::int32_t Call(std::int32_t selector, std::intptr_t param1, std::intptr_t param2);

    // Bytes of a record the host fills before asking, wherever it hands nothing over.
    static constexpr std::uint8_t kHostFill = 0x5C;
    // A 32-bit field that still holds the pattern after a request was not written.
    static constexpr std::uint32_t kHostFill32 = 0x5C5C5C5Cu;
    std::int32_t Startup(ImportInfoRecord& info);
    std::int32_t FileFormat(std::int32_t index, FileFormatRecord& format);

    // False when the path does not fit the host's path buffer; nothing is sent then.
    static bool PathFits(const std::string& path);
    std::int32_t Open(const std::string& descriptorPath, ClipState& clip);
    std::int32_t Quiet(ClipState& clip);
    std::int32_t Close(ClipState& clip);

    // The plug-in may make the clip's private data here when no open made it; the host keeps it.
    std::int32_t ClipInfo(ClipState& clip, std::int32_t streamIndex, FileInfoRecord& info);
    // The text in a host buffer of kDescriptionSize bytes, read no further than its terminator
    // or its end.
    static constexpr std::int32_t kDescriptionSize = 256;
    std::int32_t Description(const ClipState& clip, std::string& text);
    // The record's pixel format field, written or not.
    std::int32_t PixelFormat(const ClipState& clip, std::int32_t index, std::uint32_t& pixelFormat);
    std::int32_t FrameSize(const ClipState& clip, std::int32_t index, std::int32_t& width, std::int32_t& height);
    // The label's text when the plug-in made a host string; the host disposes of the string.
    std::int32_t StreamLabel(const ClipState& clip, std::int32_t streamIndex, std::optional<std::string>& label);
    // The frame buffer the plug-in created, or null; it stays the host's until DisposeFrame.
    // A request of width and height 0 asks the plug-in to fill in the clip's size.
    std::int32_t DeliverFrame(const ClipState& clip, std::int32_t streamIndex, std::int64_t time,
                              FrameFormat& format, PPixHandle& frame);
    // One buffer per channel, each with room for `size` samples.
    std::int32_t ImportAudio(const ClipState& clip, std::int64_t position, std::uint32_t size, float** buffers);

private:
    Host& host_;
    ImportEntryFunc entry_;
};

}  // namespace host
