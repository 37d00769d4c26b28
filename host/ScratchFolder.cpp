/*
 * Makes a private temporary folder for one run and writes whole files into it by name. When the
 * object is destroyed, the folder is removed with everything in it.
 */
#include "host/ScratchFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/HostError.h"
#include "platform/FileHandle.h"
#include "platform/TemporaryFolder.h"
#include "platform/Utf8Path.h"

namespace host {

ScratchFolder::ScratchFolder() {
    std::string place;
    // On failure the path comes back empty and place names where the folder was to go, for use in
    // the message.
    path_ = platform::MakeTemporaryFolder("qivohost", place);
    if (path_.empty())
        throw HostError("cannot make a folder for this run's files under " + place + ": " + std::strerror(errno));
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(platform::PathFromUtf8(path_), ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
    const std::string path = File(name);
    const platform::FileHandle file = platform::FileHandle::CreateWrite(path);
    // A file that cannot be created and one not written in full fail alike, with errno's text.
    if (!file || !file.WriteAll(text.data(), text.size())) {
        throw HostError("cannot write " + path + ": " + std::strerror(errno));
    }
    return path;
}

}  // namespace host
