#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProfileFileFixture.h"
#include "platform/ProfileFile.h"

TEST(WriteProfileString, FailureMidWriteLeavesTheOriginalUntouched) {
    TempDir dir;
    const std::string path = dir.File("clip.qivo");
    const std::string original = "[Video]\nfilename=clip.ts\nnum_frames=0\n" + std::string(4000, ';') + "\n";
    Write(path, original);

    // A file-size limit below the new file's size makes the write fail halfway, as a full
    // disk would. Done in a child so the limit never touches this process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(platform::WriteProfileString(path, "Video", "num_frames", "99") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Read(path), original);
    EXPECT_EQ(dir.Entries(), 1);
}
