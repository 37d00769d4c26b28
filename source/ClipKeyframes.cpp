/*
 * Gets a clip's keyframe index once and keeps it in the object. Get runs Load only on its first
 * call. Load first tries the kept index file, and if that cannot be used it scans the media and
 * writes the new index back. Because looked_ is set before Load runs, a failed load is not tried
 * again on later calls.
 */
#include "source/ClipKeyframes.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "common/FileAccess.h"
#include "input/KeyframeIndexFile.h"
#include "input/KeyframeIndexer.h"

namespace qivo {

KeyframeIndex* ClipKeyframes::Get(const SourceSettings& settings, std::FILE* log) {
    if (!looked_) {
        looked_ = true;
        Load(settings, log);
    }
    return index_ ? &*index_ : nullptr;
}

void ClipKeyframes::Load(const SourceSettings& settings, std::FILE* log) {
    // Only one input that is not a pipe or AVI, has no MVC flags and uses a codec the indexer
    // handles gets an index; anything else leaves index_ empty and Get returns null.
    if (!KeyframeIndexer::Indexes(settings.codec) || settings.mvcFlags != 0 || settings.isAvi ||
        settings.inputFiles.size() != 1 || IsPipePath(settings.inputFiles.front()))
        return;
    const std::string& media = settings.inputFiles.front();
    const std::string& kept = settings.keyframeIndexPath;
    KeyframeIndexFile::Media described;
    // describable gates both reading and writing the kept file, since Read and Write both take the
    // description.
    const bool describable = KeyframeIndexFile::Describe(media, settings.codec, settings.isTransportStream, &described);
    if (!kept.empty() && describable) {
        KeyframeIndex read;
        std::string why;
        switch (KeyframeIndexFile::Read(kept, described, &read, &why)) {
            case KeyframeIndexFile::Outcome::kRead:
                index_ = std::move(read);
                if (log) std::fprintf(log, "- Keyframe index read from %s: %zu points\n", kept.c_str(), index_->points.size());
                return;
            // A missing, stale or damaged file falls through to building the index again.
            case KeyframeIndexFile::Outcome::kMissing: break;
            case KeyframeIndexFile::Outcome::kStale:
                if (log) std::fprintf(log, "- The media has changed since keyframe index %s was made: made again\n", kept.c_str());
                break;
            case KeyframeIndexFile::Outcome::kDamaged:
                if (log) std::fprintf(log, "- Keyframe index %s is not used (%s): made again\n", kept.c_str(), why.c_str());
                break;
        }
    }
    const auto began = std::chrono::steady_clock::now();
    KeyframeIndex built;
    std::string error;
    if (!KeyframeIndexer::Build(media, settings.codec, settings.isTransportStream, &built, &error)) {
        if (log) std::fprintf(log, "- %s\n", error.c_str());
        return;
    }
    index_ = std::move(built);
    // The build time is used only for the log line.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (log) std::fprintf(log, "- Keyframe index made in %.2f s: %zu points\n", seconds, index_->points.size());
    // The new index is written back only when a path is set and the media could be described; a
    // failed write is only logged.
    if (kept.empty() || !describable) return;
    if (!KeyframeIndexFile::Write(kept, described, *index_) && log)
        std::fprintf(log, "- Cannot keep the keyframe index in %s: %s\n", kept.c_str(), std::strerror(errno));
}

}  // namespace qivo
