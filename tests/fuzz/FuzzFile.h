#pragma once
// The feeders read files, so each fuzz input is written to a file of its own first.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace qivo_fuzz {

class FuzzFile {
public:
    FuzzFile(const std::uint8_t* data, std::size_t size) {
        // TMPDIR lets the runs keep their files in memory: the descriptor's write-back
        // flushes to the disk, which would otherwise set the pace.
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/qivo-fuzz-XXXXXX";
        int fd = ::mkstemp(name.data());
        if (fd < 0) return;
        for (std::size_t at = 0; at < size;) {
            ssize_t n = ::write(fd, data + at, size - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fd);
        path_ = name;
    }
    ~FuzzFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace qivo_fuzz
