// The one file the plug-in writes: a transport stream's frame count, and the size of the file it
// was counted in, stored back into the user's descriptor after the counting pass. Whatever goes wrong while it is written (a full
// disk, a folder the user may not write to, the process killed between writing the new file
// and putting it in place), the descriptor stays exactly as it was, and the clip still opens.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "HostRun.h"
#include "tests/support/GeneratedMedia.h"

namespace {

using qivo_test::ReadFile;
using qivo_test::RunProcess;
using qivo_test::TempDir;
using qivo_test::WriteFile;

constexpr auto kLimit = std::chrono::seconds(120);

// Files in a folder, by name.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

// The overrides that let root write where the folder's mode says no, gone for good from this
// process and what it runs, so that a read-only folder is read-only to the test whoever runs it.
void DropFileAccessOverrides() {
    const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    for (int cap : caps) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    for (int cap : caps) {
        data[0].effective &= ~(1u << cap);
        data[0].permitted &= ~(1u << cap);
        data[0].inheritable &= ~(1u << cap);
    }
    ::syscall(SYS_capset, &header, data);
}

// A file system with no room left for a file larger than this, as far as this process sees.
void FullDisk() {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

class WriteBackFault : public ::testing::Test {
protected:
    void SetUp() override {
        media_ = qivo_test::GeneratedMedia(QIVO_HOST_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/host",
                                           "h264_188.ts");
        folder_ = dir_.Folder("clips");
        descriptor_ = folder_ + "/clip.qivo";
        log_ = dir_.File("clip.log");
        // The user's own file: CRLF, a comment, keys in their own case, and notes long enough
        // that the rewritten file does not fit the full disk.
        original_ = "; my clip\r\n[Video]\r\nFileName=" + media_ + "\r\nCodec=h264\r\ncontainer=TS\r\nlog_file=" + log_ +
                    "\r\n\r\n[Notes]\r\n";
        for (int i = 0; i < 200; ++i) original_ += "line" + std::to_string(i) + "=the user's notes, kept as written\r\n";
        WriteFile(descriptor_, original_);
    }

    qivo_test::ProcessResult Info(const std::vector<std::string>& before = {}, const std::function<void()>& inChild = {}) {
        std::vector<std::string> args = before;
        args.insert(args.end(), {qivo_test::kQivohost, "info", descriptor_});
        return RunProcess(args, dir_.File("stderr.txt"), kLimit, inChild);
    }

    // After the fault: the clip opens, counted again, and the count is stored this time, with
    // every other byte of the user's file as it was.
    void ExpectStoredOnARunWithoutFault() {
        const qivo_test::ProcessResult run = Info();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::string expected = original_;
        const std::string anchor = "log_file=" + log_ + "\r\n";
        expected.insert(expected.find(anchor) + anchor.size(),
                        "num_frames=36\r\ncounted_size=" + std::to_string(ReadFile(media_).size()) + "\r\n");
        EXPECT_EQ(ReadFile(descriptor_), expected);
    }

    TempDir dir_;
    std::string media_, folder_, descriptor_, log_, original_;
};

TEST_F(WriteBackFault, FullDiskOrReadOnlyFolderLeavesTheDescriptorAndSaysWhy) {
    const struct {
        const char* name;
        mode_t folderMode;
        void (*inChild)();
        const char* reason;
    } cases[] = {
        {"full disk", 0755, FullDisk, "File too large"},
        {"read-only folder", 0555, DropFileAccessOverrides, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(descriptor_, original_);
        ASSERT_EQ(::chmod(folder_.c_str(), c.folderMode), 0);
        const qivo_test::ProcessResult run = Info({}, c.inChild);
        ::chmod(folder_.c_str(), 0755);
        // The import itself goes on: the count is known for this session.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(descriptor_), original_);
        EXPECT_EQ(Entries(folder_), std::vector<std::string>{"clip.qivo"});
        const std::string log = ReadFile(log_);
        EXPECT_NE(log.find("Cannot store num_frames in " + descriptor_ + ": " + c.reason), std::string::npos) << log;
        ExpectStoredOnARunWithoutFault();
    }
}

TEST_F(WriteBackFault, KilledBetweenWriteAndRenameLeavesTheDescriptor) {
    // strace stops the process at its rename, the one step that replaces the descriptor, and
    // kills it there: the new file is written and flushed, and not yet in place.
    if (RunProcess({"strace", "-o", "/dev/null", "true"}, dir_.File("probe.txt"), kLimit).exitCode != 0)
        GTEST_SKIP() << "strace cannot trace here";
    const qivo_test::ProcessResult run =
        Info({"strace", "-f", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2", "-e",
              "inject=rename,renameat,renameat2:signal=SIGKILL"});
    EXPECT_EQ(run.signal, SIGKILL) << run.exitCode << run.err;
    EXPECT_EQ(ReadFile(descriptor_), original_);
    // What was left beside it is the finished new file, never the descriptor itself.
    std::vector<std::string> names = Entries(folder_);
    ASSERT_EQ(names.size(), 2u);
    const std::string temp = names[0] == "clip.qivo" ? names[1] : names[0];
    EXPECT_NE(ReadFile(folder_ + "/" + temp).find("num_frames=36\r\n"), std::string::npos);
    ExpectStoredOnARunWithoutFault();
}

}  // namespace
