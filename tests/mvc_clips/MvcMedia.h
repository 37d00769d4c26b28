#pragma once
// The stereo tests' media: the two encodes and what the clip builder made of them, made on
// first use by make_mvc_media.sh (any number of test processes may ask at once), and a few file
// helpers.
#include <string>

#include "tests/mvc_clips/Bytes.h"

namespace qivo::mvc::test {

std::string MediaPath(const std::string& name);
std::string BuilderPath();

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
// Standard output of a shell command, and its exit status.
std::string Run(const std::string& command, int* status = nullptr);

// A fresh, empty folder in this process's temporary folder.
std::string TempDir(const std::string& name);

}  // namespace qivo::mvc::test
