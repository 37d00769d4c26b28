/*
 * Checks logging in the file-backed environment. An error message goes to the log file after a
 * newline with the prefix "ERROR: ", and it is also collected in ErrorText even when there is no
 * log file. Info messages are written exactly as formatted, and other levels are dropped. The file
 * also checks the line shape ReportStatus writes and that a null environment is ignored. A
 * temporary file serves as the log and is read back through Contents.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/CEnvFile.h"
#include "common/ErrorReport.h"

namespace {

// Lets unique_ptr close the tmpfile, which the C library removes when it is closed.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Flushes pending writes and rewinds before reading, so the result is everything written so far;
// reading to the end leaves the position there for later writes.
std::string Contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
    return text;
}

}  // namespace

TEST(CEnvFile, ErrorGoesToLogWithPrefixAndToErrorText) {
    std::unique_ptr<std::FILE, FileCloser> log(std::tmpfile());
    qivo::CEnvFile env;
    env.SetLogFile(log.get());
    env.Log(qivo::CEnvironment::kError, 0, "File reader initialization failed.");
    EXPECT_EQ(Contents(log.get()), "\nERROR: File reader initialization failed.\n");
    EXPECT_EQ(env.ErrorText(), "ERROR: File reader initialization failed.\n");
    EXPECT_TRUE(env.IsOpened());
}

TEST(CEnvFile, WithoutLogFileErrorsAreStillCollected) {
    qivo::CEnvFile env;
    env.Log(qivo::CEnvironment::kInfo, 0, "lost %d", 1);
    env.Log(qivo::CEnvironment::kError, 0, "kept %d", 2);
    env.Log(qivo::CEnvironment::kError, 0, "kept %d", 3);
    EXPECT_EQ(env.ErrorText(), "ERROR: kept 2\nERROR: kept 3\n");
}

TEST(CEnvFile, InfoIsWrittenVerbatimAndOtherLevelsAreIgnored) {
    std::unique_ptr<std::FILE, FileCloser> log(std::tmpfile());
    qivo::CEnvFile env;
    env.SetLogFile(log.get());
    env.Log(qivo::CEnvironment::kInfo, 0, "Width\t%d\n", 1920);
    // Level 2 is neither kInfo nor kError here, so nothing reaches the log or ErrorText.
    env.Log(2, 0, "never");
    EXPECT_EQ(Contents(log.get()), "Width\t1920\n");
    EXPECT_EQ(env.ErrorText(), "");
}

TEST(CEnvFile, LongMessagesAreKeptWhole) {
    qivo::CEnvFile env;
    const std::string longText(5000, 'x');
    // The expected text requires all 5000 characters, so the message is not cut at any length
    // limit.
    env.Log(qivo::CEnvironment::kError, 0, "%s", longText.c_str());
    EXPECT_EQ(env.ErrorText(), "ERROR: " + longText + "\n");
}

TEST(ErrorReport, LineShape) {
    std::unique_ptr<std::FILE, FileCloser> log(std::tmpfile());
    qivo::CEnvFile env;
    env.SetLogFile(log.get());
    qivo::ReportStatus(&env, -3, qivo::kModuleUtils, 42);
    // The status text and code, a tab, the module path and the source line number, followed by a
    // blank line.
    const std::string line = "ERROR: undeveloped feature (-3),\tsrc\\qivo_utils (42)\n\n";
    EXPECT_EQ(Contents(log.get()), "\n" + line);
    EXPECT_EQ(env.ErrorText(), line);
    // Without an environment there is nowhere to report: no crash, and no other record changes.
    qivo::ReportStatus(nullptr, -5, qivo::kModulePipeline, 7);
    EXPECT_EQ(Contents(log.get()), "\n" + line);
    EXPECT_EQ(env.ErrorText(), line);
}
