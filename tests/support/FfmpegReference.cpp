/*
 * Runs the ffmpeg and ffprobe programs through popen and turns their output into what tests
 * compare against: per-frame MD5 lists, maps keyed by time stamp, raw picture bytes and float
 * samples. Each method builds one command line, and Run hands back the read end of the pipe in a
 * unique_ptr whose deleter calls pclose, which waits for the child when the pointer goes out of
 * scope. framemd5 text is read line by line: lines starting with '#' are skipped and the rest are
 * split on commas. PicturesByPts runs ffmpeg twice and pairs the two outputs by order. Md5Hex
 * hashes bytes with libavutil's MD5 and prints them in the same form.
 */
#include "tests/support/FfmpegReference.h"

extern "C" {
#include <libavutil/md5.h>
}

#include <cctype>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace qivo_test {
namespace {

// Deleter so that the pipe's owner calls pclose rather than fclose; the child's exit status that
// pclose returns is dropped.
struct PipeClose {
    void operator()(FILE* f) const { ::pclose(f); }
};

// -nostdin keeps ffmpeg from reading the test's own standard input. The arguments are pasted into
// a shell command as they are, so callers put single quotes around paths themselves.
std::unique_ptr<FILE, PipeClose> Run(const std::string& arguments) {
    std::string command = "ffmpeg -nostdin -v error " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    // Only a failure to start the command reaches this throw; an ffmpeg that fails after starting
    // shows up as short or empty output.
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    return std::unique_ptr<FILE, PipeClose>(pipe);
}

}  // namespace

namespace {

// The MD5s of framemd5's lines, in order.
std::vector<std::string> Md5Lines(FILE* pipe) {
    std::vector<std::string> md5s;
    char line[512];
    // Each line is read into a 512-byte buffer, and the last comma-separated field is kept as that
    // frame's hash.
    while (std::fgets(line, sizeof line, pipe)) {
        // Lines starting with '#' are header lines and carry no frame.
        if (line[0] == '#') continue;
        std::istringstream fields(line);
        std::string field, last;
        while (std::getline(fields, field, ',')) last = field;
        std::string hex;
        // Strips all whitespace, including the trailing newline, so " 5cc9...\n" becomes
        // "5cc9...".
        for (char c : last)
            if (!std::isspace(static_cast<unsigned char>(c))) hex += c;
        // A blank line leaves nothing and adds no entry.
        if (!hex.empty()) md5s.push_back(hex);
    }
    return md5s;
}

}  // namespace

std::vector<std::string> FfmpegReference::FrameMd5(const std::string& path,
                                                   const std::string& pixFmt,
                                                   const std::string& filter) {
    // With an empty filter no -vf is passed; otherwise the filter text reaches the shell without
    // quotes, so it must be a single shell word.
    std::string filtering = filter.empty() ? "" : " -vf " + filter;
    // -fps_mode passthrough stops ffmpeg from dropping or repeating frames to reach a constant
    // rate, so each decoded picture gives one line; "-" sends the output to the pipe.
    auto pipe = Run("-i '" + path + "'" + filtering + " -fps_mode passthrough -f framemd5 -pix_fmt " + pixFmt + " -");
    return Md5Lines(pipe.get());
}

// Options placed before -i apply to the input; -map 0:v:0 keeps only the first video stream, and
// stderr is thrown away.
std::vector<std::string> FfmpegReference::VideoFrameMd5(const std::string& path, const std::string& pixFmt,
                                                        const std::string& inputOptions) {
    // A damaged file's decoding errors are what such a file is read for.
    auto pipe = Run(inputOptions + " -i '" + path + "' -map 0:v:0 -fps_mode passthrough -f framemd5 -pix_fmt " + pixFmt +
                    " - 2>/dev/null");
    return Md5Lines(pipe.get());
}

// -copyts keeps the file's own time stamps instead of shifting them to start at zero, and
// -enc_time_base 1/90000 makes the printed stamps 90 kHz ticks.
std::map<std::int64_t, std::string> FfmpegReference::FrameMd5ByPts(const std::string& path, const std::string& pixFmt) {
    // Damaged and cut streams are what this is for: their decoding errors are no news.
    auto pipe = Run("-v quiet -copyts -i '" + path + "' -map 0:v:0 -fps_mode passthrough -enc_time_base 1/90000 -f framemd5 -pix_fmt " +
                    pixFmt + " - 2>/dev/null");
    std::map<std::int64_t, std::string> frames;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get())) {
        if (line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        // Every field is trimmed of whitespace, so the stamp and the hash parse without any
        // leading spaces.
        for (std::string field; std::getline(in, field, ',');) {
            std::string trimmed;
            for (char c : field)
                if (!std::isspace(static_cast<unsigned char>(c))) trimmed += c;
            fields.push_back(trimmed);
        }
        // Lines with fewer than six fields are skipped. The second field is the key and the sixth
        // is the hash, and a repeated stamp keeps the hash from the later line.
        if (fields.size() >= 6) frames[std::stoll(fields[1])] = fields[5];
    }
    return frames;
}

// The first run collects only stamps and the second collects raw pictures; the i-th picture goes
// to the i-th stamp. pictureBytes must be one packed picture, for example 1920x1080 yuv420p is
// 1920*1080*3/2 = 3110400 bytes.
std::map<std::int64_t, std::vector<std::uint8_t>> FfmpegReference::PicturesByPts(const std::string& path,
                                                                                const std::string& pixFmt,
                                                                                const std::string& decoderOptions,
                                                                                std::size_t pictureBytes) {
    // The stamps come from a framemd5 run, the pictures from a raw run in the same order: the
    // options must make ffmpeg's decoding repeatable.
    std::vector<std::int64_t> stamps;
    {
        auto pipe = Run("-v quiet " + decoderOptions + " -copyts -i '" + path +
                        "' -map 0:v:0 -fps_mode passthrough -enc_time_base 1/90000 -f framemd5 -pix_fmt " + pixFmt + " -");
        char line[512];
        while (std::fgets(line, sizeof line, pipe.get())) {
            if (line[0] == '#') continue;
            std::istringstream in(line);
            std::string field;
            // Reads at most two fields, so `field` ends up holding the second one; from "0,
            // 3003, ..." it holds "   3003", and stoll skips the leading spaces to give 3003.
            for (int i = 0; i < 2 && std::getline(in, field, ','); ++i) {
            }
            // stoll throws std::invalid_argument when the field holds no number.
            stamps.push_back(std::stoll(field));
        }
    }
    std::map<std::int64_t, std::vector<std::uint8_t>> pictures;
    auto pipe = Run("-v quiet " + decoderOptions + " -i '" + path +
                    "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt " + pixFmt + " -");
    for (std::int64_t stamp : stamps) {
        std::vector<std::uint8_t> picture(pictureBytes);
        // A short read ends the pairing, so stamps after the last whole picture get no entry; a
        // repeated stamp keeps the later picture.
        if (std::fread(picture.data(), 1, pictureBytes, pipe.get()) != pictureBytes) break;
        pictures[stamp] = std::move(picture);
    }
    return pictures;
}

std::vector<float> FfmpegReference::AudioF32(const std::string& path, const std::string& stream,
                                             const std::string& inputOptions) {
    // f32le writes 32-bit little-endian floats, with channels interleaved as the stream carries
    // them.
    auto pipe = Run("-v quiet " + inputOptions + " -i '" + path + "' -map " + stream + " -f f32le - 2>/dev/null");
    std::vector<float> samples;
    float block[16384];
    std::size_t n;
    // fread counts whole floats, up to 16384 (64 KiB) per call, and the loop stops at the first
    // call that returns none.
    while ((n = std::fread(block, sizeof(float), sizeof block / sizeof(float), pipe.get())) > 0)
        samples.insert(samples.end(), block, block + n);
    return samples;
}

// Runs ffprobe directly rather than through Run; -of csv=p=0 prints only the value, one line per
// selected stream, and only the first line is read.
std::int64_t FfmpegReference::StartPts(const std::string& path, const std::string& stream) {
    const std::string command =
        "ffprobe -v error -select_streams " + stream + " -show_entries stream=start_pts -of csv=p=0 '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, PipeClose> pipe(::popen(command.c_str(), "r"));
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    char line[128] = {};
    if (!std::fgets(line, sizeof line, pipe.get())) throw std::runtime_error("no start time: " + command);
    // stoll throws std::invalid_argument when the line holds no number.
    return std::stoll(line);
}

std::vector<uint8_t> FfmpegReference::RawVideo(const std::string& path, const std::string& pixFmt,
                                               const std::string& filter) {
    // Unlike FrameMd5, the filter is put in single quotes here, so it may hold commas and spaces.
    const std::string filtering = filter.empty() ? "" : " -vf '" + filter + "'";
    auto pipe = Run("-i '" + path + "'" + filtering + " -fps_mode passthrough -f rawvideo -pix_fmt " + pixFmt + " -");
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t n;
    // Frames are appended with nothing between them; callers split them using a frame size they
    // know from pixFmt and the picture size.
    while ((n = std::fread(block, 1, sizeof block, pipe.get())) > 0)
        bytes.insert(bytes.end(), block, block + n);
    return bytes;
}

// Turns the 16-byte digest into 32 lowercase hex characters, high nibble first; byte 0xA7 gives
// hex[10] = 'a', then hex[7] = '7'.
std::string Md5Hex(const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t digest[16];
    av_md5_sum(digest, bytes, size);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : digest) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

}  // namespace qivo_test
