#include <gtest/gtest.h>

#include <windows.h>
// windows.h names its own profile writer so; this test means ours.
#undef WriteProfileString

#include <cerrno>
#include <string>

#include "ProfileFileFixture.h"
#include "platform/ProfileFile.h"

// Another program (an editor, a player) holding the descriptor open without letting it be
// deleted makes the replacement fail: the original stays as it was and no temporary file is
// left behind. The name is no ANSI one, so that it must reach the system as UTF-16.
TEST(WriteProfileString, FileHeldByAnotherProgramStaysUntouched) {
    TempDir dir;
    const std::string path = dir.File("clip \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xCE\xB1.qivo");
    Write(path, "[Video]\r\nfilename=clip.ts\r\nnum_frames=0\r\n");
    ASSERT_TRUE(platform::WriteProfileString(path, "Video", "num_frames", "1"));
    const std::string once = "[Video]\r\nfilename=clip.ts\r\nnum_frames=1\r\n";
    ASSERT_EQ(Read(path), once);

    HANDLE held = ::CreateFileW(Utf8Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    errno = 0;
    const bool written = platform::WriteProfileString(path, "Video", "num_frames", "99");
    const int error = errno;
    ::CloseHandle(held);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(Read(path), once);
    EXPECT_EQ(dir.Entries(), 1);
}
