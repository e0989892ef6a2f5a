#pragma once
// A GoogleTest test run again in a child process (UserProcess.h), e.g. as a user without
// the right to lower a nice value, beside its run in this process:
//
//   TEST(Suite, Name) {
//       if (!InChildRun()) {                      // in the parent: the child's run first
//           const ChildRun run = RunThisTestInChild(Rights::User);
//           EXPECT_TRUE(run.Ok()) << run.Describe();
//       }
//       ... the test (in the child: as a user; its failures fail the child's run) ...
//   }
//
// The child runs this test alone (--gtest_filter) and writes no XML report.
#include <gtest/gtest.h>

#include <string>

#include "support/UserProcess.h"

namespace Orvix::Test {

inline ChildRun RunThisTestInChild(Rights rights = Rights::User, double timeoutS = 600) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) {
        ChildRun run;
        run.error = "no test is running";
        return run;
    }
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    return RunProgramInChild({filter}, rights, timeoutS, {"GTEST_OUTPUT=", "XML_OUTPUT_FILE="});
}

}  // namespace Orvix::Test
