/*
 * Helpers for the tool tests. RunTool starts a tool in a folder, waits for it and returns its exit
 * code and captured output. ScratchFolder makes a temporary folder with a random name and deletes
 * it, with everything inside, when it is destroyed. PatternBytes makes the same pseudo-random
 * bytes for the same size and seed.
 */
#include "ToolProcess.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                   const std::string& folder) {
    ToolProcess process;
    process.Start(tool, args, folder);
    int code = process.Wait();
    return {code, process.Out(), process.Err()};
}

ScratchFolder::ScratchFolder() {
    namespace fs = std::filesystem;
    std::random_device random;
    // create_directory returns false when the name already exists, so a clash just tries another
    // random name, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = fs::temp_directory_path() / ("qivo_tools_" + std::to_string(random()));
        if (fs::create_directory(path)) {
            path_ = path.string();
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Errors are discarded so that the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
    // trunc makes Write replace a file's whole content, so a shorter write leaves none of the
    // older bytes behind.
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchFolder::Read(const std::string& name) const { return Slurp(*this / name); }

bool ScratchFolder::Exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::exists(*this / name, ignored);
}

std::string PatternBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // Multiplying the seed spreads nearby seeds apart, and the +1 keeps seed 0 from starting at a
    // zero state.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        // A 32-bit linear congruential step wrapping modulo 2^32; only the top byte is kept,
        // because the low bits of such a generator repeat with short periods.
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}
