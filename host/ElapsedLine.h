#pragma once
// "opening clip.qivo: 3 s" on a terminal line while one long request runs, such as the open of
// a clip whose frames the plug-in counts first: the host learns nothing until the request
// returns, so a thread of its own keeps the line going.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace host {

class ElapsedLine {
public:
    explicit ElapsedLine(std::string what);
    // Stops the thread and wipes the line.
    ~ElapsedLine();
    ElapsedLine(const ElapsedLine&) = delete;
    ElapsedLine& operator=(const ElapsedLine&) = delete;

private:
    void Run(std::stop_token stop);

    std::string what_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;  // last: it starts once everything it uses is there
};

}  // namespace host
