// The one spelling rule for pipe paths, with the two separator sets its callers use.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/PipeName.h"

namespace {

using platform::PipeSeparators;

TEST(SplitPipeName, ServerAndNameUnderEitherSeparatorSet) {
    const struct {
        const char* path;
        const char* backslashOnly;  // "server|name", or null when not a pipe path
        const char* slashesToo;
    } cases[] = {
        {"\\\\.\\pipe\\clip", ".|clip", ".|clip"},
        {"\\\\.\\PIPE\\Clip", ".|Clip", ".|Clip"},
        {"\\\\host\\\\\\pipe\\a\\b", "host|a\\b", "host|a\\b"},
        {"\\\\.\\pipe\\", ".|", ".|"},
        {"\\\\./pipe/clip", nullptr, ".|clip"},
        {"\\\\.\\pipe/clip", nullptr, ".|clip"},
        {"\\\\a/b\\pipe\\c", "a/b|c", nullptr},  // the slash belongs to the server or ends it
        {"\\\\\\pipe\\clip", nullptr, nullptr},
        {"\\\\.\\pipes\\clip", nullptr, nullptr},
        {"\\\\.\\pipe", nullptr, nullptr},
        {"\\\\.", nullptr, nullptr},
        {"//./pipe/clip", nullptr, nullptr},
        {"C:\\pipe\\clip", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    const auto show = [](std::optional<platform::PipeName> parts) {
        return parts ? std::string(parts->server) + "|" + std::string(parts->name) : std::string("-");
    };
    for (const auto& c : cases) {
        EXPECT_EQ(show(platform::SplitPipeName(c.path, PipeSeparators::kBackslash)),
                  c.backslashOnly ? c.backslashOnly : "-")
            << c.path;
        EXPECT_EQ(show(platform::SplitPipeName(c.path, PipeSeparators::kBackslashOrSlash)),
                  c.slashesToo ? c.slashesToo : "-")
            << c.path;
    }
}

}  // namespace
