/*
 * Opens one clip through the shared host and serves its frames and audio. Each call takes the
 * host's lock, so the plug-in sees one request at a time.
 */
#include "mlt/ClipReader.h"

namespace qivo_mlt {

ClipReader::ClipReader(std::shared_ptr<PluginHost> host, const std::string& descriptorPath) : host_(std::move(host)) {
    std::lock_guard<std::mutex> lock(host_->Lock());
    host::HostSession& session = host_->Session();
    descriptor_ = std::make_unique<host::DescriptorToOpen>(session, descriptorPath);
    // A refused open has closed the clip again by the time the session goes, still under the lock.
    auto clip = std::make_unique<host::ClipSession>(session.GetHost(), session.Driver(), session.Trace());
    clip->Open(descriptor_->Path());
    facts_ = clip->Facts();
    session_ = std::move(clip);
}

ClipReader::~ClipReader() {
    std::lock_guard<std::mutex> lock(host_->Lock());
    // The session is closed explicitly under the lock; left to member destruction, it would close
    // after the lock is released. host_ is declared first, so it goes last, after the session.
    session_.reset();
}

void ClipReader::ReadFrame(std::int32_t stream, std::int32_t frame,
                           const std::function<void(const host::Picture&)>& take) {
    std::lock_guard<std::mutex> lock(host_->Lock());
    session_->ReadFrame(stream, frame, picture_);
    take(picture_);
}

void ClipReader::ReadAudio(std::int64_t first, std::uint32_t count, float** buffers) {
    std::lock_guard<std::mutex> lock(host_->Lock());
    session_->ReadAudio(first, count, buffers);
}

}  // namespace qivo_mlt
