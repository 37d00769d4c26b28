/*
 * Checks that BaseName returns the text after the last slash or backslash, mixed separators
 * included, the whole string when there is none, and empty after a trailing separator.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ModuleList.h"

using namespace platform;

TEST(ModuleList, BaseNameTakesThePartAfterEitherSlash) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/usr/lib/libQIVOImport.so", "libQIVOImport.so"},
        {"C:\\Plug-ins\\QIVOImport.prm", "QIVOImport.prm"},
        {"D:\\media/sub\\clip.264", "clip.264"},
        {"plain", "plain"},
        {"folder/", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseName(c.path), c.name) << c.path;
}
