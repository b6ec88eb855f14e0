/*
 * Sends small logic programs through the reader and the grounder and checks what is left: atoms
 * derived true, residual rules, constraints and weak constraints, or the status, message or exit
 * code of a refused run. ground() takes a text straight to the printed ground program, while
 * read() followed by groundProgramRead() also lets a test inspect the return value. The tests
 * share options, groundProgram and atomTable, so a loop over several programs calls SetUp() before
 * each one, and options are set before grounding starts.
 */
#include "grounding_fixture.hpp"

#include <algorithm>
#include <vector>

namespace qor::test {
namespace {

using InstantiatorTest = GroundingTest;

// A "--" line ends each of the four sections, so a program with nothing left prints four of them.
// Facts of a predicate that no proper rule defines are not listed; t in "t. a v t :- u." is,
// because a rule also has it in its head.
struct GROUNDING_CASE {
    const char* name;
    const char* program;
    const char* expected; // groundText(): true atoms -- rules -- constraints -- weak constraints
};

// Small programs whose residual ground program is known exactly, rule order
// included.
const GROUNDING_CASE CASES[] = {
    {"facts only: nothing derived, nothing stored", "a. b(1). b(2).", "--\n--\n--\n--\n"},
    {"two substitutions differing in a decided literal derive one fact",
     "q(1,a). q(1,b). p(X) :- q(X,Y).", "p(1).\n--\n--\n--\n--\n"},
    {"two substitutions differing in a decided literal store one rule",
     "q(1,a). q(1,b). r(1) v s(1). p(X) :- q(X,Y), r(X).",
     "--\nr(1) v s(1).\np(1) :- r(1).\n--\n--\n--\n"},
    {"negated literals over a true, a false and an undefined atom",
     "d(1). d(2). d(3). a(1). u(2) v w(2). p(X) :- d(X), not a(X), not u(X).",
     "p(3).\n--\nu(2) v w(2).\np(2) :- not u(2).\n--\n--\n--\n"},
    {"a head atom written twice is stored once", "b v c. a v a :- b.",
     "--\nb v c.\na :- b.\n--\n--\n--\n"},
    {"a rule with a true head atom is not produced", "t. a v t :- u. u v w.",
     "t.\n--\nu v w.\n--\n--\n--\n"},
    {"an undefined head atom that becomes true removes its rules", "d. a v b. c :- a. c :- d.",
     "c.\n--\na v b.\n--\n--\n--\n"},
    {"transitive closure derives every path atom once",
     "e(1,2). e(2,3). e(3,4). p(X,Y) :- e(X,Y). p(X,Y) :- e(X,Z), p(Z,Y).",
     "p(1,2).\np(1,3).\np(1,4).\np(2,3).\np(2,4).\np(3,4).\n--\n--\n--\n--\n"},
    {"recursion through undefined atoms keeps them in the bodies",
     "e(1,2). e(2,3). r(X) v s(X) :- e(X,Y). p(X,Y) :- e(X,Y), r(X). p(X,Z) :- p(X,Y), p(Y,Z).",
     "--\nr(1) v s(1).\nr(2) v s(2).\np(1,2) :- r(1).\np(2,3) :- r(2).\n"
     "p(1,3) :- p(1,2), p(2,3).\n--\n--\n--\n"},
    {"a constraint keeps its undecided literals only",
     "d(1). d(2). a(1) v b(1). a(2) v b(2). :- d(X), a(X), not b(X).",
     "--\na(1) v b(1).\na(2) v b(2).\n--\n:- a(1), not b(1).\n:- a(2), not b(2).\n--\n--\n"},
    {"a constraint over false atoms produces nothing", "d(1). a v b. :- d(X), c(X).",
     "--\na v b.\n--\n--\n--\n"},
    {"a constraint implied by disjunctive minimality is skipped",
     "c(1). c(2). a(X) v b(X) :- c(X). :- a(X), b(X).",
     "--\na(1) v b(1).\na(2) v b(2).\n--\n--\n--\n"},
    // Both literals are independent: they go last, in reverse order.
    {"the same constraint over two arguments is instantiated",
     "c(1). c(2). a(X) v b(X) :- c(X). :- a(X), b(Y).",
     "--\na(1) v b(1).\na(2) v b(2).\n--\n:- a(1), b(1).\n:- a(2), b(1).\n:- a(1), b(2).\n"
     ":- a(2), b(2).\n--\n--\n"},
    {"a constraint over a predicate without rules is skipped", "d(1). :- d(X), q(X).",
     "--\n--\n--\n--\n"},
    {"every substitution of a weak constraint counts",
     "q(1). q(2). r v s. :~ q(X), r. [X:1] :~ q(X). [1:2]",
     "--\nr v s.\n--\n--\n:~ r. [1:1]\n:~ r. [2:1]\n:~ . [1:2]\n:~ . [1:2]\n--\n"},
    {"comparisons and arithmetic",
     "#maxint = 6. n(1). n(2). n(3). n(4). "
     "lt(X,Y) :- n(X), n(Y), X < Y, Y < 3. "
     "s(X,Y) :- n(X), n(Y), 5 = X + Y. "
     "m(X) :- n(X), n(Y), X = Y * 2. "
     "c(X) :- n(X), #succ(X,Y), not n(Y).",
     "lt(1,2).\ns(1,4).\ns(2,3).\ns(3,2).\ns(4,1).\nm(2).\nm(4).\nc(4).\n--\n--\n--\n--\n"},
    {"symbolic constants compare by name and before integers",
     "k(b). k(a). k(1). lt(X,Y) :- k(X), k(Y), X < Y.",
     "lt(b,1).\nlt(a,b).\nlt(a,1).\n--\n--\n--\n--\n"},
    {"mutual negation: the components in Tamsel's order", "a :- not b. b :- not a.",
     "--\nb :- not a.\na :- not b.\n--\n--\n--\n"},
};

TEST_F(InstantiatorTest, GroundsSmallProgramsExactly) {
    // In the negated-literals case X=1 is dropped because a(1) is a fact, X=2 leaves p(2) :- not
    // u(2) because u(2) is undefined, and X=3 makes p(3) true because no rule can derive u(3).
    for (const GROUNDING_CASE& c : CASES) {
        SCOPED_TRACE(c.name);
        // gtest calls SetUp() once per TEST_F, so without this call the atoms and rules of one
        // program would reach the next.
        SetUp();
        // Exact text is compared, so order and repeats count: the weak constraint case expects ":~
        // . [1:2]" twice, once for q(1) and once for q(2).
        EXPECT_EQ(ground(c.program), c.expected) << c.program;
    }
}

// Sorted lines: the ground program as a set.
std::vector<std::string> asSet(const std::string& text) {
    std::vector<std::string> lines;
    // The text must end with a newline: end + 1 is then the start of the next line or text.size(),
    // where the loop stops.
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Duplicates stay in the vector, so a rule stored twice in one mode and once in another still
    // shows as a difference.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Semi-naive and naive evaluation, and every body ordering, give the same
// ground program up to rule order.
TEST_F(InstantiatorTest, EvaluationModesAgree) {
    // The programs combine negation inside a recursive component, a comparison inside the
    // recursion of c, and reachability over the cycle 2, 3, 4. Their disjunctive heads leave atoms
    // undefined, so residual rules remain to be compared.
    const char* programs[] = {
        "e(1,2). e(2,3). e(3,1). e(3,4). r(X) v u(X) :- e(X,Y). p(X,Y) :- e(X,Y), r(X). "
        "p(X,Z) :- p(X,Y), p(Y,Z), not q(Z). q(X) :- p(X,X). t(X) :- p(X,Y), not t(Y).",
        "n(1). n(2). n(3). n(4). a(X) v b(X) :- n(X). c(X) :- a(X), n(Y), X < Y, b(Y). "
        "c(Y) :- c(X), a(Y), X < Y. d(X) :- c(X), not a(X). :- d(X), c(Y), X != Y.",
        "g(1,2). g(2,3). g(3,4). g(4,2). in(X) v out(X) :- g(X,Y). "
        "r(X) :- in(X). r(Y) :- r(X), g(X,Y), in(Y). :- in(X), not r(X).",
    };
    for (const char* text : programs) {
        SCOPED_TRACE(text);
        std::vector<std::string> reference;
        for (int ordering = 0; ordering <= 2; ++ordering) {
            for (bool semiNaive : {true, false}) {
                SetUp();
                options.OGo = ordering;
                options.OGs = semiNaive;
                const auto result = asSet(ground(text));
                // Three orderings times two evaluation modes give six runs; the first, written
                // order with semi-naive evaluation, becomes the reference for the other five.
                if (reference.empty()) {
                    reference = result;
                } else {
                    EXPECT_EQ(result, reference)
                        << "-OGo" << ordering << (semiNaive ? "" : " -OGs-");
                }
            }
        }
    }
}

// In the written order the failure of d(X,Z) depends on X and Z only, so
// matching jumps back over b(Y) to a(X); after each solution it resumes at
// c(Z), the last literal binding a variable the instance depends on.
TEST_F(InstantiatorTest, BackjumpingKeepsEverySolutionInOrder) {
    // Only X=2, Z=1 satisfies d(X,Z). The rule for p must still appear for u(1), u(2) and u(3),
    // which a jump over b(Y) after a solution would lose, while q(2) does not depend on Y and is
    // derived once.
    options.OGo = 0;
    EXPECT_EQ(ground("a(1). a(2). b(1). b(2). b(3). c(1). c(2). d(2,1). u(Y) v v(Y) :- b(Y). "
                     "p(X,Z) :- a(X), b(Y), c(Z), d(X,Z), u(Y). q(X) :- a(X), b(Y), c(Z), d(X,Z)."),
              "q(2).\n--\nu(1) v v(1).\nu(2) v v(2).\nu(3) v v(3).\np(2,1) :- u(1).\n"
              "p(2,1) :- u(2).\np(2,1) :- u(3).\n--\n--\n--\n");
}

TEST_F(InstantiatorTest, AlwaysViolatedConstraintMakesTheProgramInconsistent) {
    read("d(1). p(X) :- d(X). :- p(1).");
    // Starts as STATUS_OK so that the check below passes only if the call itself reports the
    // inconsistency.
    InstantiatorStatus status = STATUS_OK;
    EXPECT_FALSE(groundProgramRead(&status));
    EXPECT_EQ(status, STATUS_INCONSISTENT);
}

TEST_F(InstantiatorTest, ViolatedConstraintIsExplainedUnderInstantiate) {
    read("d(1). p(X) :- d(X). a v b. :- p(X).");
    // With this option the refusal is explained on stdout, followed by a constraint on an atom
    // that no rule derives, so the printed program has no answer set either.
    options.instantiate = true;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(groundProgramRead());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "% The following constraint will always be violated\n"
              "% :- p(_0).\n"
              "% so this program does not have any answer set.\n"
              ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
    // The disjunction a v b would leave a rule, yet none may remain after the refusal.
    EXPECT_TRUE(groundProgram.rules.empty());
}

TEST_F(InstantiatorTest, ChainNeedsOneIterationPerEdgeAndDerivesEachAtomOnce) {
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "e(" + std::to_string(i) + "," + std::to_string(i + 1) + "). ";
    text += "p(X,Y) :- e(X,Y). p(X,Y) :- e(X,Z), p(Z,Y).";
    read(text);
    ASSERT_TRUE(groundProgramRead());
    // The chain has 51 nodes, 0 to 50, and each pair i < j gives one path atom: 50 * 51 / 2 =
    // 1275. The e facts are not part of this count.
    EXPECT_EQ(groundProgram.I.positiveCount(), 50u * 51u / 2u);
    // Every p atom is true and no residual rule mentions one, so nothing gets registered in the
    // atom table.
    EXPECT_EQ(atomTable.size(), 0u);
}

TEST_F(InstantiatorTest, UnboundComparisonUnderWrittenOrderEndsTheRun) {
    read("n(1). n(2). p(X,Y) :- X < Y, n(X), n(Y).");
    // Ordering 0 keeps X < Y in front of n(X) and n(Y), so it is reached while both variables are
    // unbound. EXPECT_EXIT runs the call in a child process and matches its stderr.
    options.OGo = 0;
    EXPECT_EXIT(groundProgramRead(), testing::ExitedWithCode(1),
                "^Simple built-in predicate used on unbound parameters.\n"
                "Could not compensate due to -OGo0 - giving up.\n$");
}

TEST_F(InstantiatorTest, AggregateOverItsOwnComponentIsRefused) {
    // p occurs both in the head and inside #count, so the aggregate could change while p is still
    // being derived. The message shows the bound in normal form: > 1 becomes 2 <=.
    read("q(1). p(X) :- q(X). p(N) :- q(N), #count{X : p(X)} > 1.");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(groundProgramRead());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error on rule p(_0) :- q(_0), 2 <= #count{_1 : p(_1)} <= 2147483647. : the "
              "predicates appearing in the aggregate atom cannot be recursive with the head of "
              "the rule.\n");
}

TEST_F(InstantiatorTest, WeakConstraintLevelZeroEndsTheRun) {
    // The level is the variable X, so its value 0 is known only once q(0) is matched. The message
    // prints the constraint with its variable, and the backslashes escape regex characters.
    read("q(0). :~ q(X). [1:X]");
    EXPECT_EXIT(groundProgramRead(), testing::ExitedWithCode(1),
                "^Level must be a positive integer in :~ q\\(_0\\). \\[1:_0\\]\n$");
}

} // namespace
} // namespace qor::test
