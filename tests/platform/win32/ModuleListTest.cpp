/*
 * Checks on Windows that LoadedModules lists the program's own path first and kernel32.dll among
 * the rest, and that ModulePathOf maps addresses to modules. A static's address must give the
 * program, GetProcAddress's address must give kernel32.dll, and null must give an empty string.
 * Full paths are compared in UTF-8, and base names after lower-casing.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/ModuleList.h"

using namespace platform;

namespace {

// The program's own path as the system states it, in UTF-8.
std::string ProgramPath() {
    wchar_t self[MAX_PATH] = {};
    const DWORD size = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Each UTF-16 unit needs at most three UTF-8 bytes, so size * 3 always fits; the string is
    // then cut to the byte count WideCharToMultiByte returns.
    std::string utf8(static_cast<std::size_t>(size) * 3, '\0');
    utf8.resize(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, self, static_cast<int>(size),
                                                               utf8.data(), static_cast<int>(utf8.size()),
                                                               nullptr, nullptr)));
    return utf8;
}

std::string Lower(std::string text) {
    // Only ASCII letters are folded, so multi-byte UTF-8 sequences pass through unchanged.
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

}  // namespace

// The C++ library is linked into the program here, so the system's own DLLs are what follows.
TEST(ModuleList, ListsTheProgramFirstThenTheSystemsLibraries) {
    const auto modules = LoadedModules();
    ASSERT_GE(modules.size(), 2u);
    EXPECT_EQ(modules.front(), ProgramPath());
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [](const std::string& m) {
        return Lower(BaseName(m)) == "kernel32.dll";
    }));
}

TEST(ModuleList, FindsTheModuleOfAnAddress) {
    static const int anchor = 0;
    EXPECT_EQ(ModulePathOf(&anchor), ProgramPath());
    const std::string kernel = ModulePathOf(reinterpret_cast<const void*>(&::GetProcAddress));
    EXPECT_EQ(Lower(BaseName(kernel)), "kernel32.dll") << kernel;
    EXPECT_EQ(ModulePathOf(nullptr), "");
}
