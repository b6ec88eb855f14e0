// Input checks, aggregate normalisation, equality propagation and the query
// steps, driven through the reader on small program texts. Every test starts
// from an empty program; the predicate table is shared by the whole binary,
// so each predicate keeps one arity throughout and auxiliary predicates that
// one test creates are visible in later ones (cases that count auxiliary
// rules use predicates of their own).
#include "driver/options.hpp"
#include "driver/report.hpp"
#include "input/checks.hpp"
#include "input/query.hpp"
#include "input/reader.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qor {
namespace {

// Both standard streams as they stood after one text was read. They are kept apart because the
// replacement of a query is announced on standard output, while faults go to standard error.
struct OUTCOME {
    std::string out;
    std::string err;
};

// Fixture whose SetUp is also called by hand before each entry of a case table, so that one
// entry's statements, error count and options do not leak into the next within a single test.
class ChecksTest : public ::testing::Test {
  protected:
    // Renews the program store, the reading position and the options, but leaves the predicate
    // table and the constant table alone. A predicate number therefore stays valid from one case
    // to the next, and predicates made by an earlier case can still be looked up after a loop.
    void SetUp() override {
        // The table outlives the single test, so the builtins are entered just once, by whichever
        // test finds it empty.
        if (predicateTable.size() == 0) predicateTable.registerBuiltins();
        program = PROGRAM{};
        // Has to follow the assignment above: the default object is held in the program store, so
        // a fresh store would drop one created earlier.
        createDefaultObject();
        inputPosition = INPUT_POSITION{};
        // Arithmetic is refused while no upper bound is set, so a bound is supplied here for all
        // cases.
        options.maxInt = 20;
        options.frontEnd = FRONTEND_ANSWER_SETS;
        options.magicRequested = false;
    }

    // Returns what the reader printed and drops its parse status; tests that care about refusals
    // look at inputPosition.parserErrors instead. Both captures are closed before it returns,
    // which matters because gtest allows one capture per stream at a time and several tests start
    // another afterwards.
    static OUTCOME read(const std::string& text) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        readProgramText(text);
        return {testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    }
};

// Builds the full line printed for text that comes from no file. An empty message gives an empty
// string, so a table entry with "" demands that nothing at all was printed.
std::string error(const std::string& message) {
    return message.empty() ? "" : "Internal parser invocation: " + message + ".\n";
}

// One string per item, in stored order, so a comparison checks the number and the order of the
// items as well as their text. It works for anything with a print method, here rules, constraints
// and query literals.
template <class T> std::vector<std::string> texts(const std::vector<T>& items) {
    std::vector<std::string> result;
    for (const T& item : items) {
        std::ostringstream out;
        item.print(out);
        result.push_back(out.str());
    }
    return result;
}

// Replaces "{p}" by the predicate number of p and "{$c}" by the constant
// index of c, so that expected auxiliary names do not depend on test order.
std::string expand(std::string text) {
    // Only lower-case letters and digits, with an optional leading dollar sign, may stand between
    // the braces. That is why the braces of `#count{_0 : r(_0)}` in the same expected text are
    // left alone: the underscore, the blanks and the colon do not match.
    static const std::regex placeholder(R"(\{(\$?)([a-z0-9]+)\})");
    std::smatch match;
    // The search restarts from the beginning after each replacement. It comes to an end because a
    // placeholder is replaced by digits alone, which cannot form a new one.
    while (std::regex_search(text, match, placeholder)) {
        // A non-empty first group means the dollar form, so `{$a}` is looked up among the
        // constants and `{e4}` among the predicates. The names are looked up and not entered, so
        // the program text that introduces them must have been read before. The match points into
        // the text, so the number has to be fetched before the text is changed.
        const uint32_t number = match[1].length() ? constantTable.lookup(match[2].str())
                                                  : predicateTable.lookup(match[2].str());
        text.replace(match.position(0), match.length(0), std::to_string(number));
    }
    return text;
}

// Takes the lines by value, so the case table keeps its placeholders and the numbers are filled
// into a copy.
std::vector<std::string> expand(std::vector<std::string> lines) {
    for (std::string& line : lines)
        line = expand(line);
    return lines;
}

// Predicates: h/1 and p/0 as heads, q, r, s/1, e/2 in bodies. Non-ground
// queries that reach the "#query" rule all have two variables, the arity
// that "#query" keeps for the whole binary.
TEST_F(ChecksTest, EveryStatementKindReportsItsFault) {
    // The first cases turn on what binds a variable: a positive atom, an equality with a constant
    // or the guard of a positive `N = #count{...}` does, while `<`, a negated literal and a strict
    // guard do not. In `h(X) :- q(Y), X < Y.` Y is bound but X is not, so the rule is refused. An
    // aggregated variable must in addition occur inside its own braces and not outside them.
    const struct {
        const char* text;
        const char* message; // empty: accepted
    } cases[] = {
        {"h(X) :- not q(X).", "Rule is not safe"},
        {"h(X) :- r(X), not q(X).", ""},
        {"h(X) :- X == a.", ""},
        {"h(X) :- q(Y), X < Y.", "Rule is not safe"},
        {"h(X) :- q(X), Y == X.", "Rule is not safe"}, // equality of two variables binds nothing
        {"h(X) :- #int(X).", ""},
        {"h(X) :- #succ(X, Y).", ""},
        {"h(X).", "Rule is not safe"},
        {"h(X) :- .", "Rule is not safe"},
        {"h(N) :- N = #count{X : q(X)}.", ""},
        {"h(N) :- N < #count{X : q(X)}.", "Rule is not safe"},
        {"p :- N < #count{X : q(X)}, r(N).", ""},
        {"p :- not N = #count{X : q(X)}.", "Rule is not safe"},
        {"p :- q(X), 2 < #count{X : r(X)}.", "Variables to be aggregated over must be free"},
        {"p :- X < #count{X : r(X)}.", "Variables to be aggregated over must be free"},
        {"p :- 2 < #count{X : r(Y)}, q(Y).", "Variables to be aggregated over must be free"},
        {"p :- 3 < #count{X : e(X, Y), not s(Y)}.", ""},
        {"p :- 3 < #count{X : r(X), not s(Y)}.", "Aggregate conjunction is not safe"},
        {"p :- q(Y), 3 < #count{X : r(X), not s(Y)}.", ""},
        {"p :- 3 < #count{X : r(X), X < Y}, q(Y).", ""},
        {"p :- 1 < #count{X : r(X)}, 1 < #count{X : s(X)}.",
         "Variables to be aggregated over can not be used in a different aggregate atom"},
        {"p :- 1 < #count{X : r(X)}, 1 < #count{Y : e(Y, X)}.",
         "Variables to be aggregated over can not be used in a different aggregate atom"},
        {"p :- 1 < #sum{X, X : r(X)}.",
         "Variables to be aggregated over can not be used in a different aggregate atom"},
        {"p :- 1 < #count{X : r(X)}, 1 < #count{Y : s(Y)}.", ""},
        {":- q(X), not r(Y).", "Constraint is not safe"},
        {":- q(X), not r(X).", ""},
        {":- X < #count{Y : r(Y)}.", "Constraint is not safe"},
        {":- q(X), X < #count{Y : e(Y, Z)}.", ""},
        {":~ q(X). [Y:1]", "Weak constraint is not safe"},
        {":~ q(X). [1:Y]", "Weak constraint is not safe"},
        {":~ q(X), not r(Y). [1:1]", "Weak constraint is not safe"},
        {":~ q(X). [X:X]", ""},
        {":~ p. [0:1]", ""},
        {":~ p. [1:0]", "Level must be a positive integer."},
        {":~ p. [a:1]", "A weight should be a number or a variable"},
        {":~ p. [1:a]", "A level should be a number or a variable"},
        {"q(X), not r(X)?", ""},
        {"q(X), not r(Y)?", "Query is not safe"},
        {"X < 3?", "Query is not safe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Needed in each round because the error count is compared with exactly 0 or 1, and a
        // count left by the previous case would spoil it.
        SetUp();
        const OUTCOME outcome = read(c.text);
        // The whole output is compared, so a statement with a fault must give one message and no
        // follow-up message from a later check.
        EXPECT_EQ(outcome.err, error(c.message));
        // The first character of an empty message is the terminating zero, so the expected count
        // is 0 for accepted statements and 1 for refused ones.
        EXPECT_EQ(inputPosition.parserErrors, *c.message ? 1u : 0u);
    }
}

// One text holds four faulty statements: an unsafe rule, an unsafe constraint, a weak constraint
// with an unbound weight and one with level 0. The count of 4 shows that a refused statement does
// not keep the following ones from being checked.
TEST_F(ChecksTest, RefusedStatementsAreNotStored) {
    read("h(X) :- not q(X). :- q(X), not r(Y). :~ q(X). [Y:1] :~ p. [1:0]");
    EXPECT_EQ(inputPosition.parserErrors, 4u);
    EXPECT_TRUE(program.rules.empty());
    EXPECT_TRUE(program.constraints.empty());
    EXPECT_TRUE(program.weakConstraints.empty());
}

// The atom `name` with `count` arguments: prefix0,prefix1,... or, for the
// prefix "_", anonymous variables.
std::string atomWithVariables(const char* name, const char* prefix, unsigned count) {
    std::string text = name;
    text += '(';
    // With the prefix "X" and a count of 3 this yields `X0,X1,X2`, with "_" it yields `_,_,_`. The
    // underscore gets no number because a bare one stands for a new variable at each place.
    for (unsigned i = 0; i < count; ++i) {
        if (i) text += ',';
        text += prefix;
        if (*prefix != '_') text += std::to_string(i);
    }
    text += ')';
    return text;
}

// Tests both sides of the limit for each kind of statement. The 61 underscores show that anonymous
// variables count like named ones. The queries here are read but not passed to prepareQuery, so
// the sixty-variable query does not fix an arity for "#query".
TEST_F(ChecksTest, SixtyVariablesPassSixtyOneDoNot) {
    const std::string sixty = atomWithVariables("v60", "X", 60);
    const std::string sixtyOne = atomWithVariables("v61", "X", 61);
    const std::string anonymous = atomWithVariables("v61", "_", 61);
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"p :- " + sixty + ".", ""},
        {":- " + sixty + ".", ""},
        {":~ " + sixty + ". [1:1]", ""},
        {sixty + "?", ""},
        {"p :- " + sixtyOne + ".", "Rule contains too many variables"},
        {"p :- " + anonymous + ".", "Rule contains too many variables"},
        {":- " + sixtyOne + ".", "Constraint contains too many variables"},
        {":~ " + sixtyOne + ". [1:1]", "Weak constraint contains too many variables"},
        {sixtyOne + "?", "Query contains too many variables"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        EXPECT_EQ(read(c.text).err, error(c.message));
    }
}

// A strict integer guard is moved by one: `2 <` becomes `3 <=` and `< 1` becomes `<= 0`. A missing
// lower guard is stored as 0 and a missing upper one as 2147483647. A variable guard has no value
// yet, so `Y <` stays strict. `< 0` is refused, since no count lies below zero.
TEST_F(ChecksTest, GuardsAreCheckedAndMadeInclusive) {
    const struct {
        const char* text;
        const char* message;
        const char* stored; // the rule's text, empty when not checked
    } cases[] = {
        {"p :- 2 < #count{X : r(X)}.", "", "p :- 3 <= #count{_0 : r(_0)} <= 2147483647."},
        {"p :- #count{X : r(X)} < 1.", "", "p :- 0 <= #count{_0 : r(_0)} <= 0."},
        {"p :- 1 < #count{X : r(X)} <= 4.", "", "p :- 2 <= #count{_0 : r(_0)} <= 4."},
        {"p :- #count{X : r(X)} > 2.", "", "p :- 3 <= #count{_0 : r(_0)} <= 2147483647."},
        {"p :- q(Y), Y < #count{X : r(X)}.", "",
         "p :- q(_0), _0 < #count{_1 : r(_1)} <= 2147483647."},
        {"p :- #count{X : r(X)} < 0.", "Upper guard should be greater than 0", ""},
        {"p :- a < #count{X : r(X)}.", "A guard should be a number or a variable", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        const OUTCOME outcome = read(c.text);
        EXPECT_EQ(outcome.err, error(c.message));
        // Refused cases leave this text empty, and for them the message alone is compared.
        if (*c.stored) {
            EXPECT_EQ(texts(program.rules), std::vector<std::string>{c.stored});
        }
    }
}

// Guards and weights that the core language cannot write (negative numbers,
// the largest integer) can still come from generated statements.
TEST_F(ChecksTest, GuardsOutsideTheirRangeAreReportedAndRepaired) {
    // The symbolic constant that takes the place of a guard which is neither a number nor a
    // variable.
    const TERM invalid = TERM::constant("#invalid_guard#");
    // The two guards are treated separately: with `a` as the lower guard and `< 5` as the upper,
    // the lower becomes the invalid marker while the upper is still moved to 4. A guard outside
    // its range is reported but stored unchanged, so a strict lower guard at the largest value is
    // not raised past it and an upper guard of -1 does not become -2. Two variable guards pass
    // untouched.
    const struct {
        TERM lower;
        bool lowerInclusive;
        TERM upper;
        bool upperInclusive;
        const char* message;
        TERM storedLower, storedUpper;
    } cases[] = {
        {TERM::constant("a"), false, TERM::integer(5), false,
         "A guard should be a number or a variable", invalid, TERM::integer(4)},
        {TERM::integer(AGGREGATE_GUARD_MAX), false, TERM::integer(5), true,
         "Lower guard should be less than MAXINT", TERM::integer(AGGREGATE_GUARD_MAX),
         TERM::integer(5)},
        {TERM::integer(-1), true, TERM::integer(5), true,
         "Lower guard should be greater-or-equal than 0", TERM::integer(-1), TERM::integer(5)},
        {TERM::integer(0), true, TERM::integer(-1), false,
         "Upper guard should be greater-or-equal than 0", TERM::integer(0), TERM::integer(-1)},
        {TERM::variable(0), false, TERM::variable(1), false, "", TERM::variable(0),
         TERM::variable(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        AGGREGATE_ATOM aggregate;
        aggregate.lowerGuard = c.lower;
        aggregate.lowerInclusive = c.lowerInclusive;
        aggregate.upperGuard = c.upper;
        aggregate.upperInclusive = c.upperInclusive;
        testing::internal::CaptureStderr();
        // The result is true exactly for the case that prints no message, so a caller can rely on
        // it without watching the output.
        EXPECT_EQ(normaliseGuards(aggregate), !*c.message);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), error(c.message));
        EXPECT_EQ(aggregate.lowerGuard, c.storedLower);
        EXPECT_EQ(aggregate.upperGuard, c.storedUpper);
        // A strict variable guard must keep its flag, since there is no number to move by one. A
        // strict guard that is a constant comes back as inclusive, even when it was refused like
        // `a`. The upper flag is not compared here.
        EXPECT_EQ(aggregate.lowerInclusive, c.lowerInclusive || c.lower.isConstant());
    }
}

// Calls the check directly with an empty body, which is enough because an integer weight and level
// need no literal to bind them. Weights are held in thousandths, so -1000 stands for a weight of
// -1.
TEST_F(ChecksTest, NegativeWeightIsRefused) {
    BODY body;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(checkWeakConstraint(body, TERM::integer(-1000), TERM::integer(1), 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              error("Weight must be a non-negative integer."));
}

// The stored rules, auxiliary rules first, for conjunctions that need an
// auxiliary predicate and for those that stay as written.
TEST_F(ChecksTest, AggregateConjunctionsAreNormalised) {
    // An auxiliary name spells out the local set. In `aux#~{e1}_0_1|1` the number of e1 is
    // followed by its variables, numbered by first appearance, and the figure after the bar is the
    // auxiliary arity. In the longer e4 name `$` marks a constant, `#3` an integer and `!` a
    // negative literal. For `e8(X, Y)` counted over X, the variables are passed as Y, X, which are
    // local numbers 1 and 0, hence the suffix `@_1_0`.
    const struct {
        const char* text;
        std::vector<std::string> rules;
    } cases[] = {
        // A conjunction of one atom over aggregated variables only stays.
        {"p :- 3 < #count{X : r(X)}.", {"p :- 4 <= #count{_0 : r(_0)} <= 2147483647."}},
        // Y is local: the auxiliary atom carries the aggregated X only.
        {"p :- 3 < #count{X : e1(X, Y)}.",
         {"aux#~{e1}_0_1|1(_0) :- e1(_0,_1).",
          "p :- 4 <= #count{_0 : aux#~{e1}_0_1|1(_0)} <= 2147483647."}},
        // Y is shared with the outer body: it comes first, the aggregated X last.
        {"h(Y) :- q(Y), 1 < #count{X : e2(X, Y)}.",
         {"aux#~{e2}_0_1|2(_0,_1) :- e2(_1,_0).",
          "h(_0) :- q(_0), 2 <= #count{_1 : aux#~{e2}_0_1|2(_0,_1)} <= 2147483647."}},
        // So does the guard of an assignment aggregate.
        {"h(N) :- N = #count{X : r(X)}, 1 < #count{Y : e3(Y, N)}.",
         {"aux#~{e3}_0_1|2(_0,_2) :- e3(_2,_0).",
          "h(_0) :- _0 <= #count{_1 : r(_1)} <= _0, 2 <= #count{_2 : aux#~{e3}_0_1|2(_0,_2)} "
          "<= 2147483647."}},
        // The outer literal binding Y joins the local set (before the
        // negative literals); constants and integers are spelled out.
        {"p :- q(Y), 3 < #count{X : e4(X, a), not s(Y), not r(3)}.",
         {"aux#~{e4}_0${$a}~{q}_1!~{s}_1!~{r}#3|2(_0,_1) :- e4(_1,a), q(_0), not s(_0), not r(3).",
          "p :- q(_0), 4 <= #count{_1 : aux#~{e4}_0${$a}~{q}_1!~{s}_1!~{r}#3|2(_0,_1)} <= "
          "2147483647."}},
        // Equal local sets up to variable names share one auxiliary predicate.
        {"p :- 1 < #count{X : e5(X, Y)}. p :- 2 < #sum{A : e5(A, B)}.",
         {"aux#~{e5}_0_1|1(_0) :- e5(_0,_1).",
          "p :- 2 <= #count{_0 : aux#~{e5}_0_1|1(_0)} <= 2147483647.",
          "p :- 3 <= #sum{_0 : aux#~{e5}_0_1|1(_0)} <= 2147483647."}},
        // Equal local sets that pass their variables in another order get
        // another predicate, named after the order; the first order keeps
        // the plain name.
        {"b(X) :- n(X), 1 < #count{Y : e8(X, Y)}.\n"
         "c(Y) :- n(Y), 1 < #count{X : e8(X, Y)}.\n"
         "d(Z) :- n(Z), 1 < #sum{W : e8(W, Z)}.",
         {"aux#~{e8}_0_1|2(_0,_1) :- e8(_0,_1).",
          "b(_0) :- n(_0), 2 <= #count{_1 : aux#~{e8}_0_1|2(_0,_1)} <= 2147483647.",
          "aux#~{e8}_0_1|2@_1_0(_0,_1) :- e8(_1,_0).",
          "c(_0) :- n(_0), 2 <= #count{_1 : aux#~{e8}_0_1|2@_1_0(_0,_1)} <= 2147483647.",
          "d(_0) :- n(_0), 2 <= #sum{_1 : aux#~{e8}_0_1|2@_1_0(_0,_1)} <= 2147483647."}},
        // A failing aggregate is left as written and nothing is stored.
        {"p :- q(X), 2 < #count{X : e6(X, Y)}.", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        read(c.text);
        // Expansion has to wait until the text has been read, because only then do its predicates
        // and constants have numbers.
        EXPECT_EQ(texts(program.rules), expand(c.rules));
    }
    // The program of this case is long gone, but its auxiliary predicate remains in the shared
    // table. It must be marked internal, and it counts as intensional because a rule defines it.
    EXPECT_TRUE(predicateTable.isInternal(predicateTable.lookup(expand("aux#~{e1}_0_1|1"))));
    EXPECT_EQ(predicateTable.kind(predicateTable.lookup(expand("aux#~{e1}_0_1|1"))), PREDICATE_IDB);
}

// A constant is carried through the whole statement at the point where its equality stands. In `X
// == a, X == b` the first equality turns the second into `a == b`. In `X == Y, Y == a` the later
// equality changes Y into a, but `_0 == a` is not looked at again, so the head keeps `_0`. The
// equalities themselves remain in the body.
TEST_F(ChecksTest, EqualitiesPropagateInBodyOrder) {
    const struct {
        const char* text;
        std::vector<std::string> rules;
    } cases[] = {
        {"h(X) :- q(X), X == a.", {"h(a) :- q(a), a == a."}},
        {"h(X) :- 3 = X, not r(X).", {"h(3) :- 3 == 3, not r(3)."}},
        {"h(X) :- X == a, X == b.", {"h(a) :- a == a, a == b."}},
        {"h(X) :- q(X), X == Y, Y == a.", {"h(_0) :- q(_0), _0 == a, a == a."}},
        // Into the guards and the auxiliary atom of an aggregate.
        {"h(Y) :- Y == c, 1 < #count{X : e7(X, Y)}.",
         {"aux#~{e7}_0_1|2(_0,_1) :- e7(_1,_0).",
          "h(c) :- c == c, 2 <= #count{_1 : aux#~{e7}_0_1|2(c,_1)} <= 2147483647."}},
        {"h(N) :- N == 2, N = #count{X : r(X)}.",
         {"h(2) :- 2 == 2, 2 <= #count{_1 : r(_1)} <= 2."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        read(c.text);
        EXPECT_EQ(texts(program.rules), expand(c.rules));
    }
    // A guard that became a constant no longer assigns.
    const BODY& body = *program.rules.back().body();
    // SetUp runs at the start of a round, so the rule of the last case is still stored here. Its
    // guard N became 2 on both sides, and nothing is left to assign.
    EXPECT_FALSE(body.literals().back().atom.aggregate().assignment);
}

// The weak constraint `:~ q(X). [X:X]` is accepted, so q would bind X. Here X == 1 replaces X in
// the body by 1, the weight still names X, and no literal binds it any longer.
TEST_F(ChecksTest, WeightAndLevelAreNotPropagated) {
    EXPECT_EQ(read(":~ q(X), X == 1. [X:1]").err, error("Weak constraint is not safe"));
}

// The only variable of each statement stands inside the aggregate. Each statement kind has its own
// flag, so the three texts check three separate updates.
TEST_F(ChecksTest, VariablesInsideAggregatesMakeStatementsNonGround) {
    read("p :- 1 < #count{X : r(X)}. :- 1 < #count{X : r(X)}. :~ 1 < #count{X : r(X)}. [1:1]");
    EXPECT_FALSE(program.rulesGround);
    EXPECT_FALSE(program.constraintsGround);
    EXPECT_FALSE(program.weakConstraintsGround);
}

// Three queries in one text give two replacements, each naming the new query first and the old one
// second. The old query is printed from its stored form, hence `q(_0)` for `q(X)`.
TEST_F(ChecksTest, LaterQueryReplacesEarlierOne) {
    const OUTCOME outcome = read("a? q(X), not b? c?");
    EXPECT_EQ(outcome.out, "Query q(_0), not b replaces a.\nQuery c replaces q(_0), not b.\n");
    // Stops the test when no query is stored, because the next line dereferences it.
    ASSERT_TRUE(program.query);
    EXPECT_EQ(texts(*program.query), std::vector<std::string>{"c"});
}

// In contrast to refused rules and constraints, an unsafe query is counted as an error and still
// stored with both of its literals.
TEST_F(ChecksTest, UnsafeQueryIsKept) {
    read("q(X), not r(Y)?");
    EXPECT_EQ(inputPosition.parserErrors, 1u);
    ASSERT_TRUE(program.query);
    EXPECT_EQ(program.query->size(), 2u);
}

// A ground query becomes constraints. For answer sets and brave reasoning each literal gets one
// that forbids its opposite, so `a, not b?` gives `:- not a.` and `:- b.`. Cautious reasoning gets
// the single `:- a, not b.`, which keeps the answer sets where the query fails. A non-ground query
// becomes a "#query" rule over its variables, and brave reasoning adds constraints for its ground
// literals, such as `a`.
TEST_F(ChecksTest, QueryPreparationFollowsTheReasoningMode) {
    const struct {
        int frontEnd;
        const char* text;
        bool prepared;
        const char* err;
        std::vector<std::string> constraints;
        std::vector<std::string> rules;
        bool queryGround;
    } cases[] = {
        {FRONTEND_ANSWER_SETS, "", true, "", {}, {}, true},
        {FRONTEND_BRAVE, "", false, "No query supplied. Cannot continue.\n", {}, {}, true},
        {FRONTEND_CAUTIOUS, "", false, "No query supplied. Cannot continue.\n", {}, {}, true},
        {FRONTEND_ANSWER_SETS, "a, not b?", true, "", {":- not a.", ":- b."}, {}, true},
        {FRONTEND_ANSWER_SETS,
         "q(X)?",
         false,
         "Non-ground queries are only supported with brave and cautious reasoning.\n",
         {},
         {},
         false},
        {FRONTEND_BRAVE, "a, not b?", true, "", {":- not a.", ":- b."}, {}, true},
        {FRONTEND_CAUTIOUS, "a, not b?", true, "", {":- a, not b."}, {}, true},
        {FRONTEND_BRAVE,
         "e(X, Y), a?",
         true,
         "",
         {":- not a."},
         {"#query(_0,_1) :- e(_0,_1), a."},
         false},
        {FRONTEND_CAUTIOUS, "e(X, Y), a?", true, "", {}, {"#query(_0,_1) :- e(_0,_1), a."}, false},
        {FRONTEND_BRAVE, "e(_, Y)?", true, "", {}, {"#query(_0,_1) :- e(_0,_1)."}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        // Set after SetUp, which puts the mode back to answer sets.
        options.frontEnd = c.frontEnd;
        read(c.text);
        // A second capture, started after read has closed its own, so it holds the output of
        // prepareQuery alone.
        testing::internal::CaptureStderr();
        EXPECT_EQ(prepareQuery(), c.prepared);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(texts(program.constraints), c.constraints);
        EXPECT_EQ(texts(program.rules), c.rules);
        EXPECT_EQ(program.queryGround, c.queryGround);
    }
    // The predicate made by the non-ground cases is still in the shared table after the loop. Its
    // two arguments are the two variables of those queries; the underscore in `e(_, Y)` counts as
    // one.
    const uint32_t query = predicateTable.lookup("#query");
    EXPECT_EQ(predicateTable.kind(query), PREDICATE_IDB);
    EXPECT_EQ(predicateTable.arity(query), 2u);
    EXPECT_TRUE(predicateTable.isInternal(query));
}

TEST_F(ChecksTest, MagicSetsApplyOnlyToBraveOrCautiousIntensionalQueries) {
    // m is defined by a rule with a body and is therefore intensional, while f has just a fact.
    // That difference decides the cases `m(X, Y)?` and `f(X, Y)?`.
    const std::string rules = "m(X, Y) :- f(X, Y). f(a, b). ";
    // Whether aggregates are used is told by the caller and not found in the text, so that case
    // needs no aggregate in its program. In `g, m(a, b)?` one intensional literal is enough.
    const struct {
        int frontEnd;
        std::string text;
        bool usesAggregates;
        const char* reason; // empty: applicable
    } cases[] = {
        {FRONTEND_BRAVE, rules, false, "No query supplied."},
        {FRONTEND_BRAVE, rules + ":- f(b, a). m(X, Y)?", false,
         "The program contains integrity constraints."},
        {FRONTEND_BRAVE, rules + ":~ f(X, Y). [1:1] m(X, Y)?", false,
         "The program contains weak constraints."},
        {FRONTEND_BRAVE, rules + "m(X, Y)?", true, "The program contains aggregates."},
        {FRONTEND_ANSWER_SETS, rules + "m(a, b)?", false,
         "Neither brave nor cautious reasoning was specified."},
        {FRONTEND_BRAVE, rules + "f(X, Y)?", false, "The query is propositional or EDB."},
        {FRONTEND_CAUTIOUS, rules + "g, m(a, b)?", false, ""},
        {FRONTEND_BRAVE, rules + "m(X, Y)?", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Applicability must come out the same whether or not the user asked for magic sets; the
        // request decides only whether the reason is printed.
        for (bool requested : {false, true}) {
            SetUp();
            options.frontEnd = c.frontEnd;
            options.magicRequested = requested;
            read(c.text);
            ASSERT_EQ(inputPosition.parserErrors, 0u);
            testing::internal::CaptureStderr();
            // Skipped without a query, because under brave reasoning prepareQuery would print its
            // own message about the missing query into the captured text. For `g, m(a, b)?` it
            // adds a constraint to the program, and the expected result shows that this one is not
            // held against the query as an integrity constraint.
            if (program.query) prepareQuery();
            const bool applicable = magicSetsApplicable(c.usesAggregates);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(applicable, !*c.reason);
            const std::string warning =
                "Warning: " + std::string(c.reason) + "\nWarning: Magic Sets not applied.\n";
            EXPECT_EQ(err, requested && *c.reason ? warning : "");
        }
    }
}

} // namespace
} // namespace qor
