/*
 * Tests the tubexfer tool copying between a file and a named pipe. The other end is either the
 * test itself, through platform::PipeClient, or a second tubexfer process. The cases are: the tool
 * as a server feeding a client that is waiting, a client started before its server, a writer whose
 * close ends the input, and a reader that quits mid-copy. Each test checks the copied bytes, the
 * exit code, and the tool's stdout after its version banner.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

#include "ToolProcess.h"
#include "platform/PipeClient.h"

using namespace std::chrono_literals;

namespace {

std::string UniquePipe(const std::string& stem) {
    // The process id keeps concurrent test processes on separate pipes, and the stem keeps the
    // tests within one process apart.
    return "\\\\.\\pipe\\qivo-copy-" + stem + "-" + std::to_string(::getpid());
}

std::string ReadAll(const platform::FileHandle& handle) {
    std::string data;
    std::string buffer(65536, '\0');
    for (;;) {
        auto n = handle.Read(buffer.data(), buffer.size());
        // A return of zero or less ends the loop, so end of data and a read error both stop it.
        if (n <= 0) break;
        data.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return data;
}

std::string AfterVersion(const std::string& out) {
    // Drops everything up to and including the first blank line; with no blank line the text is
    // returned whole.
    auto at = out.find("\n\n");
    return at == std::string::npos ? out : out.substr(at + 2);
}

// Several buffers' worth and an odd tail.
const std::string kClip = PatternBytes(3 * 1048576 + 12345, 7);

}  // namespace

// The importer opens a pipe named as its media exactly so: a client that waits for its server.
TEST(PipeCopy, ServesAFileToAWaitingPipeClient) {
    ScratchFolder folder;
    folder.Write("clip.264", kClip);
    const std::string pipe = UniquePipe("serve");
    ToolProcess server;
    server.Start("tubexfer", {"clip.264", pipe}, folder.Path());

    platform::FileHandle reader = platform::PipeClient::OpenWaiting(pipe);
    ASSERT_TRUE(reader.Valid()) << errno;
    // The server closing the pipe is the only thing that ends this read, so an exact match also
    // shows that no bytes were lost at the end.
    EXPECT_EQ(ReadAll(reader), kClip);  // the server closing is the end of the data
    EXPECT_EQ(server.Wait(), 0);
    EXPECT_EQ(AfterVersion(server.Out()),
              "input         (file): clip.264\noutput (pipe-server): " + pipe + "\n");
    EXPECT_EQ(server.Err(), "");
}

TEST(PipeCopy, ReaderThatStartsFirstWaitsForTheServer) {
    ScratchFolder folder;
    folder.Write("clip.264", kClip);
    const std::string pipe = UniquePipe("early");
    ToolProcess reader;
    // "-c" makes this tubexfer a pipe client for its input, as its "(pipe-client)" output line
    // shows.
    reader.Start("tubexfer", {"-c", pipe, "copy.264"}, folder.Path());
    // Gives the client time to start waiting before the server exists, which is the order this
    // test is about.
    std::this_thread::sleep_for(1s);
    ToolProcess server;
    server.Start("tubexfer", {"-debug", "clip.264", pipe}, folder.Path());

    EXPECT_EQ(reader.Wait(), 0) << reader.Err();
    EXPECT_EQ(server.Wait(), 0) << server.Err();
    EXPECT_EQ(folder.Read("copy.264"), kClip);
    EXPECT_EQ(AfterVersion(reader.Out()),
              "input  (pipe-client): " + pipe + "\noutput        (file): copy.264\n");
    const std::string served = AfterVersion(server.Out());
    // Only the trace before the first "- read" is fixed, because the number and sizes of the reads
    // in between are not compared.
    EXPECT_EQ(served.substr(0, served.find("- read")),
              "input         (file): clip.264\noutput (pipe-server): " + pipe +
                  "\n- buffer size 1048576\n- open input clip.264\n- create output pipe " + pipe +
                  "\n");
    // The server closes its output pipe before its input file, and the last read returns 0 at end
    // of input.
    EXPECT_TRUE(served.ends_with("- read 0\n- end of input\n- close output " + pipe +
                                 "\n- close input clip.264\n"));
}

TEST(PipeCopy, WriterClosingTheInputPipeEndsTheCopyNormally) {
    ScratchFolder folder;
    const std::string pipe = UniquePipe("writer");
    ToolProcess server;
    server.Start("tubexfer", {pipe, "copy.264", "-debug"}, folder.Path());

    {
        platform::FileHandle writer = platform::PipeClient::OpenWaiting(pipe);
        ASSERT_TRUE(writer.Valid()) << errno;
        ASSERT_TRUE(writer.WriteAll(kClip.data(), kClip.size()));
    }
    EXPECT_EQ(server.Wait(), 0) << server.Err();
    EXPECT_EQ(folder.Read("copy.264"), kClip);
    const std::string out = AfterVersion(server.Out());
    EXPECT_TRUE(out.starts_with("input  (pipe-server): " + pipe +
                                "\noutput        (file): copy.264\n- buffer size 1048576\n"
                                "- create input pipe " + pipe + "\n- create output copy.264\n"))
        << out;
    EXPECT_TRUE(out.ends_with("- read 0\n- end of input\n- close output copy.264\n- close input " +
                              pipe + "\n"))
        << out;
    EXPECT_EQ(server.Err(), "");
}

TEST(PipeCopy, ReaderLeavingMidCopyIsAWriteError) {
    ScratchFolder folder;
    // 16 MiB is far more than the pipe takes in at once, so the server is still writing when the
    // reader leaves after 1000 bytes.
    folder.Write("clip.264", PatternBytes(16 * 1048576, 9));
    const std::string pipe = UniquePipe("leave");
    ToolProcess server;
    server.Start("tubexfer", {"-debug", "clip.264", pipe}, folder.Path());
    {
        platform::FileHandle reader = platform::PipeClient::OpenWaiting(pipe);
        ASSERT_TRUE(reader.Valid()) << errno;
        char some[1000];
        ASSERT_EQ(reader.ReadFull(some, sizeof some), 1000);
    }
    // The broken write ends the tool with exit code 1, and its trace still shows both handles
    // closed.
    EXPECT_EQ(server.Wait(), 1);
    // EPIPE, or ECONNRESET when the reader left bytes unread behind.
    const std::string tail = "\n***  File write error!\n";
    EXPECT_TRUE(server.Err() == "***  Output write error " + std::to_string(EPIPE) + tail ||
                server.Err() == "***  Output write error " + std::to_string(ECONNRESET) + tail)
        << server.Err();
    EXPECT_TRUE(AfterVersion(server.Out()).ends_with("- close output " + pipe +
                                                      "\n- close input clip.264\n"));
}
