#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

TEST(LogTest, RecordsLevelMessageAndLocation) {
    LogCapture capture;
    OV_LOGE("OVFile::OpenRead Faile! %s", "a/b.png");
    OV_LOGI("notice %d", 7);
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LogLevel::Error);
    EXPECT_EQ(records[0].message, "OVFile::OpenRead Faile! a/b.png");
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
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(capture.Count(LogLevel::Notice), 400);
}

}  // namespace
}  // namespace Orvix::Test
