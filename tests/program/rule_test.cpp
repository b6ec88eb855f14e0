/*
 * Checks that a rule body keeps its positive literals ahead of its negative ones, and that rules,
 * constraints and weak constraints print as expected. Most bodies are written with a negative
 * literal first, so the printed text also shows the reordering done by BODY.
 */
#include "program/rule.hpp"

#include "tables.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace qor {
namespace {

using test::integer;
using test::text;
using test::variable;

LITERAL literal(std::string_view name, bool negative = false) {
    return LITERAL{ATOM(name, {}), negative};
}

// Bodies print through a free function, so the shared text helper, which calls a print member,
// does not fit here.
std::string printed(const BODY& body) {
    std::ostringstream out;
    print(out, body);
    return out.str();
}

class RuleTest : public ::testing::Test {
  protected:
    // Constructing an ATOM can add its predicate to the table, so the built-ins must have taken
    // their indices before a test body runs.
    void SetUp() override { test::registerBuiltinsOnce(); }
};

TEST_F(RuleTest, BodyKeepsPositiveLiteralsFirstInInsertionOrder) {
    const LITERAL written[] = {literal("na", true), literal("b"), literal("nc", true),
                               literal("d")};
    BODY body(written);
    EXPECT_EQ(printed(body), "b, d, not na, not nc");
    // The mark is the index of the first negative literal and so also the number of positive ones:
    // b and d give 2.
    EXPECT_EQ(body.firstNegative(), 2u);
    EXPECT_EQ(body.positive().size(), 2u);
    EXPECT_EQ(body.negative().size(), 2u);
    EXPECT_TRUE(body.negative()[0].negative);
    // A positive literal is inserted at the mark, after d and before na, not at the end.
    body.add(literal("e"));
    EXPECT_EQ(printed(body), "b, d, e, not na, not nc");
    EXPECT_TRUE(body.contains(literal("nc", true)));
    EXPECT_FALSE(body.contains(literal("nc")));

    BODY copy = body;
    copy.add(literal("f"));
    EXPECT_EQ(printed(copy), "b, d, e, f, not na, not nc");
    EXPECT_EQ(printed(body), "b, d, e, not na, not nc");

    // Editing through literals() goes around add, so the mark must be recomputed afterwards.
    // Removing b, d and e leaves only negative literals, which gives 0.
    body.literals().erase(body.literals().begin(), body.literals().begin() + 3);
    body.recomputeMark();
    EXPECT_EQ(body.firstNegative(), 0u);
    // An empty body gives 0 as well, so the mark alone cannot tell it from an all-negative one.
    EXPECT_EQ(BODY().firstNegative(), 0u);
}

TEST_F(RuleTest, Texts) {
    const LITERAL written[] = {literal("ruleC", true), LITERAL{ATOM("ruleE", {variable(0)})}};
    const RULE rule({ATOM("ruleA", {variable(0)}), ATOM("ruleB", {})}, BODY(written));
    EXPECT_EQ(text(rule), "ruleA(_0) v ruleB :- ruleE(_0), not ruleC.");
    EXPECT_EQ(text(RULE({ATOM("ruleA2", {})}, std::nullopt)), "ruleA2.");
    EXPECT_TRUE(RULE({ATOM("ruleA2", {})}, std::nullopt).isFact());
    EXPECT_FALSE(rule.isFact());
    EXPECT_FALSE(rule.isGround());

    const CONSTRAINT constraint{BODY(written)};
    EXPECT_EQ(text(constraint), ":- ruleE(_0), not ruleC.");

    struct Weak {
        TERM weight, level;
        const char* text;
    };
    // An integer weight prints divided by 1000 with the remainder dropped, so 2500 gives 2 and 999
    // gives 0. The level prints unchanged, and variables print as they are.
    const Weak weaks[] = {
        {integer(2500), integer(1), ":~ ruleE(_0), not ruleC. [2:1]"},
        {integer(999), integer(3), ":~ ruleE(_0), not ruleC. [0:3]"},
        {variable(0), variable(1), ":~ ruleE(_0), not ruleC. [_0:_1]"},
    };
    for (const Weak& weak : weaks) {
        EXPECT_EQ(text(WEAKCONSTRAINT{BODY(written), false, weak.weight, weak.level}), weak.text);
    }
}

} // namespace
} // namespace qor
