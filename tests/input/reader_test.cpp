// The core-language reader end to end: program texts go through the scanner,
// the grammar and the builder into the program store, and the tests look at
// what was stored and what was reported. Every test starts from empty tables,
// program store and reader state, as a run does.
#include "driver/options.hpp"
#include "driver/report.hpp"
#include "input/builder.hpp"
#include "input/reader.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace qor {
namespace {

// Result of one read. The error figure is the increase during that read and not the running total,
// so tests can read several texts in turn.
struct OUTCOME {
    int status;
    std::string err;
    unsigned errors; // parser errors counted
};

// Puts each item on a line of its own, so a whole store can be compared with one literal that also
// fixes the order.
template <class T> std::string joined(const std::vector<T>& items) {
    std::ostringstream out;
    for (const T& item : items) {
        item.print(out);
        out << '\n';
    }
    return out.str();
}

// Fixture that renews the tables too, so predicate and constant numbers start afresh. Case tables
// call SetUp by hand between entries, and options that a test needs are set after it.
class ReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Atoms are released before the tables that tell their kind.
        program = PROGRAM{};
        // A new builder also has no handles in use, which the tests of broken input count on.
        programBuilder = PROGRAM_BUILDER{};
        predicateTable = PREDICATE_TABLE{};
        constantTable = CONSTANT_TABLE{};
        integerTable = INTEGER_TABLE{};
        // The table has just been replaced by an empty one, so the builtins must be entered again
        // before any text is read.
        predicateTable.registerBuiltins();
        createDefaultObject();
        readerState = READER_STATE{};
        inputPosition = INPUT_POSITION{};
        // The default options hold no integer bound, so tests that use arithmetic or `#maxint` in
        // a term set maxInt themselves.
        options = OPTIONS{};
    }

    // Reads `text` as the file "t.dl" (messages carry file and line).
    static OUTCOME read(const std::string& text) {
        // With this flag off, messages begin with the file name and line that are set next, and
        // not with the wording for internal text.
        inputPosition.internalInvocation = false;
        inputPosition.inputName = "t.dl";
        inputPosition.line = 1;
        const unsigned before = inputPosition.parserErrors;
        // Presents the string as a file. The cast is harmless because the stream is opened for
        // reading, and the stream is closed before the string can go away. The size is passed on
        // its own, so no terminator is needed, but fmemopen may refuse a size of zero, so a text
        // needs at least one character.
        std::FILE* input = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        testing::internal::CaptureStderr();
        const int status = readCoreInput(input);
        std::string err = testing::internal::GetCapturedStderr();
        std::fclose(input);
        inputPosition.internalInvocation = true;
        // The counter itself is left running, so the figure returned is the difference to its
        // value before the read.
        return {status, err, inputPosition.parserErrors - before};
    }

    // Lists the facts filed in the program itself, each followed by a blank, which is why expected
    // strings end in one. Facts written inside a named object are kept with that object and do not
    // appear here.
    static std::string facts() {
        std::ostringstream out;
        for (const FACT_SET& set : program.facts) {
            for (const ATOM& atom : set.ordered())
                out << atom << ' ';
        }
        return out.str();
    }
    static std::string rules() { return joined(program.rules); }
    static std::string constraints() { return joined(program.constraints); }
};

// ---------------------------------------------------------------- scanner

TEST_F(ReaderTest, SpellingsOfTheSameTokenGiveTheSameProgram) {
    // The two texts of a pair are read into separate empty programs and the printed rules are
    // compared with each other, so the test does not depend on which spelling the printer prefers.
    const char* spellings[][2] = {
        {"p :- q.", "p <- q."},
        {"p :- q(a), a != b.", "p :- q(a), a <> b."},
        {"p :- q, not r.", "p :- q, non r."},
        {"p v q.", "p | q."},
        {"p v q.", "p ; q."},
        {"p :- -q(a).", "p :- ~q(a)."},
    };
    for (const auto& pair : spellings) {
        SetUp();
        EXPECT_EQ(read(pair[0]).errors, 0u);
        const std::string first = rules();
        SetUp();
        EXPECT_EQ(read(pair[1]).errors, 0u);
        EXPECT_EQ(rules(), first) << pair[1];
    }
}

// An unknown character gives two messages, one from the scanner and one from the parser that
// cannot go on. A carriage return is accepted in front of a line feed but not alone. `#import` is
// not taken as a keyword after `a.` on the same line.
TEST_F(ReaderTest, LexicalErrorsAreReportedWithFileAndLineAndCounted) {
    const struct {
        const char* text;
        const char* err;
    } cases[] = {
        {"p(1234567890).", "t.dl: line 1: numeric constant 1234567890 is too long.\n"
                           "t.dl: line 1: syntax error.\n"},
        {"a.\n\np(x) :- #foo.", "t.dl: line 3: syntax error (#).\nt.dl: line 3: syntax error.\n"},
        {"a. #import(d,\"u\",\"p\",\"s\",t).",
         "t.dl: line 1: syntax error (#).\nt.dl: line 1: syntax error.\n"},
        {"$x.", "t.dl: line 1: identifier starts with '$'.\nt.dl: line 1: syntax error.\n"},
        {"a\r.", "t.dl: line 1: syntax error (\r).\nt.dl: line 1: syntax error.\n"},
        {"a.\r\nb.\r\nc@.", "t.dl: line 3: syntax error (@).\nt.dl: line 3: syntax error.\n"},
        {"p(\"a\nb\"). q r.", "t.dl: line 1: syntax error.\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        const OUTCOME outcome = read(c.text);
        EXPECT_EQ(outcome.err, c.err) << c.text;
        // The texts above are compared exactly, while the counter must merely have moved.
        EXPECT_GE(outcome.errors, 1u) << c.text;
    }
}

TEST_F(ReaderTest, LongestMatchSplitsKeywordsAndNames) {
    options.maxInt = 5;
    // The single error is the number 123456789, which lies above the bound of 5; the fact is
    // stored nevertheless. The number has nine digits, the longest length shown to be accepted, as
    // the ten-digit one above is too long.
    EXPECT_EQ(read("nota. vx. notv. p(123456789). q :- #maxint = Y + Z, r(Y,Z).").errors, 1u);
    // The longest match keeps `nota` from being read as `not a`, and `vx` and `notv` from being
    // split at the disjunction sign `v`.
    EXPECT_EQ(facts(), "nota vx notv p(123456789) ");
    SetUp();
    // "#maxintx" is "#maxint" followed by the name x; "#maxint" becomes a
    // term before the parser sees that x cannot follow.
    EXPECT_EQ(read("p :- #maxintx.").err,
              "t.dl: line 1: #maxint used but no upper integer bound (option -N) given.\n"
              "t.dl: line 1: syntax error.\n");
}

// The same kind of name is refused when it comes from a file, as the case `$x.` above shows. Here
// readProgramText takes it without an error.
TEST_F(ReaderTest, DollarNamesOnlyInGeneratedText) {
    EXPECT_EQ(readProgramText("$a. p($b)."), PARSE_OK);
    EXPECT_EQ(facts(), "$a p($b) ");
    EXPECT_EQ(inputPosition.parserErrors, 0u);
}

// The export statement is broken over two lines and must fail, while the import on the line before
// it stays recorded.
TEST_F(ReaderTest, ImportLinesEndAtTheLineEnd) {
    const OUTCOME joined = read("#import(db, \"u\", \"p\", \"select *\", t).\n"
                                "#export(db, \"u\",\n\"p\", tab, pred).\n");
    // The line end is counted before it reaches the parser; the rest of the
    // broken line is read as a body and fails again.
    EXPECT_EQ(joined.err, "t.dl: line 3: syntax error.\nt.dl: line 3: syntax error.\n");
    ASSERT_EQ(readerState.imports.size(), 1u);
    // No half-read export record may be left behind by the failed statement.
    EXPECT_TRUE(readerState.exports.empty());
}

// ---------------------------------------------------------------- terms and atoms

TEST_F(ReaderTest, VariablesAreNumberedPerStatementAndUnderscoreIsAlwaysFresh) {
    // In the first rule X and Y become 0 and 1, the two underscores in q become 2 and 3, and the
    // one in r becomes 4. The second rule starts from 0 again: Z is 0, the underscore 1 and A 2.
    EXPECT_EQ(read("p(X,Y) :- q(Y,_,X,_), r(_).\n"
                   "s(Z) :- q(Z,Z,_,A), r(A).")
                  .errors,
              0u);
    EXPECT_EQ(rules(), "p(_0,_1) :- q(_1,_2,_0,_3), r(_4).\n"
                       "s(_0) :- q(_0,_0,_1,_2), r(_2).\n");
}

// Each of the first three lines uses a variable and then fails at a different stage: in the safety
// check, in the grammar and in the `#maxint` statement. Without a reset after V, the variable Y of
// the last rule would not be printed as `_0`.
TEST_F(ReaderTest, RefusedAndBrokenStatementsStillResetTheVariables) {
    const OUTCOME outcome = read("p(X) :- not q(X).\n"
                                 "p(X) :- q(X) :- q(Y).\n"
                                 "#maxint = V.\n"
                                 "p(Y) :- q(Y).");
    EXPECT_EQ(outcome.err, "t.dl: line 1: Rule is not safe.\n"
                           "t.dl: line 2: syntax error.\n"
                           "t.dl: line 3: syntax error in #maxint statement.\n");
    // The constraint after the broken rule numbers its variable from 0 again.
    EXPECT_EQ(constraints(), ":- q(_0).\n");
    EXPECT_EQ(rules(), "p(_0) :- q(_0).\n");
}

// The signs `-` and `~` mean the same, and both are stored as part of the predicate name, so
// `~p(b)` prints as `-p(b)`.
TEST_F(ReaderTest, StrongNegationIsAPredicateOfItsOwn) {
    EXPECT_EQ(read("-p(a). ~p(b). q :- -r, not ~s(a).").errors, 0u);
    EXPECT_EQ(facts(), "-p(a) -p(b) ");
    EXPECT_EQ(rules(), "q :- -r, not -s(a).\n");
    std::vector<std::string> negated;
    for (uint32_t predicate : program.stronglyNegated)
        negated.push_back(predicateTable.name(predicate));
    // `-p` is used in two facts but listed once. Literals in a body count too, including one under
    // `not`.
    EXPECT_EQ(negated, (std::vector<std::string>{"-p", "-r", "-s"}));
}

// The error is counted, but the term is stored without its sign, so reading can go on with `p(5)`
// and `q(a)`.
TEST_F(ReaderTest, NegatedTermsAreRefusedButKept) {
    const OUTCOME outcome = read("p(-5). q(~a).");
    EXPECT_EQ(outcome.err, "t.dl: line 1: Cannot use true negation for terms.\n"
                           "t.dl: line 1: Cannot use true negation for terms.\n");
    EXPECT_EQ(outcome.errors, 2u);
    EXPECT_EQ(facts(), "p(5) q(a) ");
}

TEST_F(ReaderTest, BuiltinsAreStoredInTheirCanonicalForm) {
    options.maxInt = 9;
    // Infix arithmetic is stored with the result last: `X = Y + Z` becomes `+(Y,Z,X)`, printed as
    // `+(_1,_2,_0)`. The prefix forms in the second rule keep their argument order. In the third
    // rule `#maxint` is replaced by 9, and since `X = #maxint` is an equality with a constant, the
    // 9 is also put into the head and into q.
    EXPECT_EQ(read("p(X,Y,Z) :- q(X,Y,Z), X = Y + Z, X = Y * Z, #int(X), #succ(X,Y).\n"
                   "p(X,Y,Z) :- q(X,Y,Z), =(X,Y), <(X,Y), X >= Z, +(X,Y,Z), *(X,Y,Z).\n"
                   "p(X,Y,Z) :- q(X,Y,Z), #maxint = Y + Z, X = #maxint.")
                  .errors,
              0u);
    EXPECT_EQ(rules(),
              "p(_0,_1,_2) :- q(_0,_1,_2), +(_1,_2,_0), *(_1,_2,_0), #int(_0), #succ(_0,_1).\n"
              "p(_0,_1,_2) :- q(_0,_1,_2), _0 == _1, _0 < _1, _0 >= _2, +(_0,_1,_2), "
              "*(_0,_1,_2).\n"
              "p(9,_1,_2) :- q(9,_1,_2), +(_1,_2,9), 9 == 9.\n");
}

TEST_F(ReaderTest, ArithmeticNeedsMaxint) {
    // The second rule holds arithmetic as well, but reading `#maxint` first reports the missing
    // bound and sets one, so the arithmetic itself draws no message. For the same reason the third
    // rule is silent.
    const OUTCOME outcome = read("p(X) :- q(X,Y), X = Y + 1.\n"
                                 "p(X) :- q(X,Y), #maxint = X + Y.\n"
                                 "p(X) :- q(X,Y), X < #maxint.\n");
    EXPECT_EQ(outcome.err,
              "t.dl: line 1: arithmetics is only supported if #maxint has been set.\n"
              "t.dl: line 2: #maxint used but no upper integer bound (option -N) given.\n");
    // The first "#maxint" without a bound sets it to 0.
    EXPECT_EQ(options.maxInt, 0);
}

TEST_F(ReaderTest, PredicatesAreFoundAgainInANewTable) {
    EXPECT_EQ(read("p(a). p(b).").errors, 0u);
    // A new table (as the tests of later phases make) and a rename must not
    // send atoms to the predicate that the last atom had.
    program = PROGRAM{};
    predicateTable = PREDICATE_TABLE{};
    predicateTable.registerBuiltins();
    createDefaultObject();
    // Another predicate is put into the new table before p is seen again, so a number remembered
    // from the old table would lead to the wrong name.
    predicateTable.intern("other", 1, PREDICATE_UNDETERMINED);
    EXPECT_EQ(read("p(c).").errors, 0u);
    // The stored atom p(c) follows the rename and prints as `renamed(c)`. The next p(d) must not
    // follow it and needs a new predicate under the old name.
    predicateTable.rename(predicateTable.lookup("p"), "renamed");
    EXPECT_EQ(read("p(d).").errors, 0u);
    EXPECT_EQ(facts(), "renamed(c) p(d) ");
}

// Within the positive and the negative part the order of first appearance is kept. The second `b`
// and the second `not a` are dropped.
TEST_F(ReaderTest, BodiesKeepEachLiteralOncePositiveFirst) {
    EXPECT_EQ(read("p :- not a, b, not c, d, b, not a.").errors, 0u);
    EXPECT_EQ(rules(), "p :- b, d, not a, not c.\n");
}

// Past a few literals the repeated ones are found through an index of the
// body: literals on both sides of that length, repeated before and after it,
// and a second long body read with the index of the first still around.
TEST_F(ReaderTest, LongBodiesKeepEachLiteralOnce) {
    std::ostringstream body;
    std::ostringstream expected;
    // Produces 40 literals, of which the 20 positive ones are distinct and the negative ones
    // repeat r0, r1 and r2. A body therefore contains repeats long before its end.
    for (int i = 0; i < 20; ++i) {
        body << 'q' << i << ", not r" << i % 3 << ", ";
        expected << (i ? ", q" : "q") << i;
    }
    std::ostringstream text;
    // The tail repeats an early literal, a late one and a negative one, and the pairs `X = 1` and
    // `s(X)` must each shrink to one literal after X has become 1. The second rule uses the same
    // literals as the first; if its body were checked against the first one's index, they would be
    // taken for repeats and lost.
    text << "p :- " << body.str() << "q0, q19, not r2, X = 1, X = 1, s(X), s(X).\n"
         << "o :- " << body.str() << "q19.";
    EXPECT_EQ(read(text.str()).errors, 0u);
    // The assignment X = 1 is carried out while the rule is read.
    std::ostringstream both;
    // All positive literals come before the negative ones, although the text alternates between
    // them.
    both << "p :- " << expected.str() << ", 1 == 1, s(1), not r0, not r1, not r2.\n"
         << "o :- " << expected.str() << ", not r0, not r1, not r2.\n";
    EXPECT_EQ(rules(), both.str());
}

// Tokens far longer than the scanner's buffer, which grows for them.
TEST_F(ReaderTest, TokensLongerThanTheBuffer) {
    const std::string name(100000, 'x');
    // Three long tokens of different kinds: a comment of 70000 letters that must vanish, a name of
    // 100001 characters and a quoted string of 50000. The last two are compared character by
    // character below.
    const std::string text = "% " + std::string(70000, 'c') + "\na" + name + ". p(\"" +
                             std::string(50000, 'y') + "\").\n";
    EXPECT_EQ(read(text).errors, 0u);
    EXPECT_EQ(facts(), "a" + name + " p(\"" + std::string(50000, 'y') + "\") ");
}

// ---------------------------------------------------------------- statements

TEST_F(ReaderTest, FactsRulesAndTheirFiling) {
    // A repeated fact is stored once, `g(1..3)` unfolds into three facts, and the empty range
    // `-f(2..1)` into none. A fact whose predicate also heads a rule is filed among the rules,
    // whether that rule comes earlier, as for q, or later, as for r.
    EXPECT_EQ(read("e. e. a v b. c | d. p :- . q :- e. g(1..3). -f(2..1). q. r. r :- q.").errors,
              0u);
    EXPECT_EQ(facts(), "e g(1) g(2) g(3) ");
    EXPECT_EQ(rules(), "a v b.\nc v d.\np :- .\nq :- e.\nq.\nr.\nr :- q.\n");
    // Stops the test if the number differs, because the next lines index into the rules.
    ASSERT_EQ(program.rules.size(), 7u);
    EXPECT_TRUE(program.rules[2].hasBody()); // "p :- ." is a rule with an empty body
    EXPECT_FALSE(program.rules[4].hasBody());
    // UINT32_MAX is the answer for an unknown name, so the empty range did not even create its
    // predicate.
    EXPECT_EQ(predicateTable.lookup("-f"), UINT32_MAX);
}

TEST_F(ReaderTest, RangeBoundsMustBeIntegers) {
    options.maxInt = 4;
    // A variable and a plain name are refused as bounds, but the named constant `two` and
    // `#maxint` have become 2 and 4 by then and give r(2) to r(4).
    const OUTCOME outcome = read("#const two = 2. r(1..X). r(a..2). r(two..#maxint). -s(0..1).");
    EXPECT_EQ(outcome.err, "t.dl: line 1: integer range boundaries must be numeric constants.\n"
                           "t.dl: line 1: integer range boundaries must be numeric constants.\n");
    EXPECT_EQ(facts(), "r(2) r(3) r(4) -s(0) -s(1) ");
    // The range for `-s` makes two atoms, yet its predicate is recorded as negated once.
    EXPECT_EQ(program.stronglyNegated.size(), 1u);
}

// A rule that ends in `!` is strict. It is filed with the program's own rules although it stands
// inside the object o, whereas the fact c remains in o. Index 0 of the objects is the default
// object, so o has index 1.
TEST_F(ReaderTest, StrictRulesGoToTheDefaultObject) {
    EXPECT_EQ(read("o { a :- b! c. }").errors, 0u);
    EXPECT_TRUE(readerState.strictRulesUsed);
    EXPECT_EQ(rules(), "a :- b.\n");
    ASSERT_EQ(program.objects.size(), 2u);
    EXPECT_TRUE(program.objects[1].ownRules.empty());
    EXPECT_EQ(program.objects[1].ownFacts.at(predicateTable.lookup("c")).size(), 1u);
}

TEST_F(ReaderTest, ConstraintsWeakConstraintsAndWeights) {
    // Lost precision is reported but not counted as an error, so the single counted error is the
    // unsafe `[W:L]`. That statement is not stored, which leaves three weak constraints.
    const OUTCOME outcome = read(":- a, not b.\n"
                                 ":~ a. [2.5:3]\n"
                                 ":~ b. [1.0505:1]\n"
                                 ":~ c. [W:L]\n"
                                 ":~ d(W,L). [W:L]\n");
    EXPECT_EQ(outcome.err, "t.dl: line 3: Number has more precision than supported. Truncated.\n"
                           "t.dl: line 4: Weak constraint is not safe.\n");
    EXPECT_EQ(outcome.errors, 1u);
    EXPECT_EQ(constraints(), ":- a, not b.\n");
    ASSERT_EQ(program.weakConstraints.size(), 3u);
    // Weights are stored in thousandths: 2.5 becomes 2500, and 1.0505 is cut to 1050 because its
    // fourth decimal has no place. Levels are stored as they are.
    EXPECT_EQ(program.weakConstraints[0].weight.integerValue(), 2500);
    EXPECT_EQ(program.weakConstraints[0].level.integerValue(), 3);
    EXPECT_EQ(program.weakConstraints[1].weight.integerValue(), 1050);
    // The weight and level share the numbering of the body, so W and L are the variables 0 and 1
    // of `d(W,L)`.
    EXPECT_EQ(program.weakConstraints[2].weight, TERM::variable(0));
    EXPECT_EQ(program.weakConstraints[2].level, TERM::variable(1));
}

// A missing weight counts as 1, stored as 1000, and a missing level as 1. Leaving a part out is a
// format of its own, even when the values would agree with a full `[1:1]`.
TEST_F(ReaderTest, MissingWeightsAndTheWeightFormat) {
    const struct {
        const char* text;
        int32_t weight, level;
    } formats[] = {{":~ a.", 1000, 1}, {":~ a. [:4]", 1000, 4}, {":~ a. [7:]", 7000, 1}};
    for (const auto& format : formats) {
        SetUp();
        // The statement is written twice to show that the same format is accepted again, then one
        // in the full format follows, which must be refused and not stored.
        const std::string text = std::string(format.text) + "\n" + format.text + "\n:~ b. [1:1]\n";
        const OUTCOME outcome = read(text);
        ASSERT_EQ(program.weakConstraints.size(), 2u) << text;
        EXPECT_EQ(program.weakConstraints[1].weight.integerValue(), format.weight);
        EXPECT_EQ(program.weakConstraints[1].level.integerValue(), format.level);
        // Only the first line of the output is compared, so further messages may follow it.
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')),
                  "t.dl: line 3: Weak constraint has different weight-format than others.")
            << text;
    }
}

TEST_F(ReaderTest, NamedConstants) {
    // The order matters: `used` already occurs as an ordinary constant in q, so it can no longer
    // be given a value. The refused second definition of n leaves the first in force.
    const OUTCOME outcome = read("#const n = 5. #const m = c. #const k = n.\n"
                                 "p(n,m,k).\n"
                                 "q(used).\n"
                                 "#const used = 1.\n"
                                 "#const n = 6.\n"
                                 "#const N = 1.\n"
                                 "#const \"s\" = 1.\n"
                                 "#const z = Z.\n");
    EXPECT_EQ(outcome.err, "t.dl: line 4: constant term 'used' already used.\n"
                           "t.dl: line 5: cannot redefine named constant 'n'.\n"
                           "t.dl: line 6: a constant name cannot start with a capital letter.\n"
                           "t.dl: line 7: a constant name cannot be a quoted string.\n"
                           "t.dl: line 8: a variable cannot be assigned to a named constant.\n");
    EXPECT_EQ(outcome.errors, 5u);
    // A name value is a symbolic constant, even when it names a constant itself.
    EXPECT_EQ(facts(), "p(5,c,n) q(used) ");
}

TEST_F(ReaderTest, MaxintStatement) {
    // The bound of 3 is reported as too small because 7 was read before it, but it is taken all
    // the same. The 9 on the next line is therefore out of range as a number, even before the
    // whole statement is refused as a second definition.
    const OUTCOME outcome = read("p(7).\n#maxint = 3.\n#maxint = 9.\np(12).\n");
    EXPECT_EQ(outcome.err,
              "t.dl: line 2: #maxint must not be less than the maximum integer (7) occurring "
              "in input.\n"
              "t.dl: line 3: number outside of given integer range.\n"
              "t.dl: line 3: Cannot redefine #maxint. Ignoring this definition.\n"
              "t.dl: line 4: number outside of given integer range.\n");
    EXPECT_EQ(outcome.errors, 3u);
    EXPECT_EQ(options.maxInt, 3);
}

// ---------------------------------------------------------------- aggregates

TEST_F(ReaderTest, AggregateGuardsFromEveryForm) {
    // Each form ends up as a pair of inclusive guards. A guard on the right or a reversed sign is
    // turned around, so `3 > #count{...}` gives an upper guard of 2. The equals sign sets both
    // guards to the same value.
    const char* literals[][2] = {
        {"1 < #count{X : q(X)}", "2 <= #count{_0 : q(_0)} <= 2147483647"},
        {"1 <= #count{X : q(X)}", "1 <= #count{_0 : q(_0)} <= 2147483647"},
        {"#count{X : q(X)} < 3", "0 <= #count{_0 : q(_0)} <= 2"},
        {"#count{X : q(X)} <= 3", "0 <= #count{_0 : q(_0)} <= 3"},
        {"3 > #count{X : q(X)}", "0 <= #count{_0 : q(_0)} <= 2"},
        {"3 >= #count{X : q(X)}", "0 <= #count{_0 : q(_0)} <= 3"},
        {"#count{X : q(X)} > 1", "2 <= #count{_0 : q(_0)} <= 2147483647"},
        {"#count{X : q(X)} >= 1", "1 <= #count{_0 : q(_0)} <= 2147483647"},
        {"2 = #sum{X : q(X)}", "2 <= #sum{_0 : q(_0)} <= 2"},
        {"#max{X : q(X)} = 2", "2 <= #max{_0 : q(_0)} <= 2"},
        {"1 < #min{X : q(X)} < 4", "2 <= #min{_0 : q(_0)} <= 3"},
        {"1 <= #times{X : q(X)} < 4", "1 <= #times{_0 : q(_0)} <= 3"},
        {"1 < #count{X : q(X)} <= 4", "2 <= #count{_0 : q(_0)} <= 4"},
        {"1 <= #count{X : q(X)} <= 4", "1 <= #count{_0 : q(_0)} <= 4"},
    };
    for (const auto& literal : literals) {
        SetUp();
        EXPECT_EQ(read(std::string(":- ") + literal[0] + ".").err, "") << literal[0];
        EXPECT_EQ(constraints(), std::string(":- ") + literal[1] + ".\n") << literal[0];
    }
}

TEST_F(ReaderTest, AssignmentAggregates) {
    // Written with `=` or as the same variable on both sides with `<=`, the aggregate counts as an
    // assignment. The third rule has a strict lower guard, and the fourth has one guard and a
    // negation, so neither assigns; in both, r(N) binds N.
    EXPECT_EQ(read("p(N) :- N = #count{X : q(X)}.\n"
                   "p(N) :- r(N), N <= #count{X : q(X)} <= N.\n"
                   "p(N) :- r(N), N < #count{X : q(X)} <= N.\n"
                   "p(N) :- r(N), not N <= #count{X : q(X)}.\n")
                  .errors,
              0u);
    ASSERT_EQ(program.rules.size(), 4u);
    const bool expected[] = {true, true, false, false};
    for (size_t i = 0; i < 4; ++i) {
        const BODY& body = *program.rules[i].body();
        const LITERAL& aggregate = body.literals().back();
        ASSERT_TRUE(aggregate.atom.isAggregate()) << i;
        EXPECT_EQ(aggregate.atom.aggregate().assignment, expected[i]) << i;
    }
    EXPECT_TRUE(program.rules[3].body()->literals().back().negative);
}

// The aggregate, with its guard and conjunction, is replaced by an atom without arguments that
// bears the aggregate's name. The constraint is therefore still stored after the error.
TEST_F(ReaderTest, UnsupportedAggregatesLeaveAPlainAtom) {
    const OUTCOME outcome = read(":- 1 < #any{X : q(X)}.\n:- #avg{X : q(X)} > 2.\n");
    EXPECT_EQ(outcome.err, "t.dl: line 1: Unsupported aggregate predicate #any.\n"
                           "t.dl: line 2: Unsupported aggregate predicate #avg.\n");
    EXPECT_EQ(constraints(), ":- #any.\n:- #avg.\n");
}

// ---------------------------------------------------------------- objects

TEST_F(ReaderTest, ObjectsAndSuperObjects) {
    // Index 0 is the default object, so base, mid and top are 1, 2 and 3. The unknown parent
    // `nowhere` is reported and left out, while top keeps its other parent, mid.
    const OUTCOME outcome = read("base { p(a). q :- r. }\n"
                                 "mid : base { s. }\n"
                                 "top : mid, nowhere { t. }\n"
                                 "u.\n");
    EXPECT_EQ(outcome.err, "t.dl: line 3: Undefined object identifier.\n");
    ASSERT_EQ(program.objects.size(), 4u);
    EXPECT_EQ(constantTable.name(program.objects[1].identifier.value), "base");
    EXPECT_EQ(program.objects[2].parents, std::vector<uint32_t>{1});
    EXPECT_EQ(program.objects[3].parents, std::vector<uint32_t>{2});
    EXPECT_EQ(joined(program.objects[1].ownRules), "q :- r.\n");
    EXPECT_EQ(facts(), "u ");
}

TEST_F(ReaderTest, OverridingMarksContradictedAtomsOfSuperObjects) {
    // The named objects are numbered 1 to 4. The fact in penguin marks `fly(tweety)` in bird,
    // where it heads a rule, and the rule head in duck marks the fact `swims(tweety)`. For
    // `-fly(donald)` bird offers only `fly(X)`, which is not equal, so nothing is marked. The head
    // in baby marks `-fly(tweety)` in penguin.
    EXPECT_EQ(read("-fly(tweety).\n"
                   "bird { fly(X) :- b(X). fly(tweety) :- b(tweety). swims(tweety). }\n"
                   "penguin : bird { -fly(tweety). }\n"
                   "duck : bird { -swims(tweety) :- c. -fly(donald). }\n"
                   "baby : penguin { fly(tweety) :- d. }\n")
                  .errors,
              0u);
    auto overridden = [](uint32_t object) {
        std::ostringstream out;
        for (const ATOM& atom : program.objects[object].overridden)
            out << atom << ' ';
        return out.str();
    };
    // Only an atom equal to a fact or a rule head of the super-object counts.
    EXPECT_EQ(overridden(1), "fly(tweety) swims(tweety) ");
    EXPECT_EQ(overridden(2), "-fly(tweety) ");
    EXPECT_EQ(overridden(3), "");
}

// ---------------------------------------------------------------- import and export

TEST_F(ReaderTest, ImportAndExportRecords) {
    // The imports come out as t3, t1, t2, t, since the second import for db1 moves in front of the
    // first. The last import and the last export break the rules on quotes and types, but their
    // records are kept after the messages.
    const OUTCOME outcome = read("#import(db1, \"u\", \"p\", \"select a\", t1).\n"
                                 "#import(db2, \"u\", \"p\", \"select b\", t2, type: int, str).\n"
                                 "#import(db1, \"v\", \"q\", \"select c\", t3).\n"
                                 "#export(db3, \"u\", \"p\", tab, pred, \"x > 1\").\n"
                                 "#exportQueryResult(db4, \"u\", \"p\", tab).\n"
                                 "#import(db5, u, \"p\", \"s\", t, tipe: int).\n"
                                 "#export(db6, \"u\", p, tab, pred, cond).\n");
    EXPECT_EQ(outcome.err, "t.dl: line 6: user string must be enclosed by double quotes.\n"
                           "t.dl: line 6: type definition must be start with keyword 'type'.\n"
                           "t.dl: line 7: password string must be enclosed by double quotes.\n"
                           "t.dl: line 7: delete condition must be enclosed by double quotes.\n");
    const auto& imports = readerState.imports;
    ASSERT_EQ(imports.size(), 4u);
    // A later import of a database goes before the first earlier one.
    EXPECT_EQ(imports[0].predicate, "t3");
    EXPECT_EQ(imports[1].predicate, "t1");
    EXPECT_EQ(imports[1].select, "select a");
    // The list of types is stored as one string, joined by a comma and a blank, and the quotes
    // around the user name are removed.
    EXPECT_EQ(imports[2].typeConversion, "int, str");
    EXPECT_EQ(imports[2].user, "u");
    const auto& exports = readerState.exports;
    ASSERT_EQ(exports.size(), 3u);
    EXPECT_EQ(exports[0].predicate, "pred");
    EXPECT_EQ(exports[0].table, "tab");
    EXPECT_EQ(exports[0].deleteCondition, "x > 1");
    // The query export names no predicate of its own; its fourth argument is stored in the
    // predicate field, and the table and the delete condition stay empty.
    EXPECT_EQ(exports[1].predicate, "tab");
    EXPECT_EQ(exports[1].table, "");
    EXPECT_EQ(exports[1].deleteCondition, "");
}

// ---------------------------------------------------------------- parser

TEST_F(ReaderTest, SyntaxErrorsSkipToTheNextStatement) {
    // A syntax error inside a statement does not end the run: e and f after the two faults are
    // still read, and the status reports success. Callers have to look at the error counter to
    // learn of the faults.
    const OUTCOME outcome = read("a.\nb :- c d.\ne.\n) f.\n");
    EXPECT_EQ(outcome.err, "t.dl: line 2: syntax error.\nt.dl: line 4: syntax error.\n");
    EXPECT_EQ(outcome.status, PARSE_OK);
    EXPECT_GE(outcome.errors, 2u);
    // "d." after the error is read as a fact of its own.
    EXPECT_EQ(facts(), "a d e f ");
}

TEST_F(ReaderTest, EveryPartialValueIsGivenBackAlsoAfterErrors) {
    options.maxInt = 9;
    // Most of these inputs break off or go wrong while a partly built value is held: an atom list,
    // an aggregate, a weight, a record or an object list. Each place needs its own release of the
    // builder's handles.
    const char* inputs[] = {
        "p(X) :- q(X), 1 < #count{Y : r(X,Y), not s(Y)} <= 3, X = Y + Z. t(1..3).",
        "o : o2 { a v b :- c, not d. }",
        "p(X) :- q(X), 1 < #count{Y : r(X,Y) u",
        ":~ w(X), b. [X:",
        "#import(db, \"u\", \"p\", \"s\", t, type: a, b",
        "#export(db, \"u\", \"p\", t, p, \"c\") x",
        "a v b :- e(1,",
        "p(1..",
        "#const c = ",
        "a :- #sum{X : p(X)} = ",
        "x { y : z",
        "q(a), not s(b) ? u",
    };
    // The program is not renewed between the inputs, but the handle count is checked after each
    // one, so a leak shows up first at the input that caused it.
    for (const char* input : inputs) {
        read(input);
        EXPECT_EQ(programBuilder.handlesInUse(), 0) << input;
    }
}

TEST_F(ReaderTest, DeepNestingExhaustsTheParseStack) {
    // Each minus sign nests the term one level deeper, and the open levels wait on the parse stack
    // until the innermost term is complete. A depth of 9000 fits and one of 10000 does not.
    const std::string shallow = "p(" + std::string(9000, '-') + "a).";
    EXPECT_EQ(read(shallow).status, PARSE_OK);
    const OUTCOME deep = read("p(" + std::string(10000, '-') + "a). q.");
    EXPECT_EQ(deep.status, PARSE_STACK_OVERFLOW);
    // Looks at the last message only, by searching backwards for the file name.
    EXPECT_EQ(deep.err.substr(deep.err.rfind("t.dl")), "t.dl: line 1: memory exhausted.\n");
    EXPECT_EQ(deep.errors, 1u); // the terms were never complete
    // Running out of stack ends the reading, unlike a syntax error, so the fact q behind the term
    // is not reached. Even so, the handles must all have been given back.
    EXPECT_EQ(predicateTable.lookup("q"), UINT32_MAX);
    EXPECT_EQ(programBuilder.handlesInUse(), 0);
}

// The first text ends in the middle of an atom. Nothing of the unfinished `b(1` may carry over, or
// the next text would fail at its first name.
TEST_F(ReaderTest, InputsAreReadOneAfterAnother) {
    EXPECT_EQ(read("a. b(1").status, PARSE_OK);
    EXPECT_EQ(read("c.").err, "");
    EXPECT_EQ(facts(), "a c ");
}

} // namespace
} // namespace qor
