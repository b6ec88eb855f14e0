#include "search_fixture.hpp"

namespace qor {
namespace {

using test::SearchTest;

// Each program chooses a1, a2, a3 (or their b counterparts) and aggregates
// the values 1, 2, 3 of the chosen ones through e/1.
constexpr const char* CHOICES = "a1 v b1. a2 v b2. a3 v b3. e(1) :- a1. e(2) :- a2. e(3) :- a3. ";

class AggregatePropagationTest : public SearchTest {
  protected:
    const AGGREGATEFUNCTION& function() const {
        return *sharedAggregateFunctions
            [atomTable.atomOf(firstAggregateAtom()).aggregate().functionIndex];
    }
    std::string bounds() const {
        return std::to_string(function().lowerBound) + ".." + std::to_string(function().upperBound);
    }
    std::string aggregateValue() const {
        const TruthValue v = generator->assignment().value(firstAggregateAtom());
        return v == UNDEFINED ? "U" : v == FALSE ? "F" : v == MUST_BE_TRUE ? "M" : "T";
    }
    // Assigns and propagates; false on a conflict.
    bool decide(const char* name, TruthValue value) {
        generator->assign(atom(name), value);
        return generator->propagate();
    }
};

// The bounds follow the element atoms; the aggregate atom is decided as
// soon as the bounds lie within its guards, and the choice point takes the
// bounds back.
TEST_F(AggregatePropagationTest, CountBoundsFollowTheElements) {
    build(std::string(CHOICES) + "g :- 2 <= #count{X : e(X)} <= 2.");
    ASSERT_TRUE(generator->startSearch());
    generator->assignment().recordChanges(true);
    EXPECT_EQ(bounds(), "0..3");
    generator->openChoicePoint();
    ASSERT_TRUE(decide("a1", TRUE));
    EXPECT_EQ(bounds(), "1..3");
    ASSERT_TRUE(decide("a2", TRUE));
    EXPECT_EQ(bounds(), "2..3");
    EXPECT_EQ(aggregateValue(), "U");
    ASSERT_TRUE(decide("a3", FALSE));
    EXPECT_EQ(bounds(), "2..2");
    EXPECT_EQ(aggregateValue(), "T");
    EXPECT_EQ(value("g"), "T");
    generator->closeChoicePoint();
    EXPECT_EQ(bounds(), "0..3");
    EXPECT_EQ(aggregateValue(), "U");
}

// A #count that must be true and has reached its upper guard makes the
// open elements false, back to the choices that would make them true.
TEST_F(AggregatePropagationTest, CountAtItsUpperGuardForcesTheRestFalse) {
    build(std::string(CHOICES) + "g :- 1 <= #count{X : e(X)} <= 1. :- not g.");
    ASSERT_TRUE(generator->startSearch());
    EXPECT_EQ(aggregateValue(), "M");
    ASSERT_TRUE(decide("a2", TRUE));
    EXPECT_EQ(values({"a1", "b1", "a3", "b3", "g"}), "a1=F b1=T a3=F b3=T g=TM");
}

// A false #sum whose value cannot exceed its upper guard must stay below
// its lower guard: an element that would reach it becomes false; both
// elements true together are a conflict.
TEST_F(AggregatePropagationTest, FalseSumStaysBelowItsLowerGuard) {
    build(std::string(CHOICES) + "g :- 4 <= #sum{X : e(X)} <= 6. :- g.");
    ASSERT_TRUE(generator->startSearch());
    generator->assignment().recordChanges(true);
    EXPECT_EQ(aggregateValue(), "F");
    generator->openChoicePoint();
    ASSERT_TRUE(decide("a1", TRUE));
    EXPECT_EQ(values({"a2", "a3", "b3"}), "a2=U a3=F b3=T");
    generator->closeChoicePoint();
    generator->openChoicePoint();
    generator->assign(atom("a1"), TRUE);
    generator->assign(atom("a3"), TRUE);
    EXPECT_FALSE(generator->propagate());
}

// #max: when the element holding the possible maximum becomes false, the
// possible maximum drops to the largest element still possible.
TEST_F(AggregatePropagationTest, MaxRecomputesThePossibleExtreme) {
    build(std::string(CHOICES) + "g :- 2 <= #max{X : e(X)} <= 2.");
    ASSERT_TRUE(generator->startSearch());
    ASSERT_TRUE(decide("a1", TRUE));
    EXPECT_EQ(bounds(), "1..3");
    ASSERT_TRUE(decide("a3", FALSE));
    EXPECT_EQ(bounds(), "1..2");
    EXPECT_EQ(aggregateValue(), "U");
    ASSERT_TRUE(decide("a2", TRUE));
    EXPECT_EQ(aggregateValue(), "T");
}

// Every aggregate class against the answer sets it must give.
TEST_F(AggregatePropagationTest, AnswerSetsOfEachFunction) {
    struct Case {
        const char* aggregate;
        std::vector<std::string> expected; // the chosen values, sorted sets
    };
    const std::vector<Case> cases = {
        {"2 <= #count{X : e(X)} <= 2", {"{a1, a2, b3}", "{a1, a3, b2}", "{a2, a3, b1}"}},
        {"3 <= #sum{X : e(X)} <= 4", {"{a1, a2, b3}", "{a1, a3, b2}", "{a3, b1, b2}"}},
        {"2 <= #max{X : e(X)} <= 2", {"{a1, a2, b3}", "{a2, b1, b3}"}},
        {"2 <= #min{X : e(X)} <= 3", {"{a2, a3, b1}", "{a2, b1, b3}", "{a3, b1, b2}"}},
        {"6 <= #times{X : e(X)} <= 6", {"{a1, a2, a3}", "{a2, a3, b1}"}},
    };
    for (const Case& c : cases) {
        SetUp();
        build(std::string(CHOICES) + ":- not " + c.aggregate + ".");
        std::vector<std::string> found;
        for (const std::string& set : run()) {
            // Keep the chosen atoms only.
            std::string chosen = "{";
            size_t start = 1;
            while (start < set.size() - 1) {
                size_t end = set.find(", ", start);
                if (end == std::string::npos) end = set.size() - 1;
                const std::string name = set.substr(start, end - start);
                if (name[0] == 'a' || name[0] == 'b')
                    chosen += (chosen.size() > 1 ? ", " : "") + name;
                start = end + 2;
            }
            found.push_back(chosen + "}");
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected) << c.aggregate;
    }
}

} // namespace
} // namespace qor
