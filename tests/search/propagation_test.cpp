#include "search_fixture.hpp"

namespace qor {
namespace {

using test::SearchTest;

class PropagationTest : public SearchTest {};

// Counters and support counts after initialisation, where nothing can be
// inferred yet: head atoms UNDEFINED, one positive and one negated literal.
TEST_F(PropagationTest, InitialisationCountsLiteralsAndSupports) {
    build("c v d. a v b :- c. e :- c, not d.");
    ASSERT_TRUE(generator->startSearch());
    // undefHead undefPos undefNeg mbtHead mbtPos ruleState supportedHead
    EXPECT_EQ(liveCounters(rule("a v b :- c")), "2 1 0 0 0 0 0");
    EXPECT_EQ(liveCounters(rule("e :- c, not d")), "1 1 1 0 0 0 0");
    EXPECT_EQ(liveCounters(rule("c v d")), "2 0 0 0 0 0 0");
    for (const char* name : {"a", "b", "c", "d", "e"})
        EXPECT_EQ(generator->supportCount(atom(name)), 1) << name;
    EXPECT_EQ(values({"a", "b", "c", "d", "e"}), "a=U b=U c=U d=U e=U");
}

TEST_F(PropagationTest, ChoosingOneSideOfAnEvenLoopDerivesTheOther) {
    build("a :- not b. b :- not a.");
    ASSERT_TRUE(generator->startSearch());
    EXPECT_EQ(values({"a", "b"}), "a=U b=U");
    generator->assign(atom("b"), FALSE);
    ASSERT_TRUE(generator->propagate());
    EXPECT_EQ(values({"a", "b"}), "a=T b=F");
    // The body of b's rule became false; its counters froze on the way.
    EXPECT_EQ(liveCounters(rule("b :- not a")), "0 0 1 0 0 1 0");
    EXPECT_EQ(liveCounters(rule("a :- not b")), "1 0 0 0 0 2 1");
    EXPECT_EQ(generator->supportCount(atom("b")), 0);
    EXPECT_EQ(generator->supportCount(atom("a")), 1);
}

// A must-be-true atom left with one supporting rule forces that rule's
// body, whichever of its rules remains; after backtracking the other one can
// be the last.
TEST_F(PropagationTest, TheLastSupportingRuleIsTheOneLeftAfterBacktracking) {
    build("a :- p. a :- q. a :- r. p :- not np. np :- not p. q :- not nq. nq :- not q. "
          "r :- not nr. nr :- not r. :- not a.");
    ASSERT_TRUE(generator->startSearch());
    generator->assignment().recordChanges(true);
    EXPECT_EQ(values({"a"}), "a=M");
    const struct {
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        {"p", "q", "p=F q=F r=TM nr=F"},
        {"q", "r", "p=TM q=F r=F np=F"},
        {"p", "r", "p=F q=TM r=F nq=F"},
    };
    for (const auto& c : cases) {
        generator->openChoicePoint();
        generator->assign(atom(c.first), FALSE);
        ASSERT_TRUE(generator->propagate());
        EXPECT_EQ(generator->supportCount(atom("a")), 2) << c.first;
        generator->assign(atom(c.second), FALSE);
        ASSERT_TRUE(generator->propagate());
        std::string got = values({"p", "q", "r"});
        for (const char* name : {"np", "nq", "nr"}) {
            if (value(name) == "F") got += ' ' + std::string(name) + "=F";
        }
        EXPECT_EQ(got, c.expected) << c.first << ' ' << c.second;
        EXPECT_EQ(value("a"), "TM");
        generator->closeChoicePoint();
        EXPECT_EQ(generator->supportCount(atom("a")), 3);
    }
}

// Undoing a choice point restores values, counters and support counts.
TEST_F(PropagationTest, ConstraintForcesTheLastLiteralAndChoicePointsUndoIt) {
    build("a v c. b v d. :- a, b.");
    ASSERT_TRUE(generator->startSearch());
    generator->assignment().recordChanges(true);
    const std::string before = liveCounters(rule("b v d"));
    generator->openChoicePoint();
    generator->assign(atom("a"), TRUE);
    ASSERT_TRUE(generator->propagate());
    EXPECT_EQ(values({"a", "b", "c", "d"}), "a=T b=F c=F d=T");
    // b was forced false when a's literal left it the last open one.
    EXPECT_EQ(generator->constraintCounters(0).satisfied, 1);
    generator->closeChoicePoint();
    EXPECT_EQ(values({"a", "b", "c", "d"}), "a=U b=U c=U d=U");
    EXPECT_EQ(liveCounters(rule("b v d")), before);
    EXPECT_EQ(generator->constraintCounters(0).undefPos, 2);
    EXPECT_EQ(generator->constraintCounters(0).satisfied, 0);
    EXPECT_EQ(generator->supportCount(atom("c")), 1);

    generator->openChoicePoint();
    generator->assign(atom("a"), TRUE);
    generator->assign(atom("b"), TRUE);
    EXPECT_FALSE(generator->propagate());
}

// A constraint of two literals keeps no counters of its own. It must behave
// exactly like a longer constraint whose extra literal is true from the
// start (t, through t v u and :- u): the same inferences, conflicts,
// counters and look-ahead measurements, whatever order its literals'
// values arrive in, several of them before one propagation.
TEST_F(PropagationTest, BinaryConstraintsBehaveLikeLongerOnes) {
    struct STEP {
        const char* atom;
        TruthValue value;
    };
    const char* constraints[] = {"a, b", "a, not b", "not a, not b"};
    const std::vector<std::vector<std::vector<STEP>>> scenarios = {
        {},
        {{{"a", TRUE}}},
        {{{"b", FALSE}}},
        {{{"a", TRUE}, {"b", FALSE}}},
        {{{"b", FALSE}, {"a", TRUE}}},
        {{{"b", MUST_BE_TRUE}, {"a", TRUE}}},
        {{{"a", TRUE}, {"b", TRUE}}},
        {{{"b", FALSE}, {"a", FALSE}}},
        {{{"b", TRUE}, {"a", FALSE}}},
        {{{"a", FALSE}}, {{"b", TRUE}}},
        {{{"nb", TRUE}}, {{"a", MUST_BE_TRUE}}},
    };
    auto trace = [&](const std::string& program, const std::vector<std::vector<STEP>>& batches) {
        SetUp();
        build(program);
        std::ostringstream out;
        if (!generator->startSearch()) return std::string("inconsistent");
        generator->assignment().recordChanges(true);
        for (const std::vector<STEP>& batch : batches) {
            generator->openChoicePoint();
            const uint32_t satisfiedBefore = generator->lookaheadValues().rulesSatisfied;
            for (const STEP& step : batch) {
                if (generator->assignment().value(atom(step.atom)) == UNDEFINED)
                    generator->assign(atom(step.atom), step.value);
            }
            if (!generator->propagate()) return out.str() + " conflict";
            out << values({"a", "b", "na", "nb"}) << ' '
                << generator->lookaheadValues().rulesSatisfied - satisfiedBefore << ';';
        }
        for (uint32_t c = 0; c < groundProgram.constraints.size(); ++c) {
            // A satisfied constraint's open counts are never read.
            const CONSTRAINT_COUNTERS counters = generator->constraintCounters(c);
            out << counters.satisfied;
            if (!counters.satisfied) out << counters.undefPos << counters.undefNeg;
            out << ',';
        }
        for (const char* name : {"a", "b", "na", "nb"}) {
            for (bool negative : {false, true}) {
                if (generator->assignment().value(atom(name)) != UNDEFINED) continue;
                const bool consistent = generator->lookahead({atom(name), negative}, false);
                const LOOKAHEAD_VALUES& v = generator->lookaheadValues();
                out << ' ' << name << negative << consistent << ':' << v.mbtAdded << '/'
                    << v.mbtSupported << '/' << v.rulesSatisfied << '/' << v.criticalSatisfied
                    << '/' << v.becameCritical << '/' << v.atomsAssigned;
            }
        }
        return out.str();
    };
    for (const char* constraint : constraints) {
        const std::string common = "a v na. b v nb. t v u. :- u. :- ";
        for (size_t i = 0; i < scenarios.size(); ++i) {
            const std::string binary = trace(common + constraint + ".", scenarios[i]);
            const std::string longer = trace(common + constraint + ", t.", scenarios[i]);
            EXPECT_EQ(binary, longer) << constraint << " scenario " << i;
        }
    }
}

// An atom in up to a dozen constraints of two literals, a third of its
// partners false already: looking it ahead measures and forces exactly what
// the same constraints with a true extra literal give, for every number of
// constraints (short and long lists, odd and even lengths).
TEST_F(PropagationTest, ManyBinaryConstraintsCountLikeLongerOnes) {
    auto trace = [&](const std::string& program, int32_t count) {
        SetUp();
        build(program);
        if (!generator->startSearch()) return std::string("inconsistent");
        generator->assignment().recordChanges(true);
        generator->openChoicePoint();
        for (int32_t i = 1; i <= count; i += 3)
            generator->assign(atom("p", i), FALSE);
        if (!generator->propagate()) return std::string("conflict");
        std::ostringstream out;
        for (bool negative : {false, true}) {
            const bool consistent = generator->lookahead({atom("a"), negative}, false);
            const LOOKAHEAD_VALUES& v = generator->lookaheadValues();
            out << consistent << ':' << v.rulesSatisfied << '/' << v.criticalSatisfied << '/'
                << v.becameCritical << '/' << v.atomsAssigned << ' ';
        }
        return out.str();
    };
    for (int32_t count = 1; count <= 12; ++count) {
        std::string binary = "a v na. t v u. :- u. ";
        std::string longer = binary;
        for (int32_t i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            binary += "p(" + n + ") v q(" + n + "). :- a, p(" + n + "). ";
            longer += "p(" + n + ") v q(" + n + "). :- a, p(" + n + "), t. ";
        }
        EXPECT_EQ(trace(binary, count), trace(longer, count)) << count << " constraints";
    }
}

TEST_F(PropagationTest, NegatedConstraintLiteralMustBeTrue) {
    build("a v x. :- not a.");
    ASSERT_TRUE(generator->startSearch());
    // a must be true; its only rule then supports it.
    EXPECT_EQ(values({"a", "x"}), "a=TM x=F");
    EXPECT_EQ(generator->assignment().pendingMustBeTrue(), 0u);
}

// The only rule of a must-be-true atom must fire: its positive body atom
// must be true and its negated one false.
TEST_F(PropagationTest, SupportInferenceOfTheOnlyRule) {
    build("a :- b, not c. b v x. c v y. :- not a.");
    ASSERT_TRUE(generator->startSearch());
    EXPECT_EQ(values({"a", "b", "c", "x", "y"}), "a=TM b=TM c=F x=F y=T");
    // b was resolved by its rule's true body; a by rule inference.
    ASSERT_EQ(generator->supportedTrueAtoms().size(), 1u);
    EXPECT_EQ(generator->supportedTrueAtoms()[0], atom("b"));
}

TEST_F(PropagationTest, TwoMustBeTrueHeadsOfTheOnlyRuleConflict) {
    build("c v d. a v b :- c. :- not a. :- not b.");
    EXPECT_FALSE(generator->startSearch());
}

// The positive loop a :- b. b :- a. loses its outside support when c is
// chosen (c keeps a second rule, so a is not made false by support
// inference): with unfounded-set checking both atoms become false at once.
TEST_F(PropagationTest, UnfoundedLoopBecomesFalse) {
    const char* text = "a v c. c :- d. d v e. a :- b. b :- a.";
    for (bool gus : {true, false}) {
        SetUp();
        build(text, MG_MODEL_CHECK | (gus ? MG_GUS : 0u));
        EXPECT_EQ(generator->unfoundedSetCheckActive(), gus);
        ASSERT_TRUE(generator->startSearch());
        generator->assign(atom("c"), TRUE);
        ASSERT_TRUE(generator->propagate());
        EXPECT_EQ(values({"a", "b", "c"}), gus ? "a=F b=F c=T" : "a=U b=U c=T") << gus;
        generator->endSearch();
    }
}

TEST_F(PropagationTest, UnfoundedTrueAtomIsAConflict) {
    build("a v c. c :- d. d v e. a :- b. b :- a. :- not b.");
    ASSERT_TRUE(generator->startSearch());
    generator->assign(atom("c"), TRUE);
    EXPECT_FALSE(generator->propagate());
}

// Possibly-true literals under --negpts and --pospts, and the simple
// selection that picks them.
TEST_F(PropagationTest, PossiblyTrueLiterals) {
    const char* text = "a :- not b. b :- not a. c v d :- a.";
    for (bool negPts : {true, false}) {
        SetUp();
        build(text, MG_MODEL_CHECK | MG_GUS, negPts);
        ASSERT_TRUE(generator->startSearch());
        EXPECT_EQ(generator->isPtLiteral({atom("b"), true}), negPts);
        EXPECT_EQ(generator->isPtLiteral({atom("a"), false}), !negPts);
        EXPECT_FALSE(generator->isPtLiteral({atom("c"), false}));
        CHOICE choice;
        uint32_t resume = 0;
        ASSERT_TRUE(generator->selectSimple(choice, resume, true));
        const GROUND_RULE& first = groundProgram.rules[resume];
        if (negPts) {
            EXPECT_TRUE(choice.negative);
            EXPECT_EQ(first.body->literals[0].atom, choice.atom);
        } else {
            EXPECT_FALSE(choice.negative);
            EXPECT_EQ(first.head[0], choice.atom);
        }
        generator->endSearch();
    }
}

// A run takes back every change: counters, states and aggregate bounds are
// as grounding left them.
TEST_F(PropagationTest, RunRestoresTheWorkingFields) {
    build("a v b. c :- a, not d. d :- b. e(1) :- a. e(2) :- c. f v g. "
          "h :- 1 <= #count{X : e(X)} <= 1. :- f, h.");
    std::vector<int32_t> bounds;
    for (const auto& function : sharedAggregateFunctions) {
        bounds.push_back(function->lowerBound);
        bounds.push_back(function->upperBound);
    }
    ASSERT_FALSE(bounds.empty());
    EXPECT_FALSE(run().empty());
    for (const GROUND_RULE& r : groundProgram.rules) {
        EXPECT_EQ(counters(r), "0 0 0 0 0 0 0");
        EXPECT_EQ(r.gusCounter, 0u);
        EXPECT_EQ(r.gusPending, 0);
        EXPECT_EQ(r.hcfSafe, 1);
    }
    for (const GROUND_CONSTRAINT& c : groundProgram.constraints)
        EXPECT_EQ(c.satisfied + c.undefPos + c.undefNeg, 0);
    std::vector<int32_t> after;
    for (const auto& function : sharedAggregateFunctions) {
        after.push_back(function->lowerBound);
        after.push_back(function->upperBound);
    }
    EXPECT_EQ(after, bounds);
}

} // namespace
} // namespace qor
