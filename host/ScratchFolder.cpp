#include "host/ScratchFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/HostError.h"
#include "platform/FileHandle.h"

namespace host {

ScratchFolder::ScratchFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/qivohost.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!::mkdtemp(name.data())) {
        throw HostError("cannot make a folder for this run's files under " + pattern.substr(0, pattern.rfind('/')) +
                        ": " + std::strerror(errno));
    }
    path_ = name.data();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
    const std::string path = File(name);
    const platform::FileHandle file = platform::FileHandle::CreateWrite(path);
    if (!file || !file.WriteAll(text.data(), text.size())) {
        throw HostError("cannot write " + path + ": " + std::strerror(errno));
    }
    return path;
}

}  // namespace host
