#pragma once
// Where an export goes: a file created for it, or standard output for "-". Standard output then
// carries nothing else: whatever else would print there (the plug-in's own messages included)
// is sent to standard error for as long as the output is open. A regular file that was never
// finished is removed again, so that a failed export leaves no half-written file behind.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/FileHandle.h"
#include "platform/StandardStreams.h"

namespace host {

class OutputFile {
public:
    static constexpr char kStandardOutput[] = "-";

    // Throws HostError when the file cannot be created.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    static bool IsStandardOutput(const std::string& path) { return path == kStandardOutput; }
    // The file's name as messages give it.
    const std::string& Name() const { return name_; }

    // Throws HostError when not every byte could be written.
    void Write(const void* bytes, std::size_t size);
    // Closes the file, throwing HostError when the last writes did not reach it.
    void Finish();

private:
    std::string name_;
    std::unique_ptr<platform::StandardOutputTakeover> takeover_;  // while standard output is ours
    platform::FileHandle file_;
    bool removeUnfinished_ = false;
    bool finished_ = false;
};

}  // namespace host
