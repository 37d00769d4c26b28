#pragma once
// A failure of the host program, said once where it happens and shown to the user as one line.

#include <stdexcept>
#include <string>

namespace host {

class HostError : public std::runtime_error {
public:
    enum class Kind {
        kFailure,    // a request refused, a file unreadable or unwritable, a clip too short
        kUsage,      // the command line or the plug-in's file cannot be used at all
        kLeftovers,  // the plug-in left host memory or suites behind
    };

    explicit HostError(const std::string& message, Kind kind = Kind::kFailure)
        : std::runtime_error(message), kind_(kind) {}
    Kind GetKind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace host
