/*
 * Runs the rewriting steps on small programs given as text and compares the printed rules and
 * constraints with the expected text. Each case starts from emptied global tables, is read by the
 * program reader, goes through one rewriting step and is then printed back from the global store.
 * Because the comparison is textual, it also fixes the order of rules and literals, the variable
 * numbers and the names given to auxiliary predicates. Some tests change the stored program by
 * hand between reading and rewriting, to build forms that their input text does not contain.
 */
#include "analysis/rewriting.hpp"

#include "driver/options.hpp"
#include "driver/report.hpp"
#include "input/reader.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace qor {
namespace {

// Every case reads its program into freshly emptied global tables, so
// predicate numbers, auxiliary rules and the renaming counter do not depend
// on other cases.
class RewritingTest : public ::testing::Test {
  protected:
    // Runs once per test, so the table-driven tests also call reset() themselves before each case.
    void SetUp() override { reset(); }

    static void reset() {
        program = PROGRAM();
        predicateTable = PREDICATE_TABLE();
        predicateTable.registerBuiltins();
        createDefaultObject();
        options = OPTIONS();
        inputPosition = INPUT_POSITION();
        // The reader remembers the last predicate it built by name and arity;
        // a fact over a name never used before replaces that memory of the
        // emptied table. It takes predicate number 10.
        static unsigned resets = 0;
        // The counter is static and never goes back, so no two resets in one process use the same
        // name. The fact does not disturb the expected texts, since facts are not printed by
        // rules().
        read("rewriting_reset" + std::to_string(resets++) + ".");
    }

    // The ASSERT macros return only from this helper: after a failed read the calling test goes
    // on, with the failure recorded and the offending text shown.
    static void read(std::string_view text) {
        ASSERT_EQ(readProgramText(text), PARSE_OK) << text;
        ASSERT_EQ(inputPosition.parserErrors, 0u) << text;
    }

    // The rules, one per line, in store order.
    static std::string rules() {
        std::ostringstream out;
        for (const RULE& rule : program.rules)
            out << rule << '\n';
        return out.str();
    }
    static std::string constraints() {
        std::ostringstream out;
        for (const CONSTRAINT& constraint : program.constraints)
            out << constraint << '\n';
        return out.str();
    }
};

// One program with the switches to run it under and everything basicRewriting() should leave
// behind or report.
struct BasicCase {
    const char* name;
    const char* input;
    bool ORb, ORdr, wellFounded;
    const char* rules;       // after the rewriting
    const char* constraints; // after the rewriting
    // An equation with an aggregate, such as N = #count{...}, counts as an aggregate and not as a
    // built-in. The inconsistent flag reports an emptied constraint body only: with the fact b,
    // the constraint ":- b." leaves it false.
    bool usesBuiltins, usesAggregates, inconsistent;
};

TEST_F(RewritingTest, BasicRewriting) {
    // A predicate is undefined here when it has neither a fact nor a rule. In "b. a :- b, not c."
    // nothing defines c, so "not c" holds and is dropped, while b is a fact and stays. In "a :- b,
    // not c." b is undefined too, so the whole rule goes. A positive loop such as "r :- q. q :-
    // r." still counts as defined. An aggregate without an upper guard prints 2147483647 as its
    // upper bound.
    const BasicCase cases[] = {
        {"undefined negative literal is dropped", "b. a :- b, not c.", true, true, false,
         "a :- b.\n", "", false, false, false},
        {"undefined positive literal deletes the rule", "a :- b, not c. d :- e.", true, true, false,
         "", "", false, false, false},
        {"without -ORdr the rule stays", "a :- b, not c.", true, false, false, "a :- b.\n", "",
         false, false, false},
        {"emptied body leaves a body-less rule", "a v d :- not c.", true, true, false, "a v d.\n",
         "", false, false, false},
        {"rule refuting its only head becomes a constraint",
         "p :- q. a :- q, not a. r :- q. q :- r. :- p.", true, true, false,
         "p :- q.\nr :- q.\nq :- r.\n", ":- p.\n:- q, not a.\n", false, false, false},
        {"well-founded mode keeps the head", "a :- not a.", true, true, true, "a :- not a.\n", "",
         false, false, false},
        {"only the refuted head atom leaves", "c. a v b :- c, not a.", true, true, false,
         "b :- c, not a.\n", "", false, false, false},
        {"constraints lose undefined literals or are deleted", "b. :- b, not c. :- x, b. :- b.",
         true, true, false, "", ":- b.\n:- b.\n", false, false, false},
        {"a constraint whose body empties makes the program inconsistent", "b. :- not c. :- b.",
         true, true, false, "", ":- .\n:- b.\n", false, false, true},
        {"-ORb- changes nothing but sets the flags",
         "a :- b, not c. :- x. p(X) :- q(X), X < 3. q(1).", false, true, false,
         "a :- b, not c.\np(_0) :- q(_0), _0 < 3.\n", ":- x.\n", true, false, false},
        {"built-ins and aggregates in every kind of statement",
         "q(1). p(N) :- q(N), N = #count{X : q(X)}. :- q(X), not 1 <= #sum{Y : q(Y)}.", true, true,
         false, "p(_0) :- q(_0), _0 <= #count{_1 : q(_1)} <= _0.\n",
         ":- q(_0), not 1 <= #sum{_1 : q(_1)} <= 2147483647.\n", false, true, false},
        {"a built-in of a weak constraint sets the flag", "q(1). :~ q(X), X > 0.", true, true,
         false, "", "", true, false, false},
    };
    for (const BasicCase& c : cases) {
        reset();
        read(c.input);
        // The switches must be set after reset(), which replaces all options with fresh ones; this
        // also keeps one case's switches out of the next.
        options.ORb = c.ORb;
        options.ORdr = c.ORdr;
        const BasicRewritingResult result = basicRewriting(c.wellFounded);
        // EXPECT instead of ASSERT lets the remaining cases run after a mismatch, and the case
        // name tells which one failed.
        EXPECT_EQ(rules(), c.rules) << c.name;
        EXPECT_EQ(constraints(), c.constraints) << c.name;
        EXPECT_EQ(result.usesBuiltins, c.usesBuiltins) << c.name;
        EXPECT_EQ(result.usesAggregates, c.usesAggregates) << c.name;
        EXPECT_EQ(result.inconsistent, c.inconsistent) << c.name;
    }
}

struct ProjectionCase {
    const char* name;
    const char* input;
    const char* rules;       // after the step: the projected rules, then the auxiliary rules
    const char* constraints; // after the step
};

TEST_F(RewritingTest, Projection) {
    // The auxiliary names encode what was done to the literal, by argument position. For
    // q(X,a,Y,Y,3,X) the suffix ",[2=a],3,4=3,[5=int[3]],[6=1]" says that position 2 is the
    // constant a, 3 is projected away, 4 repeats 3, 5 is the integer 3 and 6 repeats 1. An
    // absorbed built-in follows with its operator: in "_q,2<,3,[2=int[3]]" the left operand is
    // position 3 of the original q, although the auxiliary atom has only two arguments, and the
    // right operand is the integer 3. Equal names are what statements sharing an auxiliary rule
    // have in common, whatever their variables were called.
    const ProjectionCase cases[] = {
        {"a variable used nowhere else is projected away", "p(X) :- q(X,Y), r(X).",
         "p(_0) :- \"_q,2\"(_0), r(_0).\n"
         "\"_q,2\"(_0) :- q(_0,_1).\n",
         ""},
        {"a single joined literal is left alone", "p(X) :- q(X,Y), X < 3.",
         "p(_0) :- q(_0,_1), _0 < 3.\n", ""},
        {"constants, repeated local and repeated kept variables", "p(X) :- q(X,a,Y,Y,3,X), r(X).",
         "p(_0) :- \"_q,[2=a],3,4=3,[5=int[3]],[6=1]\"(_0,_0), r(_0).\n"
         "\"_q,[2=a],3,4=3,[5=int[3]],[6=1]\"(_0,_0) :- q(_0,a,_1,_1,3,_0).\n",
         ""},
        {"negated literals, built-ins and aggregates keep their variables",
         "p :- q(X,Y), r(Y), not t(X).\n"
         "p :- q(X,Y), u(Y,Z), X != Z.\n"
         "p :- q(X,Y), r(Y), X <= #count{Z : s(Z)}.\n"
         "p :- q(X,Y), r(Y), 1 <= #count{Z : v(X,Z)}.",
         "p :- q(_0,_1), r(_1), not t(_0).\n"
         "p :- q(_0,_1), u(_1,_2), _0 != _2.\n"
         "p :- q(_0,_1), r(_1), _0 <= #count{_2 : s(_2)} <= 2147483647.\n"
         "aux#~18_0_1|2(_0,_2) :- v(_0,_2).\n"
         "p :- q(_0,_1), r(_1), 1 <= #count{_2 : aux#~18_0_1|2(_0,_2)} <= 2147483647.\n",
         ""},
        {"a built-in over the projected literal's variables moves into its rule",
         "p(X) :- q(X,Y,Z), r(X), Z < 3.",
         "p(_0) :- \"_q,2<,3,[2=int[3]]\"(_0,_2), r(_0).\n"
         "\"_q,2<,3,[2=int[3]]\"(_0,_2) :- q(_0,_1,_2), _2 < 3.\n",
         ""},
        {"a built-in filter without local variables", "p(X,Y) :- q(X,Y), r(Y), X < 3.",
         "p(_0,_1) :- \"_q<,1,[2=int[3]]\"(_0,_1), r(_1).\n"
         "\"_q<,1,[2=int[3]]\"(_0,_1) :- q(_0,_1), _0 < 3.\n",
         ""},
        {"the short encoding precedes every absorbed built-in",
         "p(X) :- q(X,a,X), r(X), X < 3, X != 5.",
         "p(_0) :- \"_q,[2=a],[3=1]<,3,[2=int[3]],[2=a],[3=1]!=,3,[2=int[5]]\"(_0,a,_0), r(_0).\n"
         "\"_q,[2=a],[3=1]<,3,[2=int[3]],[2=a],[3=1]!=,3,[2=int[5]]\"(_0,a,_0) :- "
         "q(_0,a,_0), _0 < 3, _0 != 5.\n",
         ""},
        {"projections by local variables come before built-in filters",
         "p(X,Z) :- r(X,Z), Z < 3, q(X,Y).",
         "p(_0,_1) :- \"_q,2\"(_0), \"_r<,2,[2=int[3]]\"(_0,_1).\n"
         "\"_q,2\"(_0) :- q(_0,_2).\n"
         "\"_r<,2,[2=int[3]]\"(_0,_1) :- r(_0,_1), _1 < 3.\n",
         ""},
        {"equal projections share one auxiliary rule",
         "p(X) :- q(X,Y), r(X).\n"
         "s(A) :- t(A), q(A,B).\n"
         ":- q(C,D), t(C).",
         "p(_0) :- \"_q,2\"(_0), r(_0).\n"
         "s(_0) :- \"_q,2\"(_0), t(_0).\n"
         "\"_q,2\"(_0) :- q(_0,_1).\n",
         ":- \"_q,2\"(_0), t(_0).\n"},
        {"ground rules are not projected", "a :- b(1), c(2), 1 < 2.", "a :- b(1), c(2), 1 < 2.\n",
         ""},
    };
    for (const ProjectionCase& c : cases) {
        reset();
        read(c.input);
        // Runs without basicRewriting(), so predicates that nothing defines, such as r in most
        // cases, stay in the bodies.
        projectionRewriting();
        EXPECT_EQ(rules(), c.rules) << c.name;
        EXPECT_EQ(constraints(), c.constraints) << c.name;
    }
}

// The reader has no negated built-ins; front-end translations may build them.
TEST_F(RewritingTest, NegatedBuiltinIsAbsorbedAfterItsLiteral) {
    read("p(X) :- q(X,Y,Z), r(X), Z < 3.");
    // Variables are numbered by first appearance, so variable 2 is Z, and the added literal reads
    // "not Z > 5". Its negation shows up in the auxiliary name as the underscore before ">".
    program.rules[0].body()->add(LITERAL{
        ATOM(BUILTIN_GREATER, std::vector<TERM>{TERM::variable(2), TERM::integer(5)}), true});
    projectRule(0);
    EXPECT_EQ(rules(), "p(_0) :- \"_q,2<,3,[2=int[3]]_>,3,[2=int[5]]\"(_0,_2), r(_0).\n"
                       "\"_q,2<,3,[2=int[3]]_>,3,[2=int[5]]\"(_0,_2) :- "
                       "q(_0,_1,_2), _2 < 3, not _2 > 5.\n");
}

TEST_F(RewritingTest, ProjectedConstraintIsNoLongerGenerated) {
    read("p(X) :- a(X). -p(X) :- a(X). a(1). b(1).");
    // Must stop the test on failure, because back() below needs at least one constraint in the
    // store.
    ASSERT_TRUE(addStrongNegationConstraints());
    // The generated constraint uses only variable 0, so variable 1 occurs in b alone and is
    // projected away. That was b's single argument, which leaves the auxiliary atom "_b,1" without
    // arguments.
    program.constraints.back().body.add(LITERAL{ATOM("b", {TERM::variable(1)}), false});
    projectConstraint(program.constraints.size() - 1);
    EXPECT_EQ(constraints(), ":- \"_b,1\", p(_0), -p(_0).\n");
    EXPECT_FALSE(program.constraints.back().generated);
}

TEST_F(RewritingTest, RenamingSkipsExistingNamesAndSparesAggregatesAndQuery) {
    // The fact over pred1 occupies a name that the renaming would otherwise hand out. The
    // aggregate over t(X,Y) has a local Y and yields an auxiliary predicate beginning with "aux#",
    // and the last rule yields a projected one.
    read("pred1(a). q(1,2).\n"
         "s(N) :- N = #count{X : t(X,Y)}, r(N).\n"
         "p(X) :- q(X,Y), r(X).");
    // Entered by hand, since no query is read here; the name has to survive the renaming.
    predicateTable.intern("#query", 1, PREDICATE_IDB);
    projectionRewriting();
    // Predicate numbers are collected before the renaming, because the old names can no longer be
    // relied on to find the predicates afterwards. UINT32_MAX stands for not found, as it does for
    // lookup().
    uint32_t aggregateAuxiliary = UINT32_MAX;
    for (uint32_t predicate = 0; predicate < predicateTable.size(); ++predicate) {
        if (predicateTable.name(predicate).starts_with("aux#")) aggregateAuxiliary = predicate;
    }
    const uint32_t projected = predicateTable.lookup("\"_q,2\"");
    ASSERT_NE(aggregateAuxiliary, UINT32_MAX);
    ASSERT_NE(projected, UINT32_MAX);
    // The expected names rest on this order: the aggregate's predicate takes pred0, pred1 is
    // already in use, and the projected one gets pred2.
    ASSERT_LT(aggregateAuxiliary, projected);

    renameInternalPredicates();
    EXPECT_EQ(predicateTable.name(aggregateAuxiliary), "pred0");
    EXPECT_EQ(predicateTable.name(projected), "pred2");
    // The lookup by name has to follow the new name, and the predicate has to stay marked as
    // internal even though its name now looks like one from the input.
    EXPECT_EQ(predicateTable.lookup("pred2"), projected);
    EXPECT_TRUE(predicateTable.isInternal(projected));
    EXPECT_NE(predicateTable.lookup("#count"), UINT32_MAX);
    EXPECT_NE(predicateTable.lookup("#query"), UINT32_MAX);
    EXPECT_EQ(rules(), "pred0(_1) :- t(_1,_2).\n"
                       "s(_0) :- _0 <= #count{_1 : pred0(_1)} <= _0, r(_0).\n"
                       "p(_0) :- pred2(_0), r(_0).\n"
                       "pred2(_0) :- q(_0,_1).\n");
}

} // namespace
} // namespace qor
