/*
 * Drives the tubexfer copier as a child process from a table of command lines. Each run happens in
 * a fresh scratch folder holding a 250-byte patterned in.bin, an empty empty.bin and, where the
 * system allows, hard.bin and soft.bin linked to in.bin. Each run's standard output after the
 * version banner, its standard error, its exit code and the resulting files are compared with the
 * case, with "@/" replaced by the folder's path in arguments and texts. A separate timed test
 * checks that an output pipe client fails at once rather than waiting for a server created late.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

#include "ToolProcess.h"
#include "ToolTable.h"
#include "platform/PipeServer.h"

namespace {

const std::string kVersion = "tubexfer version 1.2 (build: %s) - named-pipe file copier\n\n";

// Printed to standard output for a help request, but to standard error, with exit code 1, when no
// argument is given at all.
const std::string kUsage =
    "Usage:  tubexfer  [-f|c|s] input_name  [-f|c|s] output_name\n"
    "                  [-buffer bufsize] [-debug]\n"
    "\n"
    "        where -f      open file (default)\n"
    "              -c      open named pipe-client\n"
    "              -s      create named pipe-server\n"
    "              -buffer define size of copy/pipe buffer (default 1048576 B)\n"
    "              -debug  display data transfer info and errors\n"
    "\n"
    "              without option -c|s are pipes created as named pipe-server\n"
    "              pipe_name must be in standard Windows format \"\\\\.\\pipe\\name\"\n"
    "\n";

const std::string kInput = PatternBytes(250, 1);
// The two lines every copy between plain files prints before any debug lines.
const std::string kFiles = "input         (file): in.bin\noutput        (file): out.bin\n";

// Expected debug output of a successful in.bin to out.bin copy. It has the buffer size, the
// opening of both ends and the per-read lines passed in reads. Then come the zero-length read that
// ends the loop and the closings in reverse order of opening.
std::string DebugCopy(unsigned buffer, const std::string& reads) {
    return kFiles + "- buffer size " + std::to_string(buffer) +
           "\n- open input in.bin\n- create output out.bin\n" + reads +
           "- read 0\n- end of input\n- close output out.bin\n- close input in.bin\n";
}

// All 250 bytes fit in the default buffer, so the copy takes one read and one write before the
// final empty read.
const std::string kWholeInOneRead = "- read 250\n- written 250\n";

class TubexferTable : public ::testing::TestWithParam<ToolCase> {};

TEST_P(TubexferTable, Run) {
    const ToolCase& c = GetParam();
    ScratchFolder folder;
    folder.Write("in.bin", kInput);
    folder.Write("empty.bin", "");
    // The links are made for every case, but only a case naming soft.bin is skipped when the
    // symbolic link is refused; hard.bin is always made.
    if (!MakeLinks(folder, "in.bin") && NamesSoftLink(c)) GTEST_SKIP() << "no symbolic links here";
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(Resolve(arg, folder));

    ToolResult r = RunTool("tubexfer", args, folder.Path());
    EXPECT_EQ(r.code, c.code);
    // The banner holds the build date, so it is matched by pattern and only the remainder is
    // compared.
    auto out = AfterVersionLine(r.out, kVersion);
    ASSERT_TRUE(out) << r.out;
    EXPECT_EQ(*out, Resolve(c.out, folder));
    EXPECT_EQ(r.err, Resolve(c.err, folder));
    ExpectFiles(c, folder);
    // Whatever happened, the source is never harmed.
    EXPECT_EQ(folder.Read("in.bin"), kInput);
}

// The process id keeps the name apart from pipes of other test programs running at once, so no
// server of that name should exist.
const std::string kNoPipe = "\\\\.\\pipe\\qivo-no-such-pipe-" + std::to_string(::getpid());

// The table pins the command-line handling. A bare run is an error. -help, -HELP, -hx and /help
// print usage and stop even with file names after them, while -H copies. A -buffer value that is
// missing, zero or not a number falls back to 1048576. Options may follow the file names. An
// unknown option and a third name are ignored. -s or -c before a plain file name still opens a
// file.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, TubexferTable,
    ::testing::Values(
        ToolCase{{}, 1, "", kUsage, {}},
        ToolCase{{"-help"}, 0, kUsage, "", {}},
        ToolCase{{"-HELP", "in.bin", "out.bin"}, 0, kUsage, "", {{"out.bin", std::nullopt}}},
        ToolCase{{"-hx"}, 0, kUsage, "", {}},
        ToolCase{{"/help"}, 0, kUsage, "", {}},
        ToolCase{{"in.bin", "out.bin"}, 0, kFiles, "", {{"out.bin", kInput}}},
        ToolCase{{"-H", "in.bin", "out.bin"}, 0, kFiles, "", {{"out.bin", kInput}}},
        ToolCase{{"-buffer", "-debug", "in.bin", "out.bin"}, 0, DebugCopy(1048576, kWholeInOneRead),
                 "", {{"out.bin", kInput}}},
        ToolCase{{"-buffer", "0", "-debug", "in.bin", "out.bin"}, 0,
                 DebugCopy(1048576, kWholeInOneRead), "", {{"out.bin", kInput}}},
        ToolCase{{"-buffer", "abc", "-DEBUG", "in.bin", "out.bin"}, 0,
                 DebugCopy(1048576, kWholeInOneRead), "", {{"out.bin", kInput}}},
        ToolCase{{"in.bin", "out.bin", "-debug", "-BUFFER", "100"}, 0,
                 DebugCopy(100, "- read 100\n- written 100\n- read 100\n- written 100\n"
                                "- read 50\n- written 50\n"),
                 "", {{"out.bin", kInput}}},
        ToolCase{{"-f", "-x", "in.bin", "out.bin"}, 0, kFiles, "", {{"out.bin", kInput}}},
        ToolCase{{"-s", "in.bin", "-c", "out.bin"}, 0, kFiles, "", {{"out.bin", kInput}}},
        ToolCase{{"in.bin", "out.bin", "c.bin"}, 0, kFiles, "",
                 {{"out.bin", kInput}, {"c.bin", std::nullopt}}},
        ToolCase{{"@/in.bin", "out.bin"}, 0,
                 "input         (file): @/in.bin\noutput        (file): out.bin\n", "",
                 {{"out.bin", kInput}}},
        ToolCase{{"empty.bin", "out.bin"}, 0,
                 "input         (file): empty.bin\noutput        (file): out.bin\n", "",
                 {{"out.bin", ""}}},
        ToolCase{{"in.bin"}, 1, "***  Output file/pipe is missing!\n", "", {}},
        ToolCase{{"-debug", "-f"}, 1, "***  Input file/pipe is missing!\n", "", {}},
        ToolCase{{"missing.bin", "out.bin"}, 1,
                 "input         (file): missing.bin\noutput        (file): out.bin\n",
                 "***  Cannot open file!\n", {{"out.bin", std::nullopt}}},
        ToolCase{{"-debug", "missing.bin", "out.bin"}, 1,
                 "input         (file): missing.bin\noutput        (file): out.bin\n"
                 "- buffer size 1048576\n",
                 "***  Cannot open input missing.bin (error 2)\n***  Cannot open file!\n",
                 {{"out.bin", std::nullopt}}},
        ToolCase{{"-debug", "in.bin", "nodir/out.bin"}, 1,
                 "input         (file): in.bin\noutput        (file): nodir/out.bin\n"
                 "- buffer size 1048576\n- open input in.bin\n- close input in.bin\n",
                 "***  Cannot open output nodir/out.bin (error 2)\n***  Cannot create file!\n",
                 {}},
        // An output pipe client gets one attempt, with no waiting for a server.
        ToolCase{{"-debug", "in.bin", "-c", kNoPipe}, 1,
                 "input         (file): in.bin\noutput (pipe-client): " + kNoPipe +
                     "\n- buffer size 1048576\n- open input in.bin\n- close input in.bin\n",
                 "***  Cannot open output " + kNoPipe + " (error " + std::to_string(ECONNREFUSED) +
                     ")\n***  Cannot create file!\n",
                 {}},
        // The same file under another name would be truncated before it is read.
        ToolCase{{"in.bin", "./in.bin"}, 1,
                 "input         (file): in.bin\noutput        (file): ./in.bin\n",
                 "***  Cannot copy file to itself!\n", {}},
        ToolCase{{"hard.bin", "in.bin"}, 1,
                 "input         (file): hard.bin\noutput        (file): in.bin\n",
                 "***  Cannot copy file to itself!\n", {}},
        ToolCase{{"in.bin", "soft.bin"}, 1,
                 "input         (file): in.bin\noutput        (file): soft.bin\n",
                 "***  Cannot copy file to itself!\n", {}}));

}  // namespace

// The output pipe client's one attempt, timed: a server created 2 s after the start is not
// waited for (an input pipe client would wait for it, for up to a minute).
TEST(Tubexfer, OutputPipeClientDoesNotWaitForAServer) {
    ScratchFolder folder;
    folder.Write("in.bin", kInput);
    const std::string pipe = "\\\\.\\pipe\\qivo-late-server-" + std::to_string(::getpid());
    std::promise<void> exited;
    // The future is moved into the thread. If the tool has not exited after 2 s, the thread
    // creates the pipe server and keeps it listening until the tool is done.
    std::thread late([&pipe, done = exited.get_future()] {
        // A tool that exits within 2 s makes this wait return ready, so no server is ever made.
        if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return;
        platform::PipeServer server = platform::PipeServer::Create(pipe, 4096);
        done.wait();  // a client still trying connects to the listening pipe and writes into it
    });
    const auto begin = std::chrono::steady_clock::now();
    ToolResult r = RunTool("tubexfer", {"in.bin", "-c", pipe}, folder.Path());
    const auto took = std::chrono::steady_clock::now() - begin;
    // set_value must come before join, since the thread may be blocked in done.wait() until then.
    exited.set_value();
    late.join();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "***  Cannot create file!\n");
    // Staying under 2 s shows the tool gave up before the server could appear.
    EXPECT_LT(took, std::chrono::seconds(2));
}
