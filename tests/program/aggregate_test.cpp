/*
 * Checks how aggregate functions narrow an interval of possible values while a ground program is
 * built, and how aggregate atoms print, order and copy. A table drives the functions through
 * reset, addPossible, decide and finish, comparing lowerBound and upperBound after each call.
 * Since the bounds accumulate, reset has to come first and every expectation depends on the steps
 * before it. The atom tests wrap such a function in an AGGREGATE_ATOM with two guards. Two
 * globals, sharedAggregateSets and printGroundAtomHook, are set by single tests and put back at
 * their end.
 */
#include "program/aggregate.hpp"

#include "program/predicate.hpp"
#include "tables.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace qor {
namespace {

using test::constant;
using test::integer;
using test::text;
using test::variable;

constexpr int32_t MIN = INT32_MIN;
constexpr int32_t MAX = INT32_MAX;

enum Operation { ADD, TRUE, FALSE, FINISH };

// One call on the function under test plus the bounds it must leave behind. The expectations are
// cumulative, not the effect of this step alone.
struct Step {
    Operation operation;
    int32_t value; // the element's term (ignored by FINISH)
    int32_t lower; // expected bounds after the step
    int32_t upper;
};

struct BoundCase {
    const char* name;
    AggregateCode code;
    // An empty list means that no set is installed at all, so the table cannot express a function
    // owning an empty set.
    std::vector<int32_t> groundSet; // installed as the function's own set when non-empty
    int32_t resetLower, resetUpper;
    std::vector<Step> steps;
};

// Count and sum raise the upper bound on ADD and the lower one on TRUE, while FALSE takes the
// element out of the upper bound: in "sum", 3 - 2 + 5 gives 6, and deciding -2 false gives 6 + 2 =
// 8. Sums clamp at INT32_MIN and INT32_MAX instead of wrapping. Max and min do not undo a possible
// extreme on FALSE, so after 7 is false the upper bound of max stays 7. Times keeps its lower
// bound at 0 while a factor may still come; FINISH lifts it to the product of the true elements, 2
// in "times".
const BoundCase boundCases[] = {
    {"count",
     AGGREGATE_COUNT,
     {},
     0,
     0,
     {{ADD, 1, 0, 1}, {ADD, 2, 0, 2}, {ADD, 3, 0, 3}, {TRUE, 1, 1, 3}, {FALSE, 2, 1, 2}}},
    {"sum",
     AGGREGATE_SUM,
     {},
     0,
     0,
     {{ADD, 3, 0, 3},
      {ADD, -2, 0, 1},
      {ADD, 5, 0, 6},
      {TRUE, 5, 5, 6},
      {FALSE, -2, 5, 8},
      {TRUE, 3, 8, 8}}},
    {"sum saturates",
     AGGREGATE_SUM,
     {},
     0,
     0,
     {{ADD, MAX, 0, MAX}, {ADD, 5, 0, MAX}, {TRUE, MIN, MIN, MAX}, {TRUE, -1, MIN, MAX}}},
    {"max keeps the upper bound of a false extreme",
     AGGREGATE_MAX,
     {},
     MIN,
     MIN,
     {{ADD, 2, MIN, 2}, {ADD, 7, MIN, 7}, {FALSE, 7, MIN, 7}, {TRUE, 2, 2, 7}}},
    {"min without true element",
     AGGREGATE_MIN,
     {},
     MIN,
     MIN,
     {{ADD, 5, 5, MAX}, {ADD, 3, 3, MAX}, {FALSE, 3, 3, MAX}}},
    {"min",
     AGGREGATE_MIN,
     {},
     MIN,
     MIN,
     {{ADD, 5, 5, MAX}, {ADD, 3, 3, MAX}, {TRUE, 5, 3, 5}, {TRUE, 4, 3, 4}, {FALSE, 3, 3, 4}}},
    {"times",
     AGGREGATE_TIMES,
     {},
     0,
     1,
     {{ADD, 2, 0, 2},
      {ADD, 3, 0, 6},
      {ADD, -4, 0, 6},
      {TRUE, 2, 0, 6},
      {FALSE, 3, 0, 2},
      {FINISH, 0, 2, 2}}},
    {"times multiplies a non-zero lower bound",
     AGGREGATE_TIMES,
     {},
     0,
     1,
     {{ADD, 2, 0, 2}, {ADD, 3, 0, 6}, {FINISH, 0, 1, 6}, {TRUE, 3, 3, 6}, {TRUE, 2, 6, 6}}},
    {"times with a possible 0 first",
     AGGREGATE_TIMES,
     {0, 4},
     0,
     1,
     {{ADD, 0, 0, 1},
      {ADD, 4, 0, 4},
      {FINISH, 0, 0, 4},
      {TRUE, 0, 0, 0},
      {TRUE, 4, 0, 0},
      {FALSE, 4, 0, 0}}},
    {"times with a 0 that is not the smallest element",
     AGGREGATE_TIMES,
     {-1, 0},
     0,
     1,
     {{ADD, -1, 0, 1}, {ADD, 0, 0, 1}, {FINISH, 0, 1, 1}}},
    {"times 0 decided false",
     AGGREGATE_TIMES,
     {},
     0,
     1,
     {{ADD, 0, 0, 1}, {ADD, 5, 0, 5}, {TRUE, 5, 0, 5}, {FALSE, 0, 5, 5}}},
    {"times saturates",
     AGGREGATE_TIMES,
     {},
     0,
     1,
     {{ADD, 65536, 0, 65536}, {ADD, 65536, 0, MAX}, {FALSE, -1, 0, -MAX}}},
};

std::unique_ptr<AGGREGATEFUNCTION> makeFunction(AggregateCode code) {
    // create hands back an owning raw pointer, or null for codes without a class, so callers check
    // or know the code. Variable 0 is the only aggregated term and the body is empty.
    return std::unique_ptr<AGGREGATEFUNCTION>(AGGREGATEFUNCTION::create(code, {variable(0)}, {}));
}

TEST(AggregateFunction, BoundTable) {
    for (const BoundCase& c : boundCases) {
        SCOPED_TRACE(c.name);
        auto function = makeFunction(c.code);
        // Fatal on purpose, because the next line dereferences the pointer.
        ASSERT_TRUE(function);
        EXPECT_EQ(function->code, c.code);
        // The set has to be in place before FINISH, which consults it for times: with {0, 4} the
        // lower bound stays 0 after FINISH, whereas without a set it becomes the product, 1 when
        // nothing is true yet.
        if (!c.groundSet.empty()) {
            function->set = std::make_unique<AGGREGATE_SET>();
            // Elements are ordered by term and atom number, so distinct numbers keep equal values
            // apart as separate elements.
            uint32_t atom = 0;
            for (int32_t value : c.groundSet)
                function->set->insert({integer(value), atom++});
        }
        function->reset();
        EXPECT_EQ(function->lowerBound, c.resetLower);
        EXPECT_EQ(function->upperBound, c.resetUpper);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.operation) {
            case ADD:
                function->addPossible(integer(step.value));
                break;
            case TRUE:
            case FALSE:
                function->decide(integer(step.value), step.operation == TRUE);
                break;
            case FINISH:
                function->finish();
                break;
            }
            // Non-fatal checks let the remaining steps run. After a mismatch the later ones may
            // fail as a consequence, so read the lowest step number first.
            EXPECT_EQ(function->lowerBound, step.lower) << "step " << i;
            EXPECT_EQ(function->upperBound, step.upper) << "step " << i;
        }
    }
}

// Codes without a function class yield null rather than an error. A clone must keep the dynamic
// type, the running state and its own copy of the set.
TEST(AggregateFunction, CreateAndClonePickTheClass) {
    EXPECT_EQ(AGGREGATEFUNCTION::create(AGGREGATE_ANY, {}, {}), nullptr);
    EXPECT_EQ(AGGREGATEFUNCTION::create(AGGREGATE_AVG, {}, {}), nullptr);
    auto times = makeFunction(AGGREGATE_TIMES);
    times->reset();
    times->addPossible(integer(3));
    times->decide(integer(3), true);
    times->set = std::make_unique<AGGREGATE_SET>(AGGREGATE_SET{{integer(3), 9}});
    std::unique_ptr<AGGREGATEFUNCTION> copy(times->clone());
    auto* cloned = dynamic_cast<TIMESFUNCTION*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    // The product lives only in the derived class, so a clone that copied just the base part would
    // lose it. Here it is 1 * 3 after one true element.
    EXPECT_EQ(cloned->product, 3);
    EXPECT_EQ(cloned->upperBound, 3);
    ASSERT_NE(cloned->set.get(), times->set.get());
    EXPECT_EQ(cloned->set->size(), 1u);
    // The source function is a temporary destroyed at the end of this statement, so the check
    // below also needs the clone to stand on its own.
    std::unique_ptr<AGGREGATEFUNCTION> max(makeFunction(AGGREGATE_MAX)->clone());
    EXPECT_NE(dynamic_cast<MAXFUNCTION*>(max.get()), nullptr);
    EXPECT_STREQ(aggregateName(AGGREGATE_TIMES), "#times");
    EXPECT_EQ(aggregateCode("#min"), AGGREGATE_MIN);
    EXPECT_EQ(aggregateCode("#median"), -1);
}

// Counting never reads the term as an integer, so a symbolic constant is accepted where sum would
// end the run. One possible element gives 0..1, and deciding it true closes the interval at 1..1.
TEST(AggregateFunction, CountAcceptsAnyTerm) {
    auto count = makeFunction(AGGREGATE_COUNT);
    count->reset();
    count->addPossible(constant("aggregateSymbol"));
    count->decide(constant("aggregateSymbol"), true);
    EXPECT_EQ(count->lowerBound, 1);
    EXPECT_EQ(count->upperBound, 1);
}

TEST(AggregateFunction, HasNoValueOnlyForAnEmptyExtremum) {
    // Shared set 0 is non-empty, so a function wrongly treating an unset index as 0 would report a
    // value.
    sharedAggregateSets.assign(1, AGGREGATE_SET{{integer(1), 0}});
    for (AggregateCode code : {AGGREGATE_MAX, AGGREGATE_MIN}) {
        SCOPED_TRACE(aggregateName(code));
        auto function = makeFunction(code);
        function->reset();
        function->finish();
        // A function that refers to no shared set does not see shared set 0.
        EXPECT_TRUE(function->hasNoValue());
        // An owned set without elements gives no value either; owning a set is not enough.
        function->set = std::make_unique<AGGREGATE_SET>();
        EXPECT_TRUE(function->hasNoValue());
        function->set.reset();
        function->setIndex = 0;
        EXPECT_FALSE(function->hasNoValue());
        function->setIndex = NO_SHARED_SET;
        // With neither an owned nor a shared set, a single possible element is enough for a value
        // to exist.
        function->addPossible(integer(4));
        EXPECT_FALSE(function->hasNoValue());
    }
    EXPECT_FALSE(makeFunction(AGGREGATE_COUNT)->hasNoValue());
    // The vector is global and would otherwise leak into later tests of the same process.
    sharedAggregateSets.clear();
}

TEST(AggregateFunctionDeathTest, NonIntegerElementEndsTheRun) {
    auto sum = makeFunction(AGGREGATE_SUM);
    sum->reset();
    // EXPECT_EXIT runs the statement in a child process, so the exit does not stop the test
    // program.
    EXPECT_EXIT(sum->addPossible(constant("aggregateSymbol")), ::testing::ExitedWithCode(1),
                "^Error: free variables inside the #sum aggregate must only be instantiated "
                "with integer values\\.\n$");
    auto max = makeFunction(AGGREGATE_MAX);
    max->reset();
    max->decide(constant("aggregateSymbol"), false); // the false case reads no term
    EXPECT_EXIT(max->decide(constant("aggregateSymbol"), true), ::testing::ExitedWithCode(1),
                "inside the #max aggregate");
}

class AggregateAtomTest : public ::testing::Test {
  protected:
    void SetUp() override { test::registerBuiltinsOnce(); }

    // lower <= #count{X : aggregateSetAtom(X)} <= upper, with X the variable 0.
    static ATOM aggregate(AggregateCode code, TERM lower, bool lowerInclusive, TERM upper,
                          bool upperInclusive) {
        const LITERAL conjunction[] = {LITERAL{ATOM("aggregateSetAtom", {variable(0)})}};
        auto* record = new AGGREGATE_ATOM;
        record->function.reset(AGGREGATEFUNCTION::create(code, {variable(0)}, BODY(conjunction)));
        record->lowerGuard = lower;
        record->lowerInclusive = lowerInclusive;
        record->upperGuard = upper;
        record->upperInclusive = upperInclusive;
        // Both guards being the same variable with equal inclusiveness makes the atom an
        // assignment: guards x and x qualify, 1 and 2 do not.
        record->assignment =
            lower.isVariable() && lower == upper && lowerInclusive == upperInclusive;
        return ATOM(aggregateName(code), record);
    }
};

TEST_F(AggregateAtomTest, Printing) {
    const ATOM count =
        aggregate(AGGREGATE_COUNT, integer(0), true, integer(AGGREGATE_GUARD_MAX), true);
    EXPECT_TRUE(count.isAggregate());
    EXPECT_FALSE(count.isPropositional());
    EXPECT_EQ(text(count), "0 <= #count{_0 : aggregateSetAtom(_0)} <= 2147483647");
    EXPECT_EQ(text(aggregate(AGGREGATE_SUM, variable(1), false, integer(3), false)),
              "_1 < #sum{_0 : aggregateSetAtom(_0)} < 3");

    ATOM ground = aggregate(AGGREGATE_SUM, integer(1), true, integer(3), true);
    // Once the function owns elements, they are printed in place of the variable and condition.
    // Terms ascend and, for equal terms, the greater atom number comes first, hence g8 before g5.
    ground.aggregate().fn().set = std::make_unique<AGGREGATE_SET>(
        AGGREGATE_SET{{integer(2), 5}, {integer(1), 7}, {integer(2), 8}});
    printGroundAtomHook = [](std::ostream& out, uint32_t atom) { out << "g" << atom; };
    EXPECT_EQ(text(ground), "1 <= #sum{<1:g7>,<2:g8>,<2:g5>} <= 3");
    printGroundAtomHook = nullptr;
}

TEST_F(AggregateAtomTest, Order) {
    const TERM x = variable(2);
    const ATOM assignment = aggregate(AGGREGATE_COUNT, x, true, x, true);
    // X = #count{...} and X <= #count{...} <= X are the same atom.
    EXPECT_EQ(assignment.compare(aggregate(AGGREGATE_COUNT, x, true, x, true)), 0);
    EXPECT_TRUE(assignment.aggregate().assignment);

    ATOM withSet = aggregate(AGGREGATE_COUNT, integer(1), true, integer(2), true);
    withSet.aggregate().fn().set = std::make_unique<AGGREGATE_SET>(AGGREGATE_SET{{integer(1), 4}});
    // The copy has its own function, so replacing its set leaves withSet unchanged.
    ATOM otherAtom = withSet;
    otherAtom.aggregate().fn().set =
        std::make_unique<AGGREGATE_SET>(AGGREGATE_SET{{integer(1), 3}});
    ATOM lowerBound = withSet;
    lowerBound.aggregate().fn().lowerBound = 1;

    const ATOM distinct[] = {
        aggregate(AGGREGATE_COUNT, integer(1), true, integer(2), true),
        aggregate(AGGREGATE_COUNT, integer(1), true, integer(2), false), // upper strictness
        aggregate(AGGREGATE_COUNT, integer(1), false, integer(2), true),
        aggregate(AGGREGATE_COUNT, integer(0), true, integer(2), true),
        aggregate(AGGREGATE_COUNT, x, true, integer(2), true),
        assignment,
        withSet,
        otherAtom,
        lowerBound,
        aggregate(AGGREGATE_SUM, integer(1), true, integer(2), true),
    };
    const size_t count = std::size(distinct);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(distinct[i].compare(ATOM(distinct[i])), 0) << i;
        // Each unordered pair is visited once, 45 for these ten atoms. The array is not sorted, so
        // only inequality and opposite signs in the two directions are required.
        for (size_t j = i + 1; j < count; ++j) {
            const int forward = distinct[i].compare(distinct[j]);
            EXPECT_NE(forward, 0) << i << " vs " << j;
            EXPECT_EQ(forward<0, distinct[j].compare(distinct[i])> 0) << i << " vs " << j;
        }
    }
    // Elements with equal terms: the greater ground-atom number orders first.
    EXPECT_LT(withSet.compare(otherAtom), 0);
    EXPECT_GT(lowerBound.compare(withSet), 0);
}

TEST_F(AggregateAtomTest, CopyClonesTheFunction) {
    const ATOM original = aggregate(AGGREGATE_MIN, integer(0), true, integer(5), true);
    ATOM copy = original;
    ASSERT_NE(&copy.aggregate().fn(), &original.aggregate().fn());
    EXPECT_NE(dynamic_cast<const MINFUNCTION*>(&copy.aggregate().fn()), nullptr);
    EXPECT_EQ(copy, original);
    // Integer guards alone do not make the atom ground; variable 0 remains inside the function.
    EXPECT_FALSE(original.isGround());
    EXPECT_EQ(text(copy), text(original));
}

} // namespace
} // namespace qor
