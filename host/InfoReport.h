#pragma once
// What `qivohost info` tells about a clip: a page for a person, or one JSON object for a program.

#include <string>

#include <nlohmann/json.hpp>

#include "host/ClipSession.h"

namespace host {

class InfoReport {
public:
    explicit InfoReport(const ClipFacts& facts) : facts_(facts) {}

    std::string Text() const;
    nlohmann::json Json() const;

private:
    const ClipFacts& facts_;
};

}  // namespace host
