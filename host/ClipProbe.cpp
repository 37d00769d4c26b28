#include "host/ClipProbe.h"

#include <filesystem>

#include "host/ClipLog.h"
#include "host/ClipSession.h"
#include "host/HostError.h"
#include "host/ScratchFolder.h"
#include "platform/FileHandle.h"
#include "platform/Utf8Path.h"

namespace host {
namespace {

std::string AbsoluteName(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(platform::PathFromUtf8(path), error);
    return error ? path : platform::Utf8FromPath(absolute.lexically_normal());
}

// The first folder of an absolute path ("home" of /home/user/clip.ts).
std::string TopFolder(const std::filesystem::path& absolute) {
    auto part = absolute.begin();
    return part != absolute.end() && ++part != absolute.end() ? platform::Utf8FromPath(*part) : std::string();
}

// The name of the media as a descriptor at descriptorPath holds it: relative to the
// descriptor's folder, where the importer looks for relative names, so that the two can move
// together; absolute when the way between them leads through the root (/tmp/clip.qivo and
// /media/card/clip.mts belong to different places and do not move together).
std::string NameFor(const std::string& media, const std::string& descriptorPath) {
    const std::string absolute = AbsoluteName(media);
    if (descriptorPath.empty()) return absolute;
    const std::filesystem::path folder = platform::PathFromUtf8(AbsoluteName(descriptorPath)).parent_path();
    const std::filesystem::path mediaPath = platform::PathFromUtf8(absolute);
    if (TopFolder(folder) != TopFolder(mediaPath)) return absolute;
    const std::filesystem::path relative = mediaPath.lexically_relative(folder);
    return relative.empty() ? absolute : platform::Utf8FromPath(relative);
}

const char* FieldTypeWord(std::int32_t fieldType) {
    return fieldType == 1 ? "TFF" : fieldType == 2 ? "BFF" : "progressive";
}

}  // namespace

ClipProbe::ClipProbe(std::string media, std::string dependent)
    : mediaPath_(std::move(media)), dependentPath_(std::move(dependent)) {
    qivo::MediaSniffer sniffer;
    if (!sniffer.Sniff(mediaPath_, &media_)) throw HostError(mediaPath_ + ": " + sniffer.Failure());
    if (sniffer.DependentViewOnly()) {
        throw HostError(mediaPath_ + " holds " + media_.summary + ": name the file of the first view first");
    }
    // A transport stream that holds both views is read twice, once for each.
    if (dependentPath_.empty() && media_.codec == "mvc" && !media_.container.empty()) dependentPath_ = mediaPath_;
    if (dependentPath_.empty() || dependentPath_ == mediaPath_) return;
    qivo::SniffedMedia view;
    if (media_.codec != "h264" && media_.codec != "mvc") {
        throw HostError(dependentPath_ + ": a second file is the second view of an H.264 stereo pair, and " +
                        mediaPath_ + " is " + media_.summary);
    }
    if (!sniffer.SniffDependentView(dependentPath_, media_, &view)) throw HostError(dependentPath_ + ": " + sniffer.Failure());
    media_.codec = "mvc";
    media_.summary += "; its second view in " + dependentPath_ + ", " + view.summary;
}

bool ClipProbe::TryOpen(HostSession& session, bool assumeRate, std::string* reasons) {
    const ScratchFolder scratch;
    const std::string log = scratch.File("probe.log");
    const qivo::DescriptorDraft draft(media_, NameFor(mediaPath_, ""),
                                      dependentPath_.empty() ? std::string() : NameFor(dependentPath_, ""));
    const std::string descriptor = scratch.Write("probe.qivo", draft.FirstLook(log, assumeRate));
    ClipSession clip(session.GetHost(), session.Driver(), session.Trace());
    try {
        clip.Open(descriptor);
    } catch (const HostError& error) {
        std::string lines;
        for (const std::string& line : ClipLog::ErrorLines(log)) lines += (lines.empty() ? "" : " | ") + line;
        *reasons = lines.empty() ? error.what() : lines;
        return false;
    }
    const StreamFacts& video = clip.Facts().streams.front();
    picture_.width = video.width;
    picture_.height = video.height;
    picture_.rateNumerator = video.rateNumerator;
    picture_.rateDenominator = video.rateDenominator;
    picture_.rateStated = !assumeRate;
    picture_.fieldType = FieldTypeWord(video.fieldType);
    picture_.frames = video.Frames();
    clip.Close();
    return true;
}

void ClipProbe::Learn(HostSession& session) {
    // The size before the count: a file still being written is counted again at its next open.
    picture_.mediaSize = platform::FileHandle::OpenRead(mediaPath_).Size();
    std::string reasons, withRate;
    if (TryOpen(session, false, &reasons)) return;
    // Streams that state no rate (JPEG, H.264 without timing) open with one assumed.
    if (TryOpen(session, true, &withRate)) return;
    throw HostError(mediaPath_ + " looks like " + media_.summary + ", but the importer refuses it: " + reasons);
}

std::string ClipProbe::DescriptorText(const std::string& descriptorPath) const {
    const qivo::DescriptorDraft draft(media_, NameFor(mediaPath_, descriptorPath),
                                      dependentPath_.empty() ? std::string() : NameFor(dependentPath_, descriptorPath));
    return draft.Final(picture_, AbsoluteName(mediaPath_));
}

}  // namespace host
