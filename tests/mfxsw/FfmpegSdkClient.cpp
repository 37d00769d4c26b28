/*
 * Runs the system ffmpeg with this runtime preloaded, decoding a file through the SDK decoder that
 * ffmpeg has for the codec. Run builds a copy of the input that begins with its first packet twice
 * and starts ffmpeg through a shell pipe. It gathers the pipe's output, the exit status and a
 * per-process log file of ffmpeg's messages. FrameMd5 then turns framemd5 text into one hash per
 * picture, and RawVideo hands back the raw bytes unchanged.
 */
#include "FfmpegSdkClient.h"

#include "TestMedia.h"

#include <mfxjpeg.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace mfxsw_test {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file as bytes. A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    // "/a/b.264" gives "b.264". A path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Preload() {
    std::string runtime = std::string(QIVO_BIN_DIR) + "/libmfxsw64.so.1";
#ifdef MFXSW_SANITIZER_RUNTIME
    // The sanitizer's runtime is listed before this runtime in LD_PRELOAD, so it is loaded first.
    // The adjacent string literals join into one quoted list.
    return "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 LD_PRELOAD='" MFXSW_SANITIZER_RUNTIME
           " " + runtime + "'";
#else
    return "LD_PRELOAD='" + runtime + "'";
#endif
}

}  // namespace

const char* FfmpegSdkClient::DecoderFor(mfxU32 codec) {
    switch (codec) {
        case MFX_CODEC_AVC: return "h264_qsv";
        case MFX_CODEC_MPEG2: return "mpeg2_qsv";
        case MFX_CODEC_VC1: return "vc1_qsv";
        case MFX_CODEC_JPEG: return "mjpeg_qsv";
        // Any other codec gets an empty decoder name.
        default: return "";
    }
}

std::string FfmpegSdkClient::FirstPacketTwice(const std::string& path) {
    std::string copy = Fixture("first_packet_twice_" + BaseName(path));
    std::vector<uint8_t> bytes = ReadFile(path);
    std::vector<size_t> packets = PacketSizes(path);
    // The size check keeps the first-packet write below within the bytes read.
    if (packets.empty() || packets[0] > bytes.size())
        throw std::runtime_error("no first packet in " + path);
    // Test processes run in parallel and may write the same copy: each renames its own.
    std::string temporary = copy + "." + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary);
        // The first packet's bytes are written, then the whole file, so ffmpeg meets that packet
        // twice.
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(packets[0]));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The stream's failure state persists, so one check covers both writes.
        if (!out) throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), copy.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temporary);
    return copy;
}

FfmpegSdkClient::Result FfmpegSdkClient::Run(const std::string& path, mfxU32 codec,
                                             const std::string& output) {
    std::string input = FirstPacketTwice(path);
    std::string log = Fixture("ffmpeg_sdk_" + std::to_string(::getpid()) + ".log");
    // stdout ("-") carries the pictures back through the pipe, and stderr goes to the log file.
    // The input and log paths are single-quoted, while output is inserted as given.
    std::string command = Preload() + " ffmpeg -nostdin -v error -c:v " + DecoderFor(codec) +
                          " -i '" + input + "' -fps_mode passthrough " + output + " - 2>'" + log +
                          "'";
    Result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0)
        result.bytes.insert(result.bytes.end(), block, block + n);
    int status = ::pclose(pipe);
    // A process ended by a signal reports -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::vector<uint8_t> text = ReadFile(log);
    result.log.assign(text.begin(), text.end());
    // The log is deleted once read, so only its text in the Result remains.
    std::remove(log.c_str());
    return result;
}

FfmpegSdkClient::Result FfmpegSdkClient::FrameMd5(const std::string& path, mfxU32 codec,
                                                  const std::string& pixFmt) {
    // Lines starting with '#' are framemd5 headers. In the others the hash is the last
    // comma-separated field, with whitespace stripped.
    Result result = Run(path, codec, "-f framemd5 -pix_fmt " + pixFmt);
    std::istringstream lines(std::string(result.bytes.begin(), result.bytes.end()));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::string hex = line.substr(line.rfind(',') + 1);
        std::string trimmed;
        for (char c : hex)
            if (!std::isspace(static_cast<unsigned char>(c))) trimmed += c;
        if (!trimmed.empty()) result.md5.push_back(trimmed);
    }
    // The text has been parsed into md5, so the raw bytes are dropped.
    result.bytes.clear();
    return result;
}

FfmpegSdkClient::Result FfmpegSdkClient::RawVideo(const std::string& path, mfxU32 codec,
                                                  const std::string& pixFmt) {
    return Run(path, codec, "-f rawvideo -pix_fmt " + pixFmt);
}

}  // namespace mfxsw_test
