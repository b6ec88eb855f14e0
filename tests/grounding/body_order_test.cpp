#include "grounding/body_order.hpp"

#include "grounding_fixture.hpp"

#include <string>
#include <vector>

namespace qor::test {
namespace {

using BodyOrderTest = GroundingTest;

// The bodies as the greedy order (-OGo2) placed them, one line per
// instantiation, from the -stats-grounding++ trace.
std::vector<std::string> orderedBodies() {
    options.statsGrounding = true;
    testing::internal::CaptureStderr();
    GroundingTest::groundProgramRead();
    const std::string trace = testing::internal::GetCapturedStderr();
    std::vector<std::string> bodies;
    const std::string marker = "Ordered Body:\n               ";
    for (size_t at = trace.find(marker); at != std::string::npos; at = trace.find(marker, at)) {
        at += marker.size();
        bodies.push_back(trace.substr(at, trace.find('\n', at) - at));
    }
    return bodies;
}

struct ORDER_CASE {
    const char* name;
    const char* program; // facts and one rule
    const char* order;
};

const ORDER_CASE GREEDY_CASES[] = {
    {"a comparison waits for the literals that bind it", "n(1). n(2). p(X,Y) :- X < Y, n(X), n(Y).",
     "n(_0), n(_1), _0 < _1"},
    {"a literal with all arguments bound comes before one that binds",
     "r(1,2). n(1). n(2). q(X) :- r(X,Y), n(Z), n(X), Z < X.", "r(_0,_1), n(_0), n(_2), _2 < _0"},
    {"a negated literal follows as soon as its variables are bound",
     "r(1,2). n(1). s(1). s(2). q(X,Z) :- r(X,Y), s(Z), not n(Y), Z != X.",
     "r(_0,_2), not n(_2), s(_1), _1 != _0"},
    {"independent literals go last, in reverse order",
     "a(1). b(1). c(1,1). c(2,1). p(X,Y,Z) :- a(X), b(Y), c(Z,W), W < 3.",
     "c(_2,_3), _3 < 3, b(_1), a(_0)"},
    {"the join variable makes the larger literal cheaper",
     "r(1,1). r(1,2). r(2,1). r(2,2). s(1). s(2). s(3). t(1). t(2). t(3). t(4). "
     "p(X) :- t(Y), s(X), r(X,Y).",
     "r(_0,_1), s(_0), t(_1)"},
    {"on equal cost and size the literal with more unbound arguments",
     "a(1,2). b(2). p(X) :- b(Y), a(X,Y).", "a(_0,_1), b(_1)"},
    {"arithmetic waits for a literal that can bind its argument",
     "#maxint = 3. n(1). p(X,Y) :- n(X), X = Y + Z, #int(Z), n(Y).",
     "n(_0), n(_1), +(_1,_2,_0), #int(_2)"},
};

TEST_F(BodyOrderTest, GreedyOrderFollowsClassesAndCosts) {
    for (const ORDER_CASE& c : GREEDY_CASES) {
        SCOPED_TRACE(c.name);
        SetUp();
        read(c.program);
        const std::vector<std::string> bodies = orderedBodies();
        ASSERT_EQ(bodies.size(), 1u) << c.program;
        EXPECT_EQ(bodies[0], c.order) << c.program;
    }
}

TEST_F(BodyOrderTest, TheDeltaLiteralOfAVariantIsReSorted) {
    read("e(1,2). e(2,3). p(X,Y) :- e(X,Y). p(X,Z) :- p(X,Y), p(Y,Z).");
    // The exit rule; iteration 0 (one pass); iteration 1, whose second
    // variant takes the one atom of Delta for p(Y,Z), which goes first.
    const std::vector<std::string> expected = {"e(_0,_1)", "p(_0,_2), p(_2,_1)",
                                               "p(_0,_2), p(_2,_1)", "p(_2,_1), p(_0,_2)"};
    EXPECT_EQ(orderedBodies(), expected);
}

TEST_F(BodyOrderTest, WrittenOrderHoldsInEverySemiNaiveVariant) {
    options.OGo = 0;
    EXPECT_EQ(ground("b(1). b(2). a(X) :- b(X). a(3) :- a(Z), a(X), 3 != X."),
              "a(1).\na(2).\na(3).\n--\n--\n--\n--\n");
}

// The orders of -OGo0 and -OGo1, from BODY_ORDER directly over the body of
// the program's only rule.
class WrittenAndSimpleOrderTest : public GroundingTest {
  protected:
    std::string order(int mode) {
        const BODY& body = *program.rules.front().body();
        literals_.clear();
        for (const LITERAL& literal : body.literals()) {
            BODY_LITERAL& described = literals_.emplace_back();
            described.literal = &literal;
            described.atom = &literal.atom;
            described.negative = literal.negative;
            described.predicate = literal.atom.predicate();
            described.kind = literal.atom.isBuiltin() ? LITERAL_BUILTIN : LITERAL_ORDINARY;
            described.variables = variablesOf(literal.atom.arguments());
            described.size = described.kind == LITERAL_BUILTIN ? 1 : program.factCount();
        }
        GROUNDING_STATE state(predicateTable.size());
        state.ordering = mode;
        BODY_ORDER ordering;
        ordering.start(literals_, mode);
        EXPECT_TRUE(ordering.finish(state, literals_));
        std::ostringstream out;
        for (uint32_t i : ordering.order())
            out << *literals_[i].literal << ' ';
        return out.str();
    }

    std::vector<BODY_LITERAL> literals_;
};

TEST_F(WrittenAndSimpleOrderTest, SimpleOrderMovesBuiltinsBehindTheirBinders) {
    read("#maxint = 5. n(1). p(X,Y) :- X != Y, n(X), not q(Y), n(Y), Y = Z + 1, n(Z).");
    // Size order puts the built-ins first; each then moves behind the first
    // literal after which enough of its arguments are bound: the addition
    // needs one of its two variables, the comparison both. Negated literals
    // stay behind the positive ones.
    EXPECT_EQ(order(1), "n(_0) n(_1) _0 != _1 +(_2,1,_1) n(_2) not q(_1) ");
}

TEST_F(WrittenAndSimpleOrderTest, WrittenOrderKeepsThePositiveLiteralsFirst) {
    read("n(1). m(1). p(X) :- n(X), not q(X), m(X), X != 2.");
    EXPECT_EQ(order(0), "n(_0) m(_0) _0 != 2 not q(_0) ");
}

TEST_F(WrittenAndSimpleOrderTest, IndependentLiteralsTrailInReverse) {
    read("n(1). p(X,Y) :- n(X), n(Y), q(X).");
    EXPECT_EQ(order(1), "n(_0) q(_0) n(_1) ");
    SetUp();
    read("n(1). p(X,Y) :- n(X), n(Y).");
    EXPECT_EQ(order(1), "n(_1) n(_0) ");
    EXPECT_EQ(order(0), "n(_0) n(_1) ");
}

} // namespace
} // namespace qor::test
