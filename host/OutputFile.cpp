/*
 * Opens the destination of an export: either standard output, taken over through
 * StandardOutputTakeover, or a file created with CreateWrite. Write sends bytes and Finish closes
 * with a checked close. Only a successful Finish marks the file finished, and the destructor
 * removes a regular file that was not.
 */
#include "host/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/HostError.h"
#include "platform/RemoveFile.h"
#include "platform/StandardStreams.h"

namespace host {

OutputFile::OutputFile(const std::string& path) {
    if (IsStandardOutput(path)) {
        name_ = "standard output";
        // A terminal would receive the raw bytes of an export, so it is refused before anything is
        // taken over.
        if (platform::StandardOutputIsTerminal()) {
            throw HostError("standard output is a terminal: name a file with -o, or send it to a program "
                            "(-o - | ffplay -)");
        }
        takeover_ = std::make_unique<platform::StandardOutputTakeover>();
        if (!takeover_->Valid())
            throw HostError("cannot take over standard output: " + std::string(std::strerror(errno)));
        // From here on the taken file is written like any other, while takeover_ lives as long as
        // the object.
        file_ = takeover_->TakeFile();
        return;
    }
    name_ = path;
    file_ = platform::FileHandle::CreateWrite(path);
    if (!file_) throw HostError("cannot write " + path + ": " + std::strerror(errno));
    // Devices and pipes named as outputs are not ours to remove.
    removeUnfinished_ = file_.Size() >= 0;
}

OutputFile::~OutputFile() {
    file_.Close();
    // The file is closed first, so the removal acts on a closed file.
    if (!finished_ && removeUnfinished_) platform::RemoveFile(name_);
}

void OutputFile::Write(const void* bytes, std::size_t size) {
    if (!file_.WriteAll(bytes, size)) {
        // errno is saved before the message's strings are built, since building them may change
        // it.
        const int error = errno;
        throw HostError("cannot write " + name_ + ": " + std::strerror(error));
    }
}

void OutputFile::Finish() {
    // Without an open file there is nothing to close, and the file is not marked finished.
    if (!file_) return;
    // A file system that defers its failures reports them at close at the latest.
    if (!file_.CloseChecked()) throw HostError("cannot write " + name_ + ": " + std::strerror(errno));
    finished_ = true;
}

}  // namespace host
