#pragma once
// One clip opened through the shared plug-in host and asked in the host's order: open, clip
// information, picture format and size, description, labels; then frames and audio on demand,
// from any thread; quiet and close when it goes. Every request holds the host's lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/ClipSession.h"
#include "host/DescriptorToOpen.h"
#include "host/Picture.h"
#include "mlt/PluginHost.h"

namespace qivo_mlt {

class ClipReader {
public:
    // Opens the clip; bare media is opened through a descriptor probed from it (Notice() says
    // so). Throws host::HostError for a path the plug-in does not take and media the probe
    // does not recognise, and for a refused open with the clip log's failure lines.
    ClipReader(std::shared_ptr<PluginHost> host, const std::string& descriptorPath);
    ~ClipReader();
    ClipReader(const ClipReader&) = delete;
    ClipReader& operator=(const ClipReader&) = delete;

    // What the plug-in said when the clip was opened; it does not change.
    const host::ClipFacts& Facts() const { return facts_; }
    // For the user when the clip was probed from bare media; empty otherwise.
    const std::string& Notice() const { return descriptor_->Notice(); }

    // The frame's picture, packed planar 4:2:0, handed to `take` while the lock is still held.
    // Throws host::HostError when the plug-in refuses the frame or delivers no picture.
    void ReadFrame(std::int32_t stream, std::int32_t frame, const std::function<void(const host::Picture&)>& take);
    // `count` samples from sample `first` into one buffer per channel. Throws host::HostError
    // when the plug-in refuses.
    void ReadAudio(std::int64_t first, std::uint32_t count, float** buffers);

private:
    std::shared_ptr<PluginHost> host_;
    // Kept while the clip is open: the importer writes its log beside it.
    std::unique_ptr<host::DescriptorToOpen> descriptor_;
    std::unique_ptr<host::ClipSession> session_;
    host::ClipFacts facts_;
    host::Picture picture_;  // reused from frame to frame, under the lock
};

}  // namespace qivo_mlt
