/*
 * Checks two ways of producing a small ground program. The compaction tests build rules by hand in
 * the global groundProgram, mark atoms true afterwards and then call compactGroundRules(), which
 * removes decided rules and literals. The propositional tests read a variable-free program and
 * ground it directly against its facts. Both print the stored records and compare text, and both
 * rely on SetUp() to empty the global tables, also between the rounds of a loop.
 */
#include "grounding/propositional_grounder.hpp"
#include "grounding/simplification.hpp"

#include "common/global_tables.hpp"
#include "driver/options.hpp"
#include "driver/report.hpp"
#include "input/builder.hpp"
#include "input/reader.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

namespace qor {
namespace {

// Each record on its own line.
template <typename Records> std::string lines(const Records& records) {
    std::ostringstream out;
    for (const auto& record : records) {
        print(out, record);
        out << '\n';
    }
    return out.str();
}

// Every test starts from empty global tables, as a run does.
class GroundingTablesTest : public ::testing::Test {
  protected:
    void SetUp() override { test::resetGlobalTables(); }
};

using CompactionTest = GroundingTablesTest;

GROUND_ATOM atom(const char* name) {
    return atomTable.registerAtom(ATOM(name, {}));
}

// Adds the atom to the positive part only. Rules that already mention it stay as they are until
// compaction, which is why tests call this after addRule().
void makeTrue(const char* name) {
    groundProgram.I.insert(INTERPRETATION::POSITIVE, ATOM(name, {}));
}

// head :- positive, not negative.
void addRule(std::initializer_list<const char*> head, std::initializer_list<const char*> positive,
             std::initializer_list<const char*> negative) {
    std::vector<GROUND_ATOM> heads;
    for (const char* name : head)
        heads.push_back(atom(name));
    // A body is passed even when both lists are empty, so such a rule has an empty body and not a
    // null one. Positive literals go in first, since firstNegative is the index where the negative
    // ones begin.
    GROUND_BODY body;
    for (const char* name : positive)
        body.literals.push_back({atom(name), 0});
    for (const char* name : negative)
        body.literals.push_back({atom(name), 1});
    groundProgram.addRule(heads, &body);
}

// The undefined part of I, predicate by predicate.
std::string undefinedPart() {
    std::ostringstream out;
    for (uint32_t p = 0; p < predicateTable.size(); ++p) {
        for (const ATOM& undefined : groundProgram.I.atoms(INTERPRETATION::UNDEFINED, p))
            out << undefined << ' ';
    }
    return out.str();
}

TEST_F(CompactionTest, RemovesSatisfiedAndBlockedRules) {
    addRule({"a", "b"}, {"c"}, {}); // a is true
    addRule({"d"}, {}, {"e"});      // e is true
    // Stays, because g is neither true nor decided in any other way.
    addRule({"f"}, {"g"}, {});
    groundProgram.I.insert(INTERPRETATION::UNDEFINED, ATOM("b", {}));
    makeTrue("e");
    makeTrue("a");
    compactGroundRules();
    EXPECT_EQ(lines(groundProgram.rules), "f :- g.\n");
    // The undefined part is rebuilt from the heads of the surviving rules: b disappears with its
    // rule although it was inserted by hand, and f appears although it was not.
    EXPECT_EQ(undefinedPart(), "f ");
    EXPECT_EQ(groundProgram.I.positiveCount(), 2u);
}

// Each removal brings the then-last rule into the gap, and that rule is
// examined next.
TEST_F(CompactionTest, LastRuleFillsEachGap) {
    // In "two gaps" r4 replaces x1, giving r0, r4, r2, x3, and x3 then goes from the end. In
    // "first and last" x3 moves into the place of x0, is examined there and removed too, so r2
    // fills the same gap.
    const struct {
        const char* name;
        std::initializer_list<const char*> heads; // one rule per head atom, body "go"
        const char* expected;
    } cases[] = {
        {"two gaps", {"r0", "x1", "r2", "x3", "r4"}, "r0 :- go.\nr4 :- go.\nr2 :- go.\n"},
        {"moved rule removed too", {"r0", "x1", "x2"}, "r0 :- go.\n"},
        {"first and last", {"x0", "r1", "r2", "x3"}, "r2 :- go.\nr1 :- go.\n"},
        {"all removed", {"x0", "x1"}, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        for (const char* head : c.heads)
            addRule({head}, {"go"}, {});
        // A leading x marks the heads whose rules must go: a true head satisfies its rule.
        for (const char* head : c.heads) {
            if (head[0] == 'x') makeTrue(head);
        }
        compactGroundRules();
        EXPECT_EQ(lines(groundProgram.rules), c.expected) << c.name;
    }
}

TEST_F(CompactionTest, DeletesTruePositiveBodyLiterals) {
    addRule({"h"}, {"t1", "u", "t2"}, {"v", "w"});
    addRule({"k"}, {"t1"}, {});
    addRule({"m", "n"}, {}, {});
    groundProgram.rules.back().body.reset(); // a disjunctive rule without body
    makeTrue("t1");
    makeTrue("t2");
    compactGroundRules();
    EXPECT_EQ(lines(groundProgram.rules), "h :- u, not v, not w.\nk :- .\nm v n.\n");
    // Two of the three positive literals are gone, so the first negative one has moved from index
    // 3 to index 1.
    EXPECT_EQ(groundProgram.rules[0].body->firstNegative, 1u);
    // Deleting the last literal leaves an empty body, printed as "k :- .", whereas a rule without
    // a body prints just its head.
    ASSERT_NE(groundProgram.rules[1].body, nullptr);
    EXPECT_EQ(groundProgram.rules[1].body->firstNegative, 0u);
    EXPECT_EQ(undefinedPart(), "h k m n ");
}

class PropositionalTest : public GroundingTablesTest {
  protected:
    // Returns void because ASSERT macros need it; a failure leaves only this function, and the
    // calling test goes on.
    static void read(std::string_view text) {
        ASSERT_EQ(readProgramText(text), PARSE_OK) << text;
        ASSERT_EQ(inputPosition.parserErrors, 0u) << text;
    }
    static bool ground(bool print = false) {
        return groundPropositional(program, groundProgram, atomTable, print);
    }
    // Uses find(), which does not register the name, so asking does not alter the answer.
    static bool registered(std::string_view name) {
        return atomTable.find(ATOM(name, {})) != NO_GROUND_ATOM;
    }
};

TEST_F(PropositionalTest, GroundsEachStatementDirectly) {
    const struct {
        const char* input;
        const char* rules;
        const char* constraints;
        // Weights lose their fraction: 1.5 is stored as 1 and 2.25 as 2.
        const char* weak;
        // Holds weak constraints whose whole body the facts make true, so their cost is certain.
        const char* violated;
        // Highest level of any weak constraint read, also of one that is dropped: q(2) is no fact,
        // yet its level 3 counts.
        uint32_t maxLevel;
    } cases[] = {
        // A body of true EDB literals leaves a rule without body, also with one head atom.
        {"p. q :- p.", "q.\n", "", "", "", 0},
        // A fact of an IDB predicate is a body-less rule.
        {"a. a :- b.", "a.\na :- b.\n", "", "", "", 0},
        {"x :- not a, b, not c, d.", "x :- b, d, not a, not c.\n", "", "", "", 0},
        {"p. x :- p, not q.", "x :- not q.\n", "", "", "", 0},
        {"e(1). r :- e(2). s v t :- e(1). u :- not e(1).", "s v t.\n", "", "", "", 0},
        {"a v b v a :- c.", "a v b :- c.\n", "", "", "", 0},
        {"e(1). :- e(2). :- e(1), not f. :- g, not e(1).", "", ":- not f.\n", "", "", 0},
        // A weak constraint that the facts satisfy still counts for the levels.
        {"q(1). :~ q(2). [1:3]", "", "", "", "", 3},
        {"q(1). r v s. :~ q(1). [2.25:1] :~ r, q(1). [1.5:2]", "r v s.\n", "", ":~ r. [1:2]\n",
         ":~ . [2:1]\n", 2},
    };
    for (const auto& c : cases) {
        SetUp();
        read(c.input);
        EXPECT_TRUE(ground()) << c.input;
        EXPECT_EQ(lines(groundProgram.rules), c.rules) << c.input;
        EXPECT_EQ(lines(groundProgram.constraints), c.constraints) << c.input;
        EXPECT_EQ(lines(groundProgram.weakConstraints), c.weak) << c.input;
        EXPECT_EQ(lines(groundProgram.violatedWeakConstraints), c.violated) << c.input;
        EXPECT_EQ(groundProgram.maxLevel, c.maxLevel) << c.input;
        // Direct grounding derives nothing into I: a head that is certainly true, like q in the
        // first case, stays a rule without body.
        EXPECT_EQ(groundProgram.I.positiveCount(), 0u) << c.input;
        EXPECT_EQ(groundProgram.I.predicateCount(), 0u) << c.input;
    }
}

TEST_F(PropositionalTest, RegistersNonEdbAtomsOnly) {
    read("p. q :- p. h :- not p.");
    ASSERT_TRUE(ground());
    // The head of a dropped rule stays registered; EDB atoms never are.
    EXPECT_TRUE(registered("q"));
    EXPECT_TRUE(registered("h"));
    EXPECT_FALSE(registered("p"));
    ASSERT_EQ(groundProgram.rules.size(), 1u);
    EXPECT_EQ(groundProgram.rules[0].body, nullptr);
    EXPECT_EQ(groundProgram.rules[0].hcfSafe, 1);
}

TEST_F(PropositionalTest, BodyKeepsEachLiteralOnce) {
    BODY body;
    // Adds q, q, not r, not r, q; one literal of each sign must remain.
    for (bool negative : {false, false, true, true, false})
        body.add(LITERAL{ATOM(negative ? "r" : "q", {}), negative});
    GROUND_BODY ground;
    ASSERT_TRUE(groundBodyPropositional(body, program.facts, ground));
    // The body is wrapped in a constraint only to have it printed.
    EXPECT_EQ(lines(std::vector<GROUND_CONSTRAINT>{{ground}}), ":- q, not r.\n");
    EXPECT_EQ(ground.firstNegative, 1u);
}

TEST_F(PropositionalTest, ConstraintViolatedByTheFacts) {
    for (bool print : {false, true}) {
        SetUp();
        // The disjunction and ":- z." come before the violated ":- p.", so each has left one
        // record by the time grounding stops.
        read("p. x v y. :- z. :- p. :~ x. [1:4]");
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(ground(print));
        const std::string output = ::testing::internal::GetCapturedStdout();
        // The weak constraints after the violated constraint are not reached.
        EXPECT_EQ(groundProgram.maxLevel, 0u);
        EXPECT_TRUE(groundProgram.weakConstraints.empty());
        if (!print) {
            EXPECT_EQ(output, "");
            EXPECT_EQ(groundProgram.rules.size(), 1u);
            EXPECT_EQ(groundProgram.constraints.size(), 1u);
            continue;
        }
        EXPECT_EQ(output, "% A constraint will always be violated, \n"
                          "% so this program does not have any answer set.\n"
                          ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
        // When the explanation is printed, the records made so far are dropped, unlike in the
        // silent round above.
        EXPECT_TRUE(groundProgram.rules.empty());
        EXPECT_TRUE(groundProgram.constraints.empty());
    }
}

} // namespace
} // namespace qor
