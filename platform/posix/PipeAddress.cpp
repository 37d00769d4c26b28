/*
 * Turns a pipe path into an abstract Unix socket address, setting error_ to EINVAL first and
 * clearing it only once every step succeeds.
 */
#include "platform/posix/PipeAddress.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <strings.h>
#include <unistd.h>

#include "platform/PipeName.h"

namespace platform {
namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsThisMachine(std::string_view server) {
    if (server == ".") return true;
    char host[256] = {};
    // One byte is held back so the name stays zero-terminated even when gethostname truncates.
    if (::gethostname(host, sizeof host - 1) != 0) return false;
    // Host names compare without regard to case and must match in full length.
    return server.size() == std::strlen(host) &&
           ::strncasecmp(server.data(), host, server.size()) == 0;
}

}  // namespace

PipeAddress::PipeAddress(std::string_view path) {
    error_ = EINVAL;
    const std::optional<PipeName> parts = SplitPipeName(path, PipeSeparators::kBackslashOrSlash);
    if (!parts) return;
    const std::string_view server = parts->server;
    if (!IsThisMachine(server)) {
        error_ = EHOSTUNREACH;
        return;
    }
    socketName_.assign(kPrefix);
    for (char c : parts->name) socketName_.push_back(FoldCase(c));
    // The abstract name follows a zero byte in sun_path.
    if (socketName_.size() + 1 > sizeof address_.sun_path) {
        error_ = ENAMETOOLONG;
        return;
    }
    address_.sun_family = AF_UNIX;
    std::memcpy(address_.sun_path + 1, socketName_.data(), socketName_.size());
    // The length counts the family field, the leading zero byte and the name, with no terminator:
    // an abstract name is exactly those bytes.
    length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socketName_.size());
    error_ = 0;
}

}  // namespace platform
