/*
 * Runs ffprobe to count the decoded frames of the file's first video stream, and reads back
 * through a pipe the one number it prints.
 */
#include "bench/support/FramesIn.h"

#include <cstdio>
#include <memory>

namespace qivo_bench {

long FramesIn(const std::string& path) {
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=nb_read_frames -of csv=p=0 '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    long frames = 0;
    // A failed popen, or output that does not begin with a number, gives -1 rather than 0.
    if (!pipe || std::fscanf(pipe.get(), "%ld", &frames) != 1) return -1;
    return frames;
}

}  // namespace qivo_bench
