/*
 * Checks how storeRule, storeConstraint and storeWeakConstraint distribute statements over the
 * global program and its objects, and how they update predicate kinds and groundness flags.
 * Further tests cover the constraints generated for strongly negated predicates and compare
 * FACT_SET with std::set. The fixture starts each of its tests with a new program, but the
 * predicate and constant tables live on, so a kind fixed in one test would still hold in the next
 * if they shared a name.
 */
#include "program/store.hpp"

#include "program/predicate.hpp"
#include "tables.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

namespace qor {
namespace {

using test::constant;
using test::integer;
using test::text;
using test::variable;

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::registerBuiltinsOnce();
        // The reset has to come before createDefaultObject, since the assignment would discard an
        // object created earlier. The default object therefore sits at index 0.
        program = PROGRAM();
        createDefaultObject();
    }
    static RULE fact(ATOM atom) { return RULE({std::move(atom)}, std::nullopt); }
    // The body is present even when the list is empty, which differs from the missing body of a
    // fact: such a rule prints with ":- ." and is stored as a proper rule.
    static RULE rule(std::vector<ATOM> head, std::vector<LITERAL> body) {
        return RULE(std::move(head), BODY(body));
    }
    static std::vector<std::string> ruleTexts() {
        std::vector<std::string> texts;
        for (const RULE& r : program.rules)
            texts.push_back(text(r));
        return texts;
    }
    // An unknown name gives UINT32_MAX, which must not be used to index the fact tables. Call this
    // only after a statement has introduced the name.
    static uint32_t predicate(std::string_view name) { return predicateTable.lookup(name); }
};

TEST_F(StoreTest, DefaultObject) {
    ASSERT_EQ(program.objects.size(), 1u);
    EXPECT_EQ(constantTable.name(program.objects[0].identifier.value), "#defaultobject");
    // The default object alone does not count as using objects.
    EXPECT_FALSE(program.objectsInUse());
}

TEST_F(StoreTest, FactsOfAPredicateThatBecomesIdbMoveIntoTheRules) {
    storeRule(fact(ATOM("storeMove", {integer(2)})));
    storeRule(fact(ATOM("storeMove", {integer(1)})));
    storeRule(fact(ATOM("storeMove", {integer(2)}))); // stored once
    const uint32_t p = predicate("storeMove");
    EXPECT_EQ(predicateTable.kind(p), PREDICATE_EDB);
    EXPECT_EQ(program.facts[p].size(), 2u);
    EXPECT_EQ(program.factCount(), 2u);
    EXPECT_TRUE(program.rulesGround);

    // The head predicate changes from EDB to IDB here, which empties its fact set. The body
    // predicate has only been seen, so its kind stays open, and the variable clears the groundness
    // flag.
    storeRule(
        rule({ATOM("storeMove", {variable(0)})}, {LITERAL{ATOM("storeMoveBody", {variable(0)})}}));
    EXPECT_EQ(predicateTable.kind(p), PREDICATE_IDB);
    EXPECT_EQ(predicateTable.kind(predicate("storeMoveBody")), PREDICATE_UNDETERMINED);
    EXPECT_TRUE(program.facts[p].empty());
    EXPECT_FALSE(program.rulesGround);
    // Moved facts come in fact-set (atom) order, before the rule that caused the move.
    EXPECT_EQ(ruleTexts(), (std::vector<std::string>{"storeMove(1).", "storeMove(2).",
                                                     "storeMove(_0) :- storeMoveBody(_0)."}));

    // A later fact of the IDB predicate is a rule; the same fact twice is stored twice.
    storeRule(fact(ATOM("storeMove", {integer(3)})));
    storeRule(fact(ATOM("storeMove", {integer(3)})));
    // Two moved facts, the rule that moved them and two copies of the last fact make five. Rules
    // are not checked for duplicates as fact sets are.
    EXPECT_EQ(program.rules.size(), 5u);
    EXPECT_TRUE(program.facts[p].empty());
}

TEST_F(StoreTest, DisjunctiveFactIsAProperRule) {
    // With two head atoms there is no single predicate whose fact set could hold this, so both
    // become IDB although there is no body.
    storeRule(RULE({ATOM("storeDisjA", {}), ATOM("storeDisjB", {})}, std::nullopt));
    EXPECT_EQ(predicateTable.kind(predicate("storeDisjA")), PREDICATE_IDB);
    EXPECT_EQ(predicateTable.kind(predicate("storeDisjB")), PREDICATE_IDB);
    EXPECT_EQ(ruleTexts(), std::vector<std::string>{"storeDisjA v storeDisjB."});
    EXPECT_TRUE(program.rulesGround);
    EXPECT_EQ(program.factCount(), 0u);
}

TEST_F(StoreTest, CurrentObjectReceivesRulesAndFacts) {
    // Stored before the second object exists, so this goes into the global facts.
    storeRule(fact(ATOM("storeObjMoved", {constant("g")})));
    program.objects.emplace_back().identifier = constant("storeObject");
    // The value is an index into program.objects, so the object must be appended before it is made
    // current.
    program.currentObject = 1;
    storeRule(fact(ATOM("storeObjFact", {constant("o")})));
    storeRule(fact(ATOM("storeObjMoved", {constant("o")})));
    // The empty but present body makes this a rule, which turns the predicate into IDB while facts
    // of it exist both globally and in the object.
    storeRule(rule({ATOM("storeObjMoved", {constant("r")})}, {}));

    const uint32_t moved = predicate("storeObjMoved");
    EXPECT_EQ(program.objects[1].ownFacts[predicate("storeObjFact")].size(), 1u);
    // The object's own fact stays; only the global facts move into the global rules.
    EXPECT_EQ(program.objects[1].ownFacts[moved].size(), 1u);
    EXPECT_EQ(ruleTexts(), std::vector<std::string>{"storeObjMoved(g)."});
    ASSERT_EQ(program.objects[1].ownRules.size(), 1u);
    EXPECT_EQ(text(program.objects[1].ownRules[0]), "storeObjMoved(r) :- .");
    // A fact of an IDB predicate goes to the global rules whatever object is current.
    storeRule(fact(ATOM("storeObjMoved", {constant("o2")})));
    // These are the moved global fact and the one just stored. The object's own rule is kept apart
    // in ownRules.
    EXPECT_EQ(program.rules.size(), 2u);
}

TEST_F(StoreTest, ConstraintsAndWeakConstraints) {
    const LITERAL ground[] = {LITERAL{ATOM("storeConNeg", {}), true},
                              LITERAL{ATOM("storeConPos", {})}};
    storeConstraint(ground);
    storeWeakConstraint(ground, integer(1000), integer(1));
    EXPECT_TRUE(program.constraintsGround);
    EXPECT_TRUE(program.weakConstraintsGround);
    EXPECT_EQ(text(program.constraints[0]), ":- storeConPos, not storeConNeg.");
    EXPECT_FALSE(program.constraints[0].generated);

    // The body is the same ground one as before, so the variable weight alone clears the flag.
    storeWeakConstraint(ground, variable(0), integer(1));
    EXPECT_FALSE(program.weakConstraintsGround);
    const LITERAL open[] = {LITERAL{ATOM("storeConVar", {variable(0)})}};
    storeConstraint(open);
    // The flag speaks for the whole list: one open constraint clears it although the first is
    // still ground.
    EXPECT_FALSE(program.constraintsGround);
    EXPECT_EQ(program.constraints.size(), 2u);
    EXPECT_EQ(program.weakConstraints.size(), 2u);
}

TEST_F(StoreTest, StrongNegationConstraints) {
    // Pairs p/-p get their constraint; a clash is reported and the walk goes on.
    ATOM("strongA", {constant("a")});
    // These temporaries are built for their side effect: constructing an ATOM registers the
    // predicate with its arity, here 0 for strongB and 1 for strongC.
    ATOM("strongB", {});
    ATOM("strongC", {constant("a")});
    // The arity of -strongC differs from that of strongC on purpose, and -strongMissing has no
    // positive counterpart, which yields neither a constraint nor a message.
    for (auto [name, arity] :
         {std::pair{"-strongA", 1u}, {"-strongB", 0u}, {"-strongC", 2u}, {"-strongMissing", 0u}}) {
        program.stronglyNegated.insert(predicateTable.intern(name, arity, 0).index);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(addStrongNegationConstraints());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "strongC and -strongC seen with different arities (1 and 2, respectively).\n");
    ASSERT_EQ(program.constraints.size(), 2u);
    EXPECT_EQ(text(program.constraints[0]), ":- strongA(_0), -strongA(_0).");
    EXPECT_EQ(text(program.constraints[1]), ":- strongB, -strongB.");
    EXPECT_TRUE(program.constraints[0].generated && program.constraints[1].generated);
    // The constraint for strongA contains a variable, while the one for strongB would have left
    // the flag set.
    EXPECT_FALSE(program.constraintsGround);
}

TEST_F(StoreTest, StrongNegationGroundness) {
    ATOM("strongProp", {});
    program.stronglyNegated.insert(predicateTable.intern("-strongProp", 0, 0).index);
    EXPECT_TRUE(addStrongNegationConstraints());
    EXPECT_TRUE(program.constraintsGround);

    // A negated predicate with arguments makes the constraints non-ground even
    // without its positive counterpart.
    program = PROGRAM();
    program.stronglyNegated.insert(predicateTable.intern("-strongAlone", 1, 0).index);
    EXPECT_TRUE(addStrongNegationConstraints());
    EXPECT_TRUE(program.constraints.empty());
    EXPECT_FALSE(program.constraintsGround);
}

// Inserts random atoms of `predicate` with `arity(random)` arguments drawn from
// `pool`, in rounds, and checks the set against std::set after each.
template <typename Arity>
void checkAgainstOrderedSet(uint32_t predicate, Arity arity, std::span<const TERM> pool) {
    // The fixed seed makes each run draw the same atoms, so a failure can be repeated.
    std::mt19937 random(7);
    // Both bounds are inclusive, hence the minus one. The pool must not be empty, or the upper
    // bound would wrap around.
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    FACT_SET facts;
    std::set<ATOM> reference;
    std::vector<TERM> args;
    // Later rounds insert into a set that has already been sorted, which is the interleaving under
    // test.
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 3000; ++i) {
            args.resize(arity(random));
            for (TERM& term : args)
                term = pool[pick(random)];
            ATOM fact(predicate, args);
            // The reference takes a copy first because the next line moves the atom away. The
            // second member tells whether the atom was new, and FACT_SET must agree.
            const bool inserted = reference.insert(fact).second;
            ASSERT_EQ(facts.insert(std::move(fact)), inserted);
        }
        ASSERT_EQ(facts.size(), reference.size());
        // Sorting moves the atoms; the duplicate index must follow.
        const std::vector<ATOM>& ordered = facts.ordered();
        // The form with four iterators also fails on different lengths.
        ASSERT_TRUE(std::equal(ordered.begin(), ordered.end(), reference.begin(), reference.end()));
        EXPECT_TRUE(facts.contains(*reference.rbegin()));
    }
    facts.clear();
    EXPECT_TRUE(facts.empty());
    // Clearing must empty the duplicate index too. A stale entry would show up here or make the
    // insertion below report a duplicate.
    EXPECT_FALSE(facts.contains(*reference.begin()));
    EXPECT_TRUE(facts.insert(*reference.begin()));
}

TEST(FactSet, MatchesAnOrderedSetUnderInterleavedUse) {
    test::registerBuiltinsOnce();
    std::vector<TERM> integers = {integer(INT32_MIN), integer(-1), integer(0), integer(INT32_MAX)};
    // This adds 41 values to the four above. The 45 integers form 2025 pairs, so 3000 draws in a
    // round are certain to repeat some.
    for (int32_t value = -200000; value < 200000; value += 9973)
        integers.push_back(integer(value));
    // Eight terms covering variables, constants, integers and the null term give only 64 pairs but
    // 4096 argument lists of length four.
    const TERM allKinds[] = {variable(0),          variable(3), constant("factSetA"),
                             constant("factSetB"), integer(-1), integer(INT32_MIN),
                             integer(INT32_MAX),   TERM{}};
    // The sort takes a different route for each of these shapes.
    auto fixed = [](size_t arity) { return [arity](std::mt19937&) { return arity; }; };
    const uint32_t pairs = predicateTable.intern("factSetPairs", 2, 0).index;
    checkAgainstOrderedSet(pairs, fixed(2), integers);
    checkAgainstOrderedSet(pairs, fixed(2), allKinds);
    const uint32_t quads = predicateTable.intern("factSetQuads", 4, 0).index;
    checkAgainstOrderedSet(quads, fixed(4), allKinds);
    // Argument lists of different lengths (objects add one later).
    const uint32_t mixed = predicateTable.intern("factSetMixed", 2, 0).index;
    // The remainder is 0 to 2, so atoms get one to three arguments although the predicate was
    // registered with two.
    checkAgainstOrderedSet(
        mixed, [](std::mt19937& random) { return size_t{1} + random() % 3; }, allKinds);
}

} // namespace
} // namespace qor
