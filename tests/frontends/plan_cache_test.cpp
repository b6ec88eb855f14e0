// The plan cache: results by plan, first-in first-out eviction of a tenth
// of the capacity plus one once the capacity is exceeded.
#include "frontends/planning/plan_cache.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qor::planning {
namespace {

std::string plan(int i) {
    return std::string(1, static_cast<char>(i)) + '\1';
}

TEST(PlanCache, KeepsResultsUntilTheCapacityIsExceeded) {
    PLAN_CACHE cache;
    for (int i = 0; i < 20; ++i)
        cache.insert(plan(i), i % 2 == 0, 20);
    EXPECT_EQ(cache.size(), 20u);
    EXPECT_EQ(cache.find(plan(0)), std::optional<bool>(true));
    EXPECT_EQ(cache.find(plan(7)), std::optional<bool>(false));
    EXPECT_EQ(cache.find(plan(21)), std::nullopt);
}

TEST(PlanCache, EvictsTheOldestTenthPlusOne) {
    PLAN_CACHE cache;
    for (int i = 0; i < 21; ++i)
        cache.insert(plan(i), true, 20);
    // 21 > 20: the three oldest go (20 / 10 + 1).
    EXPECT_EQ(cache.size(), 18u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache.find(plan(i)), std::nullopt) << i;
    for (int i = 3; i < 21; ++i)
        EXPECT_TRUE(cache.find(plan(i)).has_value()) << i;
}

TEST(PlanCache, CapacityZeroForgetsEveryResultAtOnce) {
    PLAN_CACHE cache;
    cache.insert(plan(1), true, 0);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.find(plan(1)), std::nullopt);
}

} // namespace
} // namespace qor::planning
