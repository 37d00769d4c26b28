// What a loaded library does the same way on every system; loading and unloading are the
// system's own.
#include "platform/Library.h"

#include <utility>

namespace platform {

Library::~Library() { Unload(); }

Library::Library(Library&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)), error_(std::move(other.error_)) {}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        Unload();
        module_ = std::exchange(other.module_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

std::string FolderOf(const std::string& path) {
    const std::string::size_type separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

}  // namespace platform
