// Factor ids: counting from 10001, wrap-around to 10000, ids in use passed over, release,
// and a full pool that says so instead of searching forever.
#include "movie/FactorIdPool.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

TEST(FactorIdPoolTest, CountsWrapsAndSkipsIdsInUse) {
    LogCapture log;
    FactorIdPool pool;
    EXPECT_EQ(pool.Acquire(), 10001);
    EXPECT_EQ(pool.Acquire(), 10002);
    EXPECT_TRUE(pool.Release(10001));
    EXPECT_FALSE(pool.Release(10001));
    EXPECT_FALSE(pool.Release(42));
    EXPECT_EQ(pool.Acquire(), 10003);

    int32_t last = 0;
    while (last != 60000) last = pool.Acquire();
    EXPECT_EQ(pool.Acquire(), 10000);
    EXPECT_EQ(pool.Acquire(), 10001);  // freed above; 10002 onwards are in use
    EXPECT_EQ(pool.InUseCount(), 50001u);
    EXPECT_EQ(log.ErrorCount(), 0);

    EXPECT_EQ(pool.Acquire(), FactorIdPool::kNoId);
    EXPECT_TRUE(log.HasError({"ids are in use"})) << log.Dump();
    EXPECT_TRUE(pool.Release(30000));
    EXPECT_EQ(pool.Acquire(), 30000);
}

}  // namespace
}  // namespace Orvix::Test
