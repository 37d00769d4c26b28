/*
 * Checks that LoadedModules lists the executable's resolved path first and includes libstdc++, and
 * that ModulePathOf maps an address to its module and null to an empty path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/ModuleList.h"

using namespace platform;

TEST(ModuleList, ListsTheProgramFirstThenItsLibraries) {
    const auto modules = LoadedModules();
    ASSERT_GE(modules.size(), 2u);
    char self[PATH_MAX];
    ASSERT_NE(::realpath("/proc/self/exe", self), nullptr);
    EXPECT_EQ(modules.front(), self);
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [](const std::string& m) {
        // rfind at position 0 is a prefix test, so a versioned name such as libstdc++.so.6 also
        // matches.
        return BaseName(m).rfind("libstdc++", 0) == 0;
    }));
}

TEST(ModuleList, FindsTheModuleOfAnAddress) {
    char self[PATH_MAX];
    ASSERT_NE(::realpath("/proc/self/exe", self), nullptr);
    static const int anchor = 0;
    EXPECT_EQ(ModulePathOf(&anchor), self);
    EXPECT_EQ(ModulePathOf(nullptr), "");
}
