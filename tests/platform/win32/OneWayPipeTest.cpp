#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/PipeClient.h"

using namespace platform;

// Other programs' servers often serve one direction only and refuse a client that asks for
// both; our client must take the direction they offer.
TEST(NamedPipe, ClientTakesTheOneDirectionAServerOffers) {
    const struct {
        DWORD openMode;
        bool clientReads;
    } cases[] = {{PIPE_ACCESS_OUTBOUND, true}, {PIPE_ACCESS_INBOUND, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientReads ? "server sends" : "server receives");
        const std::wstring wide = L"\\\\.\\pipe\\qivo-one-way-" + std::to_wstring(::GetCurrentProcessId());
        const std::string name(wide.begin(), wide.end());
        FileHandle server(::CreateNamedPipeW(wide.c_str(), c.openMode, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                             4096, 0, nullptr));
        ASSERT_TRUE(server.Valid());
        FileHandle client;
        ASSERT_EQ(PipeClient::TryOpen(name, client), PipeOpenStatus::Connected) << errno;
        ::ConnectNamedPipe(server.Fd(), nullptr);

        char bytes[5] = {};
        if (c.clientReads) {
            ASSERT_TRUE(server.WriteAll("hello", 5));
            server.Close();
            EXPECT_EQ(client.ReadFull(bytes, 5), 5);
            EXPECT_EQ(client.Read(bytes, 5), 0);  // the server gone is the end of the data
        } else {
            ASSERT_TRUE(client.WriteAll("hello", 5));
            EXPECT_EQ(server.ReadFull(bytes, 5), 5);
        }
        EXPECT_EQ(std::string(bytes, 5), "hello");
    }
}
