#pragma once
// MLT inside the test's own process, as an editor has it: the framework started on the system's
// core and avformat modules, this build's module loaded and registered by hand. Pictures are
// read straight from MLT's frames, with nothing between them and the test.
#include <map>
#include <string>
#include <vector>

namespace qivo_mlt_test {

struct Cut {
    std::string resource;  // as given to MLT's loader, e.g. "qivo:/path/clip.qivo"
    int in = -1, out = -1;  // the whole clip when negative
};

class InProcessMlt {
public:
    // Started on first use, stopped when the process ends.
    static InProcessMlt& Get();
    ~InProcessMlt();
    InProcessMlt(const InProcessMlt&) = delete;
    InProcessMlt& operator=(const InProcessMlt&) = delete;

    // Every picture of a playlist of the cuts, asked for in planar 4:2:0 at the size of the
    // profile (MLT profile text), one position after the other. `consumer` holds what a
    // consumer would set on each frame ("consumer.NAME=VALUE").
    std::vector<std::string> Render(const std::string& profile, const std::vector<Cut>& cuts,
                                    const std::string& consumer = "");
    // The named properties of the producer MLT's loader makes for `resource`; none when it
    // makes none.
    std::map<std::string, std::string> Properties(const std::string& profile, const std::string& resource,
                                                  const std::vector<std::string>& names);

private:
    InProcessMlt();

    std::string modules_;
    void* module_ = nullptr;
};

}  // namespace qivo_mlt_test
