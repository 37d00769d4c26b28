/*
 * Checks how PipeAddress turns Windows-style pipe paths into socket names, and that
 * PipeClient::TryOpen fails at once for a remote host. The host must be "." or this machine's own
 * name, "pipe" is matched in any case, and the rest is lower-cased after a fixed prefix with its
 * inner backslashes kept. Remote, malformed or overlong paths leave an errno-style Error and no
 * valid name.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <unistd.h>

#include "platform/PipeClient.h"
#include "platform/posix/PipeAddress.h"

using namespace platform;

namespace {

std::string HostName() {
    // Zeroing the buffer and passing one byte less keeps a terminating nul even if gethostname
    // truncates the name.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

}  // namespace

TEST(PipeAddress, MapsNamesToLowerCaseAbstractSocketsOnThisMachineOnly) {
    struct Case {
        std::string path;
        int error;
        std::string socketName;
    } cases[] = {
        {"\\\\.\\pipe\\Clip", 0, "qivo-pipe/clip"},
        {"\\\\.\\PIPE/MyClip.264", 0, "qivo-pipe/myclip.264"},
        {"\\\\.\\\\pipe\\a\\B", 0, "qivo-pipe/a\\b"},
        {"\\\\" + HostName() + "\\pipe\\x", 0, "qivo-pipe/x"},
        {"\\\\.\\pipe\\", 0, "qivo-pipe/"},
        {"\\\\elsewhere\\pipe\\x", EHOSTUNREACH, ""},
        {"\\\\.\\pipes\\x", EINVAL, ""},
        {"\\\\.\\pipe", EINVAL, ""},
        {"C:\\pipe\\x", EINVAL, ""},
        {"\\\\.\\pipe\\" + std::string(200, 'n'), ENAMETOOLONG, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PipeAddress address(c.path);
        EXPECT_EQ(address.Error(), c.error);
        // Valid must agree with Error exactly: zero means valid, any errno means not.
        EXPECT_EQ(address.Valid(), c.error == 0);
        if (address.Valid()) {
            EXPECT_EQ(address.SocketName(), c.socketName);
        }
    }
}

// Sockets reach this machine only; the system's own pipes would try the network.
TEST(PipeAddress, AnotherMachineFailsAtOnce) {
    FileHandle client;
    EXPECT_EQ(PipeClient::TryOpen("\\\\elsewhere\\pipe\\x", client), PipeOpenStatus::Failed);
    EXPECT_EQ(errno, EHOSTUNREACH);
}
