#include "grounding_fixture.hpp"

#include "program/aggregate.hpp"

#include <climits>
#include <sstream>
#include <string>

namespace qor {
namespace {

// Grounds program texts from empty global tables, aggregate tables included,
// and shows the result as text.
class AggregateGroundingTest : public test::GroundingTest {
  protected:
    void SetUp() override {
        // The shared functions hold atoms, which look up their predicate's
        // kind when destroyed: release them before the tables are reset.
        sharedAggregateSets.clear();
        sharedAggregateFunctions.clear();
        groundSetTable = GROUND_SET_TABLE();
        aggregateFunctionTable = AGGREGATE_FUNCTION_TABLE();
        test::GroundingTest::SetUp();
    }

    // Reads `text` and grounds it; the result of INSTANTIATOR::ground.
    static bool ground(const std::string& text) {
        read(text);
        return groundProgramRead(&status);
    }

    // The ground rules and constraints, one per line, then the atoms found
    // true, predicate by predicate (internal ones left out).
    static std::string result() {
        std::ostringstream out;
        for (const GROUND_RULE& rule : groundProgram.rules) {
            print(out, rule);
            out << '\n';
        }
        for (const GROUND_CONSTRAINT& constraint : groundProgram.constraints) {
            print(out, constraint);
            out << '\n';
        }
        out << "true:";
        for (uint32_t p = 0; p < groundProgram.I.predicateCount(); ++p) {
            if (predicateTable.isInternal(p)) continue;
            for (const ATOM& atom : groundProgram.I.atoms(INTERPRETATION::POSITIVE, p))
                out << ' ' << atom;
        }
        return out.str();
    }

    static inline InstantiatorStatus status = STATUS_OK;
};

// Decided aggregates vanish from the ground body (or block the instance);
// undecided ones stay as ground aggregate atoms with the undecided elements
// only and inclusive integer guards.
TEST_F(AggregateGroundingTest, DecidesOrKeepsTheLiteral) {
    struct Case {
        const char* name;
        const char* program;
        const char* expected;
    };
    // r(1..3) true, u(4) undefined (its head is a disjunction).
    const std::string base = "r(1). r(2). r(3). u(4) v w(4).\n";
    const Case cases[] = {
        {"true, three true elements", "p :- #count{X : r(X)} > 2.", "u(4) v w(4).\ntrue: p"},
        {"false, omitted rule", "p :- #count{X : r(X)} > 3.", "u(4) v w(4).\ntrue:"},
        {"negated false holds", "p :- not #count{X : r(X)} > 3.", "u(4) v w(4).\ntrue: p"},
        {"negated true blocks", "p :- not #count{X : r(X)} > 2.", "u(4) v w(4).\ntrue:"},
        {"undecided keeps one element", "s(X) :- r(X). s(X) :- u(X).\np :- #count{X : s(X)} > 3.",
         "u(4) v w(4).\ns(4) :- u(4).\np :- 4 <= #count{<4:s(4)>} <= 2147483647.\n"
         "true: s(1) s(2) s(3)"},
        {"strict lower guard stored inclusive",
         "s(X) :- r(X). s(X) :- u(X).\np :- 2 < #count{X : s(X)} < 4.",
         "u(4) v w(4).\ns(4) :- u(4).\np :- 3 <= #count{<4:s(4)>} <= 3.\n"
         "true: s(1) s(2) s(3)"},
        {"negated undecided", "s(X) :- u(X).\np :- not #count{X : s(X)} > 0.",
         "u(4) v w(4).\ns(4) :- u(4).\np :- not 1 <= #count{<4:s(4)>} <= 2147483647.\n"
         "true:"},
        {"empty set counts 0", "p :- #count{X : z(X)} <= 0. q :- #count{X : z(X)} > 0.",
         "u(4) v w(4).\ntrue: p"},
        {"empty #max has no value: false, so its negation holds",
         "p :- #max{X : z(X)} >= 0. q :- not #max{X : z(X)} >= 0. t :- #count{X : z(X)} >= 0.",
         "u(4) v w(4).\ntrue: q t"},
        {"#min over undefined elements only may lose its value",
         "s(X) :- u(X).\np :- #min{X : s(X)} >= 0.",
         "u(4) v w(4).\ns(4) :- u(4).\np :- 0 <= #min{<4:s(4)>} <= 2147483647.\ntrue:"},
        {"variable guards bound by the body", "g(2). g(3).\np(N) :- g(N), N < #count{X : r(X)}.",
         "u(4) v w(4).\ntrue: p(2)"},
        {"upper guard below every value", "p :- #count{X : r(X)} < 3.", "u(4) v w(4).\ntrue:"},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(ground(base + c.program)) << c.name;
        EXPECT_EQ(result(), c.expected) << c.name;
    }
}

// The set is instantiated per substitution of the rule's other variables,
// through the index of the set's atom.
TEST_F(AggregateGroundingTest, GroundsTheSetPerSubstitution) {
    ASSERT_TRUE(ground("node(1). node(2). node(3). edge(1,2). edge(1,3). edge(2,3).\n"
                       "big(X) :- node(X), #count{Y : edge(X,Y)} >= 2.\n"
                       "out(X,N) :- node(X), N = #count{Y : edge(X,Y)}.\n"));
    EXPECT_EQ(result(), "true: big(1) out(1,2) out(2,1) out(3,0)");
}

// The body literal of the ground rule whose head prints as `head`.
GROUND_LITERAL bodyOf(const std::string& head) {
    for (const GROUND_RULE& rule : groundProgram.rules) {
        std::ostringstream out;
        printGroundAtom(out, rule.head.front());
        if (out.str() == head && rule.body && !rule.body->literals.empty()) {
            return rule.body->literals.front();
        }
    }
    ADD_FAILURE() << "no rule for " << head;
    return {};
}

// Two instances with the same ground aggregate atom share its GROUND_ATOM,
// its set and its function object; different guards give another atom over
// the same set and function; another variable numbering another function.
TEST_F(AggregateGroundingTest, SharesGroundSetsAndFunctions) {
    ASSERT_TRUE(ground("k(1). k(2). u(1) v w(1). u(2) v w(2).\n"
                       "a(K) :- k(K), #count{X : u(X)} >= 1.\n"
                       "b(K) :- k(K), #count{X : u(X)} >= 2.\n"
                       "c :- #count{X : u(X)} >= 2.\n"));
    ASSERT_EQ(groundProgram.rules.size(), 7u) << result();
    const GROUND_ATOM a1 = bodyOf("a(1)").atom;
    EXPECT_EQ(bodyOf("a(2)").atom, a1);
    const GROUND_ATOM b1 = bodyOf("b(1)").atom;
    EXPECT_NE(b1, a1);
    EXPECT_EQ(bodyOf("b(2)").atom, b1);
    const GROUND_ATOM c = bodyOf("c").atom;
    EXPECT_NE(c, b1);
    EXPECT_EQ(sharedAggregateSets.size(), 1u);
    ASSERT_EQ(sharedAggregateFunctions.size(), 2u);
    EXPECT_EQ(groundProgram.groundAggregateCount, 2u);
    EXPECT_EQ(atomTable.atomOf(a1).aggregate().functionIndex,
              atomTable.atomOf(b1).aggregate().functionIndex);
    for (const auto& function : sharedAggregateFunctions) {
        EXPECT_EQ(function->setIndex, 0u);
        EXPECT_FALSE(function->set);
    }
    EXPECT_EQ(sharedAggregateSets[0].size(), 2u);
}

// Bounds of the interned function objects after grounding: every class
// starts from its reset values, decides the true elements and adds every
// element as possible.
TEST_F(AggregateGroundingTest, BoundsAfterGrounding) {
    struct Case {
        const char* aggregate;
        int32_t lower;
        int32_t upper;
    };
    // t(2), t(5) true; u(0), u(3), u(7) undefined.
    const Case cases[] = {
        {"#count{X : v(X)} > 2", 2, 5},
        {"#sum{X : v(X)} > 7", 7, 17},
        {"#max{X : v(X)} > 5", 5, 7},
        {"#min{X : v(X)} < 2", 0, 2},
        // The smallest possible element is 0: the product may still become 0.
        {"#times{X : v(X)} > 10", 0, 210},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(ground(std::string("t(2). t(5). u(0) v w(0). u(3) v w(3). u(7) v w(7).\n"
                                       "v(X) :- t(X). v(X) :- u(X).\np :- ") +
                           c.aggregate + "."))
            << c.aggregate;
        ASSERT_EQ(sharedAggregateFunctions.size(), 1u) << c.aggregate << '\n' << result();
        const AGGREGATEFUNCTION& function = *sharedAggregateFunctions[0];
        EXPECT_EQ(function.lowerBound, c.lower) << c.aggregate;
        EXPECT_EQ(function.upperBound, c.upper) << c.aggregate;
        EXPECT_EQ(sharedAggregateSets[function.setIndex].size(), 3u) << c.aggregate;
    }
}

// #times without a possible 0, and #min and #max without true elements.
TEST_F(AggregateGroundingTest, BoundsWithoutTrueElementsOrZero) {
    struct Case {
        const char* aggregate;
        int32_t lower;
        int32_t upper;
    };
    const Case cases[] = {
        {"#times{X : v(X)} > 10", 2, 42},
        {"#min{X : s(X)} < 4", 3, INT_MAX},
        {"#max{X : s(X)} > 4", INT_MIN, 7},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(ground(std::string("t(2). u(3) v w(3). u(7) v w(7).\n"
                                       "v(X) :- t(X). v(X) :- u(X). s(X) :- u(X).\np :- ") +
                           c.aggregate + "."))
            << c.aggregate;
        ASSERT_EQ(sharedAggregateFunctions.size(), 1u) << c.aggregate << '\n' << result();
        EXPECT_EQ(sharedAggregateFunctions[0]->lowerBound, c.lower) << c.aggregate;
        EXPECT_EQ(sharedAggregateFunctions[0]->upperBound, c.upper) << c.aggregate;
    }
}

// X = #f{...}: bound to the value when the set's predicate has no undefined
// atoms; compared like any guard when X is bound elsewhere.
TEST_F(AggregateGroundingTest, AssignmentBindsTheValue) {
    ASSERT_TRUE(ground("q(2). q(3). q(5). c(a). c(10).\n"
                       "s(X) :- X = #sum{Y : q(Y)}.\n"
                       "m(X) :- X = #min{Y : q(Y)}.\n"
                       "e(X) :- c(X), X = #sum{Y : q(Y)}.\n"
                       "n(X) :- c(X), not X = #sum{Y : q(Y)}.\n"));
    EXPECT_EQ(result(), "true: s(10) m(2) e(10) n(a)");
}

TEST_F(AggregateGroundingTest, AssignmentOverUndefinedAtomsIsAnError) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ground("q(1) v r(1). q(2).\ns(X) :- X = #sum{Y : q(Y)}.\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Aggregate function cannot be applied on disjunctive or unstratified predicates, if "
              "it is used in an assignment with an unbounded variable.\n"
              "Error occurs in \ns(_0) :- _0 <= #sum{_1 : q(_1)} <= _0.\n");
    EXPECT_EQ(status, STATUS_ERROR);
}

TEST_F(AggregateGroundingTest, RecursionThroughTheAggregateIsRefused) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ground("q(1). p(X) :- q(X). q(X) :- p(X), #count{Y : p(Y)} > 0.\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error on rule q(_0) :- p(_0), 1 <= #count{_1 : p(_1)} <= 2147483647. : the "
              "predicates appearing in the aggregate atom cannot be recursive with the head of "
              "the rule.\n");
}

using AggregateGroundingDeathTest = AggregateGroundingTest;

TEST_F(AggregateGroundingDeathTest, GuardsMustBeIntegers) {
    const std::string facts = "g(a). r(1).\n";
    EXPECT_EXIT(
        ground(facts + "p :- g(N), N < #count{X : r(X)}."), testing::ExitedWithCode(1),
        "^Lower guard must be an integer in _0 < #count\\{_1 : r\\(_1\\)\\} <= 2147483647\n$");
    EXPECT_EXIT(ground(facts + "p :- g(N), not #count{X : r(X)} <= N."), testing::ExitedWithCode(1),
                "^Upper guard must be an integer in not 0 <= #count\\{_1 : r\\(_1\\)\\} <= _0\n$");
    // Also when the set's predicate has no atoms at all.
    EXPECT_EXIT(ground(facts + "p :- g(N), N < #count{X : z(X)}."), testing::ExitedWithCode(1),
                "^Lower guard must be an integer in ");
}

TEST_F(AggregateGroundingDeathTest, ElementsMustBeIntegers) {
    EXPECT_EXIT(ground("r(a). r(1).\np :- #sum{X : r(X)} > 0."), testing::ExitedWithCode(1),
                "^Error: free variables inside the #sum aggregate must only be instantiated with "
                "integer values.\n$");
}

} // namespace
} // namespace qor
