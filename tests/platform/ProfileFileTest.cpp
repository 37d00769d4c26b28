#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ProfileFileFixture.h"
#include "platform/ProfileFile.h"

using platform::ProfileFile;

namespace {

const char kDescriptor[] =
    "; clip\n"
    "[video]\n"
    "  FileName = clip.264  \n"
    "codec=h264\n"
    "CODEC=mpeg2\n"
    "title=\"  quoted  \"\n"
    "async=12abc\n"
    "cache=abc\n"
    "neg=-7\n"
    "huge=99999999999\n"
    "[Audio]\n"
    "filename=sound.pcm\n"
    "[VIDEO]\n"
    "width=640\n";

}  // namespace

TEST(ProfileFile, LookupRules) {
    const ProfileFile file = ProfileFile::Parse(kDescriptor);
    const struct {
        const char* section;
        const char* key;
        const char* expected;  // nullptr: absent
    } cases[] = {
        {"Video", "filename", "clip.264"},       // names ignore case, blanks trimmed
        {"VIDEO", "codec", "h264"},              // first match wins
        {"Video", "title", "  quoted  "},        // one pair of quotes removed
        {"Audio", "filename", "sound.pcm"},
        {"Video", "width", nullptr},             // only the first [Video] section counts
        {"Video", "; clip", nullptr},
        {"Missing", "codec", nullptr},
    };
    for (const auto& c : cases) {
        const auto value = file.Get(c.section, c.key);
        if (c.expected) {
            ASSERT_TRUE(value.has_value()) << c.key;
            EXPECT_EQ(*value, c.expected);
        } else {
            EXPECT_FALSE(value.has_value()) << c.key;
        }
    }
    EXPECT_EQ(file.GetString("Video", "layout", "none"), "none");
}

TEST(ProfileFile, KeysAreTheLinesGetReads) {
    const ProfileFile file = ProfileFile::Parse(kDescriptor);
    // Of the first [Video] section only, as written, repeated ones included; comments left out.
    EXPECT_EQ(file.Keys("video"),
              (std::vector<std::string>{"FileName", "codec", "CODEC", "title", "async", "cache", "neg", "huge"}));
    EXPECT_EQ(file.Keys("Audio"), (std::vector<std::string>{"filename"}));
    // Names trimmed; lines without "=" or without a name hold no key.
    EXPECT_EQ(ProfileFile::Parse("[A]\r\n  spaced key = x\r\nno equals sign\r\n= no name\r\n").Keys("A"),
              (std::vector<std::string>{"spaced key"}));
    EXPECT_EQ(file.Keys("Missing"), std::vector<std::string>{});
}

TEST(ProfileFile, IntegersFromTheLeadingNumber) {
    const ProfileFile file = ProfileFile::Parse(kDescriptor);
    EXPECT_EQ(file.GetInt("Video", "async", 4), 12);
    EXPECT_EQ(file.GetInt("Video", "cache", 5), 0);
    EXPECT_EQ(file.GetInt("Video", "absent", 4), 4);
    EXPECT_EQ(file.GetInt("Video", "neg", 0), -7);
    EXPECT_EQ(file.GetInt("Video", "huge", 0), 2147483647);
}

TEST(ProfileFile, ValuesAreCutTo259Characters) {
    const std::string longValue(300, 'a');
    const ProfileFile file = ProfileFile::Parse("[Video]\nfilename=" + longValue + "\n");
    EXPECT_EQ(*file.Get("Video", "filename"), std::string(259, 'a'));
}

TEST(ProfileFile, EncodingsAndLineEndsReadAlike) {
    const std::string crlf = "[Video]\r\ncodec=vc1\r\nwidth=720\r\n";
    const std::string variants[] = {
        crlf,
        "\xEF\xBB\xBF" + crlf,
        Utf16Le(u"[Video]\r\ncodec=vc1\r\nwidth=720\r\n"),
        "[Video]\ncodec=vc1\nwidth=720",
    };
    for (const auto& bytes : variants) {
        const ProfileFile file = ProfileFile::Parse(bytes);
        EXPECT_EQ(file.GetString("Video", "codec", ""), "vc1");
        EXPECT_EQ(file.GetInt("Video", "width", 0), 720);
    }
}

TEST(ProfileFile, MissingFileReadsAsEmpty) {
    const ProfileFile file = ProfileFile::Load("/nonexistent/clip.qivo");
    EXPECT_FALSE(file.Get("Video", "codec").has_value());
}

TEST(WriteProfileString, ChangesOneKeyAndKeepsEveryOtherByte) {
    TempDir dir;
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        // replace in place, other keys, comments, blanks and the missing final line end kept
        {"; mine\r\n[Video]\r\n Num_Frames = 12 \r\ncodec=h264\r\n\r\n[Audio]\r\nx=1",
         "; mine\r\n[Video]\r\n Num_Frames =250\r\ncodec=h264\r\n\r\n[Audio]\r\nx=1"},
        // add to the end of the section, before the blank line, with the file's LF line ends
        {"[video]\ncodec=h264\n\n[Audio]\n", "[video]\ncodec=h264\nnum_frames=250\n\n[Audio]\n"},
        // section at the end of a file without a final line end
        {"[Video]\ncodec=h264", "[Video]\ncodec=h264\nnum_frames=250\n"},
        // section missing: appended
        {"[Audio]\r\nx=1\r\n", "[Audio]\r\nx=1\r\n[Video]\r\nnum_frames=250\r\n"},
        // a file cut inside its last CRLF: the line end completed, the last line read as before
        {"\xEF\xBB\xBF[video\r", "\xEF\xBB\xBF[video\r\nnum_frames=250\r\n"},
        {"[Audio]\r\nx=1\r", "[Audio]\r\nx=1\r\n[Video]\r\nnum_frames=250\r\n"},
        // UTF-8 BOM kept
        {"\xEF\xBB\xBF[Video]\nnum_frames=0\n", "\xEF\xBB\xBF[Video]\nnum_frames=250\n"},
        // UTF-16LE stays UTF-16LE
        {Utf16Le(u"[Video]\r\nfilename=é.ts\r\nnum_frames=0\r\n"),
         Utf16Le(u"[Video]\r\nfilename=é.ts\r\nnum_frames=250\r\n")},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("clip.qivo");
        Write(path, c.before);
        ASSERT_TRUE(platform::WriteProfileString(path, "Video", "num_frames", "250"));
        EXPECT_EQ(Read(path), c.after);
        EXPECT_EQ(ProfileFile::Load(path).GetInt("Video", "num_frames", 0), 250);
    }
    EXPECT_EQ(dir.Entries(), 1);  // no temporary file left behind
}

TEST(WriteProfileString, CreatesAMissingFileAndWritesThroughLinks) {
    TempDir dir;
    ASSERT_TRUE(platform::WriteProfileString(dir.File("new.qivo"), "Video", "num_frames", "3"));
    EXPECT_EQ(Read(dir.File("new.qivo")), "[Video]\r\nnum_frames=3\r\n");

    Write(dir.File("real.qivo"), "[Video]\nnum_frames=1\n");
    std::error_code refused;
    std::filesystem::create_symlink(dir.File("real.qivo"), dir.File("link.qivo"), refused);
    if (refused) GTEST_SKIP() << "no symbolic links here";  // Windows grants them with a privilege
    ASSERT_TRUE(platform::WriteProfileString(dir.File("link.qivo"), "Video", "num_frames", "2"));
    EXPECT_EQ(Read(dir.File("real.qivo")), "[Video]\nnum_frames=2\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.qivo")));
}
