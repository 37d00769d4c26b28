#pragma once
// A clip's log file in a test: an anonymous temporary file whose text can be read back.
#include <cstdio>
#include <memory>
#include <string>

namespace qivo_test {

class LogCapture {
public:
    LogCapture() : file_(std::tmpfile()) {}
    std::FILE* get() const { return file_.get(); }
    // Everything written so far.
    std::string Text() const {
        std::fflush(file_.get());
        std::string text;
        char buffer[4096];
        std::rewind(file_.get());
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_.get())) text.append(buffer, n);
        std::fseek(file_.get(), 0, SEEK_END);
        return text;
    }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace qivo_test
