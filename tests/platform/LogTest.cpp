/*
 * Checks that lines logged through the OV_LOG macros arrive complete and in order in a LogCapture,
 * also when several threads write at once. Each test makes its capture first, since the records it
 * compares are those written while the capture lives. The last test adds error collectors, which
 * are scoped like the capture but tied to the thread that made them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

TEST(LogTest, RecordsLevelMessageAndLocation) {
    LogCapture capture;
    OV_LOGE("OVFile::OpenRead failed! %s", "a/b.png");
    OV_LOGI("notice %d", 7);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LogLevel::Error);
    EXPECT_EQ(records[0].message, "OVFile::OpenRead failed! a/b.png");
    EXPECT_NE(records[0].file, nullptr);
    EXPECT_GT(records[0].line, 0);
    EXPECT_EQ(records[1].level, LogLevel::Notice);
    EXPECT_EQ(records[1].message, "notice 7");
}

TEST(LogTest, LongMessagesAreNotCut) {
    LogCapture capture;
    const std::string longText(5000, 'x');
    OV_LOGW("%s", longText.c_str());
    ASSERT_EQ(capture.Records().size(), 1u);
    EXPECT_EQ(capture.Records()[0].message, longText);
}

TEST(LogTest, ConcurrentWritersLoseNothing) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) OV_LOGI("line %d", i);
        });
    }
    // All writers must be joined before counting; 4 threads of 100 lines give 400.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(capture.Count(LogLevel::Notice), 400);
}

// A collector gets the errors of its own thread and lifetime only; nested ones both get them.
TEST(LogTest, ErrorCollectorsKeepTheErrorsOfTheirThreadAndLifetime) {
    LogCapture capture;  // keeps the lines off the test output
    OV_LOGE("before");
    Log::ErrorCollector outer;
    OV_LOGE("first %s", "a.plist");
    OV_LOGI("a notice is no error");
    {
        Log::ErrorCollector inner;
        OV_LOGE("second");
        // Joining here makes the foreign error land while both collectors live, so only its thread
        // keeps it out.
        std::thread([] { OV_LOGE("another thread"); }).join();
        EXPECT_EQ(inner.Messages(), std::vector<std::string>{"second"});
        EXPECT_EQ(inner.First(), "second");
    }
    OV_LOGE("third");
    EXPECT_EQ(outer.Messages(), (std::vector<std::string>{"first a.plist", "second", "third"}));
    EXPECT_EQ(Log::ErrorCollector().First(), "");
    // The capture, unlike the collectors, counts errors from both threads: before, first, second,
    // another thread, third.
    EXPECT_EQ(capture.Count(LogLevel::Error), 5);
}

}  // namespace
}  // namespace Orvix::Test
