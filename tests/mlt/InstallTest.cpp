// Installing for MLT: the loader rule script adds its one line and takes it out again, leaving
// the file as it was. `cmake --install` keeps MLT's layout under its prefix: the module as a link
// into a folder of its own beside the plug-in and its runtime, its description and the scripts
// in its folder of MLT's data. A user installs into a prefix of their own and points MLT there
// with the installed script; with MLT's prefix the files land in MLT's own folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "Melt.h"
#include "TestClips.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace qivo_mlt_test;

int Shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(LoaderRuleTest, AddedFirstOnceAndRemovedToTheByte) {
    qivo_test::TempDir dir;
    const std::string dict = dir.Folder("core") + "/loader.dict";
    const std::string original = qivo_test::ReadFile(std::string(QIVO_MLT_SYSTEM_DATA) + "/core/loader.dict");
    ASSERT_NE(original.find("\n*=avformat"), std::string::npos);
    qivo_test::WriteFile(dict, original);
    ::chmod(dict.c_str(), 0640);
    const std::string script = std::string("bash '") + QIVO_MLT_LOADER_RULE_SCRIPT + "' ";

    ASSERT_EQ(Shell(script + "add '" + dir.Path() + "' >/dev/null"), 0);
    ASSERT_EQ(Shell(script + "add '" + dir.Path() + "' >/dev/null"), 0);
    EXPECT_EQ(qivo_test::ReadFile(dict), "*.qivo=qivo\n" + original);
    EXPECT_EQ(Mode(dict), 0640u);

    ASSERT_EQ(Shell(script + "remove '" + dir.Path() + "' >/dev/null"), 0);
    EXPECT_EQ(qivo_test::ReadFile(dict), original);
    EXPECT_EQ(Mode(dict), 0640u);
    ASSERT_EQ(Shell(script + "remove '" + dir.Path() + "' >/dev/null"), 0);
    EXPECT_EQ(qivo_test::ReadFile(dict), original);
}

// MLT's folders as pkg-config names them, relative to MLT's prefix.
std::string UnderMltPrefix(const std::string& folder) {
    const std::string prefix = QIVO_MLT_PREFIX;
    EXPECT_EQ(folder.rfind(prefix + "/", 0), 0u) << folder;
    return folder.substr(prefix.size());
}

TEST(InstallTest, AUserPrefixNeedsNoRoot) {
    qivo_test::TempDir dir;
    const std::string prefix = dir.Folder("home") + "/.local";
    ASSERT_EQ(Shell("'" + std::string(QIVO_CMAKE) + "' --install '" + QIVO_BUILD_DIR + "' --prefix '" + prefix +
                    "' >/dev/null"),
              0);
    const std::string modules = prefix + UnderMltPrefix(QIVO_MLT_SYSTEM_MODULES);
    const std::string data = prefix + UnderMltPrefix(QIVO_MLT_SYSTEM_DATA) + "/qivo";
    char link[4096] = {};
    ASSERT_GT(::readlink((modules + "/libmltqivo.so").c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), "qivo/libmltqivo.so");
    // The plug-in is reached through a link into its own folder, where its runtime lies.
    for (const char* file : {"libmltqivo.so", "libQIVOImport.so"}) {
        EXPECT_EQ(::access((modules + "/qivo/" + file).c_str(), R_OK), 0) << file;
    }
    char real[PATH_MAX] = {};
    ASSERT_NE(::realpath((modules + "/qivo/libQIVOImport.so").c_str(), real), nullptr);
    const std::string pluginFolder = std::string(real).substr(0, std::string(real).rfind('/'));
    EXPECT_EQ(::access((pluginFolder + "/libmfxsw64.so.1").c_str(), R_OK), 0) << pluginFolder;
    for (const char* script : {"make_mlt_env.sh", "loader_rule.sh"}) {
        EXPECT_EQ(::access((data + "/" + script).c_str(), X_OK), 0) << script;
    }

    // The installed script knows its prefix.
    const std::string mirror = dir.Path() + "/mlt-env";
    ASSERT_EQ(Shell("bash '" + data + "/make_mlt_env.sh' '" + mirror + "' >/dev/null"), 0);
    const MeltRun query = Melt::Run(dir.Path(), "-query producer=qivo", mirror);
    EXPECT_EQ(query.status, 0) << query.err;
    for (const char* line : {"\nidentifier: qivo\n", "\ntitle: QIVO clip descriptor\n", "  - identifier: resource\n",
                             "  - identifier: stream\n", "  - identifier: meta.qivo.description\n"}) {
        EXPECT_NE(query.out.find(line), std::string::npos) << line << query.out;
    }

    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=" + ClipNamed("h264ts").media() +
                                                    "\ncodec=h264\ncontainer=TS\n");
    const MeltRun run = Melt::Run(dir.Path(), "clip.qivo -consumer xml", mirror);
    ASSERT_FALSE(run.crashed) << run.err;
    EXPECT_NE(run.out.find(R"(<property name="mlt_service">qivo</property>)"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(R"(<property name="length">36</property>)"), std::string::npos) << run.out;
    // The plug-in's debugger messages are not for a user who did not ask for them.
    EXPECT_EQ(run.err.find("Adobe Premiere"), std::string::npos) << run.err;

    // The loader rule comes out of the user's own rules as it went in, without root.
    ASSERT_EQ(Shell("bash '" + data + "/loader_rule.sh' remove '" + mirror + "/data' >/dev/null"), 0);
    EXPECT_EQ(qivo_test::ReadFile(mirror + "/data/core/loader.dict"),
              qivo_test::ReadFile(std::string(QIVO_MLT_SYSTEM_DATA) + "/core/loader.dict"));
}

TEST(InstallTest, MltsPrefixIsMltsOwnFolders) {
    qivo_test::TempDir dir;
    const std::string root = dir.Folder("root");
    ASSERT_EQ(Shell("DESTDIR='" + root + "' '" + QIVO_CMAKE + "' --install '" + QIVO_BUILD_DIR + "' --prefix '" +
                    QIVO_MLT_PREFIX + "' >/dev/null"),
              0);
    char link[4096] = {};
    ASSERT_GT(::readlink((root + QIVO_MLT_SYSTEM_MODULES + "/libmltqivo.so").c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), "qivo/libmltqivo.so");
    EXPECT_EQ(::access((root + QIVO_MLT_SYSTEM_MODULES + "/qivo/libQIVOImport.so").c_str(), R_OK), 0);
    EXPECT_EQ(::access((root + QIVO_MLT_SYSTEM_DATA + "/qivo/producer_qivo.yml").c_str(), R_OK), 0);
}

}  // namespace
