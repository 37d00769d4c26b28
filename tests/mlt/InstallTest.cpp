// Installing for MLT: the loader rule script adds its one line and takes it out again, leaving
// the file as it was; `cmake --install` puts the module in MLT's module folder as a link into a
// folder of its own beside the plug-in and its runtime, and melt imports through that link.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(InstallTest, MeltImportsThroughTheInstalledModule) {
    qivo_test::TempDir dir;
    const std::string root = dir.Folder("root");
    ASSERT_EQ(Shell("DESTDIR='" + root + "' '" + QIVO_CMAKE + "' --install '" + QIVO_BUILD_DIR + "' >/dev/null"), 0);
    const std::string modules = root + QIVO_MLT_SYSTEM_MODULES;
    char link[4096] = {};
    ASSERT_GT(::readlink((modules + "/libmltqivo.so").c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), "qivo/libmltqivo.so");
    for (const char* file : {"libmltqivo.so", "libQIVOImport.so", "libmfxsw64.so.1"}) {
        EXPECT_EQ(::access((modules + "/qivo/" + file).c_str(), R_OK), 0) << file;
    }

    // MLT's module folder as it would be with the installed link beside the system's modules.
    const std::string repository = dir.Folder("repository");
    ASSERT_EQ(Shell("for f in '" QIVO_MLT_SYSTEM_MODULES "'/*.so; do [ \"${f##*/}\" = libmltqivo.so ] || "
                    "ln -s \"$f\" '" + repository + "'/; done && ln -s '" + modules + "/libmltqivo.so' '" +
                    repository + "/'"),
              0);
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=" + ClipNamed("h264ts").media() +
                                                    "\ncodec=h264\ncontainer=TS\n");
    const MeltRun run = Melt::Run(dir.Path(), "clip.qivo -consumer xml", repository);
    ASSERT_FALSE(run.crashed) << run.err;
    EXPECT_NE(run.out.find(R"(<property name="mlt_service">qivo</property>)"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(R"(<property name="length">36</property>)"), std::string::npos) << run.out;
}

}  // namespace
