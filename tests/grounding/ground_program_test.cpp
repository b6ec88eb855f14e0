/*
 * Exercises the tables behind a ground program: atom registration, interned aggregates, the
 * interpretation, substitutions, and the storage and printing of ground rules and constraints.
 * Most tests build atoms through the small term helpers, register them in the global atomTable and
 * then refer to them by id in ground bodies. Since ids count up from 0 in registration order, the
 * expected numbers rely on the tables being reset before each test. Tests of fatal errors run the
 * failing call in a child process through EXPECT_EXIT, so the tables of the parent survive.
 */
#include "grounding/ground_program.hpp"

#include "common/global_tables.hpp"
#include "driver/options.hpp"
#include "program/predicate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace qor {
namespace {

TERM constant(std::string_view name) {
    return TERM::constant(name);
}
TERM integer(int32_t value) {
    return TERM::integer(value);
}
TERM variable(uint32_t number) {
    return TERM::variable(number);
}

// Picks the print overload by the type of the value. Ground literals and rules hold only ids, so
// their atoms must still be in atomTable when this is called.
template <typename Printable> std::string text(const Printable& value) {
    std::ostringstream out;
    print(out, value);
    return out.str();
}

// Every test starts from empty global tables, as a run does.
class GroundProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { test::resetGlobalTables(); }

    // lower <= #code{variables : inner} <= upper, with the given flags.
    static ATOM aggregate(int32_t code, TERM lower, bool lowerInclusive, TERM upper,
                          bool upperInclusive, const ATOM& inner, std::vector<TERM> variables) {
        auto* record = new AGGREGATE_ATOM;
        BODY conjunction;
        // The aggregate's conjunction is this single positive literal; tests needing ground
        // elements replace the set afterwards.
        conjunction.add(LITERAL{inner, false});
        record->function.reset(
            AGGREGATEFUNCTION::create(code, std::move(variables), std::move(conjunction)));
        record->lowerGuard = lower;
        record->lowerInclusive = lowerInclusive;
        record->upperGuard = upper;
        record->upperInclusive = upperInclusive;
        // Equal guards count as an assignment only if they are a variable: _3 <= #sum{...} <= _3
        // assigns _3, while 3 <= ... <= 3 merely tests.
        record->assignment =
            lower.isVariable() && lower == upper && lowerInclusive == upperInclusive;
        return ATOM(aggregateName(code), record);
    }
};

TEST_F(GroundProgramTest, AtomTableIdsAreDenseInRegistrationOrder) {
    // Predicates are mixed and 12 comes before 7, so the ids can match neither a numbering per
    // predicate nor the order of the values.
    const ATOM atoms[] = {ATOM("gpP", {integer(12)}), ATOM("gpP", {integer(7)}), ATOM("gpQ", {}),
                          ATOM("gpP", {constant("a")}), ATOM("gpR", {constant("a"), integer(7)})};
    for (GROUND_ATOM id = 0; id < std::size(atoms); ++id) {
        EXPECT_EQ(atomTable.registerAtom(atoms[id]), id);
        EXPECT_EQ(atomTable.size(), id + 1);
    }
    // Re-registration, by atom or by parts, returns the old id and changes nothing.
    for (GROUND_ATOM id = 0; id < std::size(atoms); ++id) {
        // A copy is registered, so the old id must be found by content and not by the identity of
        // the object.
        EXPECT_EQ(atomTable.registerAtom(ATOM(atoms[id])), id);
        EXPECT_EQ(atomTable.registerAtom(atoms[id].predicate(), atoms[id].arguments()), id);
        EXPECT_EQ(atomTable.find(atoms[id]), id);
        EXPECT_EQ(atomTable.atomOf(id), atoms[id]);
    }
    EXPECT_EQ(atomTable.size(), std::size(atoms));
    EXPECT_EQ(atomTable.find(ATOM("gpP", {integer(8)})), NO_GROUND_ATOM);
    // By parts, a new atom is built and stored only when it is new.
    const TERM arguments[] = {constant("b")};
    const uint32_t p = atoms[0].predicate();
    EXPECT_EQ(atomTable.find(p, arguments), NO_GROUND_ATOM);
    // The five atoms above hold ids 0 to 4. Getting 5 also shows that the failed look-ups and
    // repeated registrations used up no id.
    EXPECT_EQ(atomTable.registerAtom(p, arguments), 5u);
    EXPECT_EQ(atomTable.find(ATOM("gpP", {constant("b")})), 5u);
}

// Registers 300 * 43 = 12900 atoms, since j takes the 43 values 0, 7, ..., 294, enough to make the
// table grow while earlier ids must stay valid.
TEST_F(GroundProgramTest, AtomTableKeepsIdsThroughGrowth) {
    const uint32_t predicate = ATOM("gpEdge", {integer(0), integer(0)}).predicate();
    constexpr int32_t N = 300;
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t j = 0; j < N; j += 7) {
            const TERM arguments[] = {integer(i), integer(j)};
            atomTable.registerAtom(predicate, arguments);
        }
    }
    // Both loops visit the pairs in the same order, so a running count predicts each id: the pair
    // (2,14) is number 2 * 43 + 2 = 88.
    GROUND_ATOM expected = 0;
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t j = 0; j < N; j += 7) {
            const TERM arguments[] = {integer(i), integer(j)};
            // ASSERT stops at the first wrong id, as one shift would otherwise report thousands of
            // failures.
            ASSERT_EQ(atomTable.find(predicate, arguments), expected);
            ASSERT_EQ(atomTable.atomOf(expected).arguments()[1], integer(j));
            ++expected;
        }
    }
    EXPECT_EQ(atomTable.size(), expected);
}

TEST_F(GroundProgramTest, FrozenAtomTableOnlyRefusesNewAtoms) {
    const ATOM known("gpFrozen", {integer(1)});
    atomTable.registerAtom(known);
    atomTable.freeze();
    EXPECT_TRUE(atomTable.frozen());
    // After freeze() a known atom still gets its id, here 0 as the first one registered, and
    // find() may still miss without ending the run.
    EXPECT_EQ(atomTable.registerAtom(known), 0u);
    EXPECT_EQ(atomTable.find(ATOM("gpFrozen", {integer(2)})), NO_GROUND_ATOM);
    // Only registering an unknown atom is fatal. The pattern is matched against stderr, hence the
    // escaped parentheses.
    EXPECT_EXIT(atomTable.registerAtom(ATOM("gpFrozen", {integer(2)})),
                ::testing::ExitedWithCode(99), "An internal error occurred \\(freeze violation\\)");
}

TEST_F(GroundProgramTest, AggregateAtomsAreKeyedByTheirContents) {
    const ATOM inner("gpAux", {variable(0)});
    const ATOM a =
        aggregate(AGGREGATE_COUNT, integer(1), true, integer(3), true, inner, {variable(0)});
    // Built from a second record with equal contents, so that a comparison of record pointers
    // would wrongly give it a new id.
    const ATOM same =
        aggregate(AGGREGATE_COUNT, integer(1), true, integer(3), true, inner, {variable(0)});
    // Differs from the first atom only in the strictness of the upper guard, < 3 instead of <= 3.
    const ATOM strictUpper =
        aggregate(AGGREGATE_COUNT, integer(1), true, integer(3), false, inner, {variable(0)});
    // Differs only in the name of the aggregate's own variable, _1 for _0. Atoms that are equal up
    // to renaming still get separate ids.
    const ATOM otherInner = aggregate(AGGREGATE_COUNT, integer(1), true, integer(3), true,
                                      ATOM("gpAux", {variable(1)}), {variable(1)});
    const GROUND_ATOM id = atomTable.registerAtom(a);
    EXPECT_EQ(atomTable.registerAtom(same), id);
    EXPECT_NE(atomTable.registerAtom(strictUpper), id);
    EXPECT_NE(atomTable.registerAtom(otherInner), id);
    EXPECT_EQ(atomTable.size(), 3u);
}

TEST_F(GroundProgramTest, InternAggregateSharesSetsAndFunctions) {
    const GROUND_ATOM p1 = atomTable.registerAtom(ATOM("gpSet", {integer(1)}));
    const GROUND_ATOM p2 = atomTable.registerAtom(ATOM("gpSet", {integer(2)}));
    // Builds 0 <= #sum{...} <= upper over the same two elements each time, so the instances can
    // differ only in their upper guard.
    const auto instance = [&](TERM upper) {
        ATOM atom = aggregate(AGGREGATE_SUM, integer(0), true, upper, true,
                              ATOM("gpSet", {variable(0)}), {variable(0)});
        AGGREGATEFUNCTION& function = *atom.aggregate().function;
        // This reset() is a member of the function object, not of the smart pointer owning it, so
        // the object stays alive and can be given its ground set below.
        function.reset();
        function.set =
            std::make_unique<AGGREGATE_SET>(AGGREGATE_SET{{integer(1), p1}, {integer(2), p2}});
        function.addPossible(integer(1));
        function.addPossible(integer(2));
        return atom;
    };
    ATOM first = instance(integer(2));
    ATOM again = instance(integer(2));
    ATOM otherGuard = instance(integer(3));
    const GROUND_ATOM id = internAggregate(first);
    EXPECT_EQ(internAggregate(again), id);
    const GROUND_ATOM otherId = internAggregate(otherGuard);
    // The guards belong to the atom and not to the function, so the upper guard 3 needs an atom of
    // its own while the set and function are shared.
    EXPECT_NE(otherId, id);
    // One set and one function object serve all three atoms.
    EXPECT_EQ(sharedAggregateSets.size(), 1u);
    EXPECT_EQ(sharedAggregateFunctions.size(), 1u);
    EXPECT_EQ(groundProgram.groundAggregateCount, 1u);
    // Interning changes the atoms passed in: each gives up its own function object and keeps an
    // index instead, so the function must then be reached through fn().
    for (const ATOM* atom : {&first, &again, &otherGuard}) {
        EXPECT_EQ(atom->aggregate().function, nullptr);
        EXPECT_EQ(atom->aggregate().functionIndex, 0u);
        EXPECT_EQ(atom->aggregate().fn().setIndex, 0u);
    }
    // The interned form finds the stored atom again.
    EXPECT_EQ(atomTable.find(first), id);
    // The 1 in the literal marks negation, printed as "not". The elements print as atoms because
    // gpSet(1) and gpSet(2) were registered first.
    EXPECT_EQ(text(GROUND_LITERAL{id, 1}), "not 0 <= #sum{<1:gpSet(1)>,<2:gpSet(2)>} <= 2");
}

// The interpretation against a reference ordered set, under a random mix of
// insertions, erasures, look-ups and ordered reads.
TEST_F(GroundProgramTest, InterpretationMatchesAnOrderedSet) {
    const uint32_t p = ATOM("gpI", {integer(0), integer(0)}).predicate();
    // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> value(0, 40);
    INTERPRETATION I;
    std::set<ATOM> positive, undefined;
    for (int step = 0; step < 20000; ++step) {
        // value() draws from 0 to 40, so the first argument is an integer in 20 of 41 draws and a
        // constant otherwise. The small ranges make repeated atoms likely, which the duplicate and
        // erase checks need.
        const TERM arguments[] = {value(random) < 20 ? integer(value(random))
                                                     : constant(std::to_string(value(random))),
                                  integer(value(random))};
        const ATOM atom(p, arguments);
        // Four of the six outcomes are operations; 4 and 5 fall to the default branch, which
        // compares the order only at every 50th step, so that many changes lie between two ordered
        // reads.
        switch (random() % 6) {
        case 0:
            // insert() must return true only for an atom that was not yet there, as std::set
            // reports in `second`.
            ASSERT_EQ(I.insert(INTERPRETATION::POSITIVE, atom), positive.insert(atom).second);
            break;
        case 1:
            ASSERT_EQ(I.insert(INTERPRETATION::UNDEFINED, p, arguments),
                      undefined.insert(atom).second);
            break;
        case 2:
            ASSERT_EQ(I.eraseUndefined(atom), undefined.erase(atom) == 1);
            break;
        case 3:
            // The two parts are compared with separate reference sets, because an atom may be
            // positive and undefined at once here.
            ASSERT_EQ(I.contains(INTERPRETATION::UNDEFINED, p, arguments),
                      undefined.count(atom) == 1);
            ASSERT_EQ(I.contains(INTERPRETATION::POSITIVE, atom), positive.count(atom) == 1);
            break;
        default:
            if (step % 50 == 0) {
                const auto& ordered = I.atoms(INTERPRETATION::UNDEFINED, p);
                ASSERT_TRUE(
                    std::equal(ordered.begin(), ordered.end(), undefined.begin(), undefined.end()));
            }
        }
    }
    const auto& ordered = I.atoms(INTERPRETATION::POSITIVE, p);
    EXPECT_TRUE(std::equal(ordered.begin(), ordered.end(), positive.begin(), positive.end()));
    EXPECT_EQ(I.count(INTERPRETATION::POSITIVE, p), positive.size());
    EXPECT_EQ(I.count(INTERPRETATION::UNDEFINED, p), undefined.size());
    EXPECT_EQ(I.positiveCount(), positive.size());
    // Clearing one part must leave the other alone, which the unchanged positive count confirms.
    I.clear(INTERPRETATION::UNDEFINED);
    EXPECT_EQ(I.count(INTERPRETATION::UNDEFINED, p), 0u);
    EXPECT_EQ(I.positiveCount(), positive.size());
}

TEST_F(GroundProgramTest, InterpretationOrdersByAtomOrderAndToleratesUnknownPredicates) {
    INTERPRETATION I;
    // Integers by value, although 12 is interned before 7; constants before integers.
    for (TERM term : {integer(12), integer(7), constant("gpZ"), integer(-1)})
        I.insert(INTERPRETATION::POSITIVE, ATOM("gpOrder", {term}));
    std::ostringstream out;
    const uint32_t p = ATOM("gpOrder", {integer(7)}).predicate();
    for (const ATOM& atom : I.atoms(INTERPRETATION::POSITIVE, p))
        out << atom << ' ';
    EXPECT_EQ(out.str(), "gpOrder(gpZ) gpOrder(-1) gpOrder(7) gpOrder(12) ");
    // A predicate interned after the last insertion has no entry yet.
    const ATOM later("gpLater", {integer(1)});
    // Built after the last insertion on purpose: moving this atom above the loop would no longer
    // test a predicate number beyond those the interpretation has seen.
    EXPECT_FALSE(I.contains(INTERPRETATION::POSITIVE, later));
    EXPECT_FALSE(I.eraseUndefined(later));
    EXPECT_TRUE(I.atoms(INTERPRETATION::UNDEFINED, later.predicate()).empty());
    // Adding 10 gives a number that no predicate has, and the count is still 0.
    EXPECT_EQ(I.count(INTERPRETATION::POSITIVE, later.predicate() + 10), 0u);
}

TEST_F(GroundProgramTest, LiteralTruthUnderASubstitution) {
    INTERPRETATION I;
    I.insert(INTERPRETATION::POSITIVE, ATOM("gpT", {integer(1)}));
    I.insert(INTERPRETATION::UNDEFINED, ATOM("gpT", {integer(2)}));
    SUBSTITUTION substitution;
    // Variable 3 reads slot 3, so the loop below turns the pattern into gpT(1), gpT(2) and gpT(3)
    // in turn.
    const ATOM pattern("gpT", {variable(3)});
    const struct {
        int32_t value;
        // Value 1 is positive, 2 undefined and 3 in neither part. For the undefined atom neither
        // the literal nor its negation is true, so isTrue() returning false does not mean that the
        // opposite literal holds.
        bool positiveTrue, negatedTrue;
    } cases[] = {{1, true, false}, {2, false, false}, {3, false, true}};
    for (const auto& c : cases) {
        substitution.slots[3] = integer(c.value);
        EXPECT_EQ(I.isTrue(LITERAL{pattern, false}, substitution), c.positiveTrue) << c.value;
        EXPECT_EQ(I.isTrue(LITERAL{pattern, true}, substitution), c.negatedTrue) << c.value;
    }
}

TEST_F(GroundProgramTest, SubstitutionReplacesBoundVariablesOnly) {
    SUBSTITUTION substitution;
    // Slot 1 stays unbound between two bound ones, so the result keeps _1 in its place.
    substitution.slots[0] = constant("a");
    substitution.slots[2] = integer(5);
    const ATOM atom("gpS", {variable(0), variable(1), integer(3), variable(2)});
    std::ostringstream out;
    out << substitution.apply(atom);
    EXPECT_EQ(out.str(), "gpS(a,_1,3,5)");
    EXPECT_EQ(atom.arguments()[0], variable(0)); // the original is untouched
    substitution.clear();
    EXPECT_FALSE(substitution.bound(0));
}

TEST_F(GroundProgramTest, SubstitutionGroundsAggregateGuards) {
    SUBSTITUTION substitution;
    substitution.slots[1] = integer(4);
    substitution.slots[2] = constant("b");
    // _1 < #count{_0 : gpAgg(_0,_2)} < 9 becomes 5 <= ... <= 8.
    const ATOM atom = aggregate(AGGREGATE_COUNT, variable(1), false, integer(9), false,
                                ATOM("gpAgg", {variable(0), variable(2)}), {variable(0)});
    const ATOM ground = substitution.apply(atom);
    std::ostringstream out;
    out << ground;
    // _0 is the aggregate's own variable and has no value in the substitution, so it stays, while
    // _2 becomes b inside the conjunction.
    EXPECT_EQ(out.str(), "5 <= #count{_0 : gpAgg(_0,b)} <= 8");
    // The instance has a function object of its own, so later changes to it cannot reach the
    // pattern.
    EXPECT_NE(ground.aggregate().function.get(), atom.aggregate().function.get());
    // An unbound assignment variable stays a variable.
    const ATOM assignment = aggregate(AGGREGATE_SUM, variable(3), true, variable(3), true,
                                      ATOM("gpAgg", {variable(0), variable(2)}), {variable(0)});
    std::ostringstream assigned;
    assigned << substitution.apply(assignment);
    EXPECT_EQ(assigned.str(), "_3 <= #sum{_0 : gpAgg(_0,b)} <= _3");
}

TEST_F(GroundProgramTest, TextForms) {
    const GROUND_ATOM a = atomTable.registerAtom(ATOM("gpA", {}));
    const GROUND_ATOM b = atomTable.registerAtom(ATOM("gpB", {integer(1)}));
    const GROUND_ATOM c = atomTable.registerAtom(ATOM("gpC", {constant("x")}));
    GROUND_BODY body;
    // The second field is 0 for a positive and 1 for a negated literal. Positive literals come
    // first, so firstNegative is 1 for this body.
    body.literals = {{c, 0}, {a, 1}};
    // The rule stores a body of its own: emptying the third rule's body below leaves this rule and
    // the local `body` intact. A null body makes a rule without ":-", unlike an emptied one, which
    // prints ":- .".
    groundProgram.addRule(std::vector<GROUND_ATOM>{a, b}, &body);
    groundProgram.addRule(std::vector<GROUND_ATOM>{a, b}, nullptr);
    groundProgram.addRule(std::vector<GROUND_ATOM>{c}, &body);
    groundProgram.rules.back().body->literals.clear(); // emptied by compaction
    groundProgram.addConstraint(body.literals);
    // Weights are held in thousandths and printed as whole units, so 2500 appears as 2 in [2:3];
    // the level is printed as it is.
    groundProgram.addWeakConstraint(body.literals, integer(2500), integer(3));
    EXPECT_EQ(groundProgram.rules[0].body->firstNegative, 1u);
    const std::string expected[] = {"gpA v gpB(1) :- gpC(x), not gpA.", "gpA v gpB(1).",
                                    "gpC(x) :- .", ":- gpC(x), not gpA.",
                                    ":~ gpC(x), not gpA. [2:3]"};
    // The numbers are the atom ids in registration order: gpA is 0, gpB(1) is 1 and gpC(x) is 2.
    const std::string satlike[] = {"0 v 1 :- 2, not 0.", "0 v 1.", "2 :- .", ":- 2, not 0.",
                                   ":~ 2, not 0. [2:3]"};
    for (bool numbered : {false, true}) {
        // print() consults this global option, so it must be set before text() is called; the
        // stored rules are the same in both rounds.
        options.satlike = numbered;
        const std::string* want = numbered ? satlike : expected;
        EXPECT_EQ(text(groundProgram.rules[0]), want[0]);
        EXPECT_EQ(text(groundProgram.rules[1]), want[1]);
        EXPECT_EQ(text(groundProgram.rules[2]), want[2]);
        EXPECT_EQ(text(groundProgram.constraints[0]), want[3]);
        EXPECT_EQ(text(groundProgram.weakConstraints[0]), want[4]);
    }
}

TEST_F(GroundProgramTest, WeakConstraintsWithoutBodyAreViolatedAndRaiseTheLevel) {
    const GROUND_ATOM a = atomTable.registerAtom(ATOM("gpW", {}));
    const GROUND_LITERAL body[] = {{a, 0}};
    groundProgram.addWeakConstraint(body, integer(1000), integer(2));
    // An empty body always holds, so the constraint goes to the violated list, even with weight 0.
    groundProgram.addWeakConstraint({}, integer(0), integer(5));
    groundProgram.addWeakConstraint({}, integer(3000), integer(1));
    EXPECT_EQ(groundProgram.weakConstraints.size(), 1u);
    ASSERT_EQ(groundProgram.violatedWeakConstraints.size(), 2u);
    EXPECT_EQ(text(groundProgram.violatedWeakConstraints[0]), ":~ . [0:5]");
    // The levels arrive as 2, 5 and 1: the maximum also counts constraints without a body, and a
    // later lower level does not reduce it.
    EXPECT_EQ(groundProgram.maxLevel, 5u);
}

TEST_F(GroundProgramTest, WeightAndLevelOfInstances) {
    BODY body;
    body.add(LITERAL{ATOM("gpCost", {variable(0), variable(1)}), false});
    const WEAKCONSTRAINT weak{body, false, variable(0), variable(1)};
    SUBSTITUTION substitution;
    substitution.slots[0] = integer(3);
    substitution.slots[1] = integer(2);
    // A weight taken from a variable is scaled to thousandths, 3 to 3000, while the level stays 2.
    EXPECT_EQ(groundWeight(weak, substitution), integer(3000));
    EXPECT_EQ(groundLevel(weak, substitution), integer(2));
    substitution.slots[0] = integer(0); // weight 0 is accepted
    EXPECT_EQ(groundWeight(weak, substitution), integer(0));
    // A weight written as a constant is already in thousandths, so 2500 must come back without a
    // second scaling.
    const WEAKCONSTRAINT constants{body, false, integer(2500), integer(4)};
    EXPECT_EQ(groundWeight(constants, substitution), integer(2500));
    EXPECT_EQ(groundLevel(constants, substitution), integer(4));
}

TEST_F(GroundProgramTest, BadWeightOrLevelEndsTheRun) {
    BODY body;
    body.add(LITERAL{ATOM("gpBad", {variable(0), variable(1)}), false});
    body.add(LITERAL{ATOM("gpOk", {}), true});
    const WEAKCONSTRAINT weak{body, false, variable(0), variable(1)};
    const WEAKCONSTRAINT constantWeight{body, false, integer(2500), variable(1)};
    SUBSTITUTION substitution;
    substitution.slots[0] = constant("a");
    substitution.slots[1] = integer(0);
    // The pattern is anchored at both ends, so nothing else may be written to stderr. The message
    // shows the constraint with its variables, not the instance that failed.
    EXPECT_EXIT(groundWeight(weak, substitution), ::testing::ExitedWithCode(1),
                "^Weight must be a non-negative integer in :~ gpBad\\(_0,_1\\), not gpOk\\. "
                "\\[_0:_1\\]\n$");
    // Level 0 is rejected although weight 0 is accepted. The constant weight 2500 shows as 2 in
    // the message.
    EXPECT_EXIT(groundLevel(constantWeight, substitution), ::testing::ExitedWithCode(1),
                "^Level must be a positive integer in :~ gpBad\\(_0,_1\\), not gpOk\\. "
                "\\[2:_1\\]\n$");
    substitution.slots[1] = constant("b");
    EXPECT_EXIT(groundLevel(weak, substitution), ::testing::ExitedWithCode(1),
                "^Level must be a positive integer in ");
    // Thousandths beyond the 32-bit integers cannot be held.
    substitution.slots[0] = integer(2147484);
    // 2147484 * 1000 = 2147484000 exceeds 2147483647, the largest 32-bit integer; 2147483 would
    // still fit as 2147483000.
    EXPECT_EXIT(groundWeight(weak, substitution), ::testing::ExitedWithCode(1),
                "^Weight must be a non-negative integer in ");
}

TEST_F(GroundProgramTest, AlwaysViolatedConstraintExplanation) {
    const GROUND_ATOM a = atomTable.registerAtom(ATOM("gpViolated", {}));
    groundProgram.addRule(std::vector<GROUND_ATOM>{a}, nullptr);
    groundProgram.addConstraint(std::vector<GROUND_LITERAL>{{a, 0}});
    groundProgram.addWeakConstraint(std::vector<GROUND_LITERAL>{{a, 0}}, integer(1000), integer(1));
    CONSTRAINT constraint;
    // The negated literal is added first but must be printed last, since a body puts its positive
    // literals in front.
    constraint.body.add(LITERAL{ATOM("gpV", {variable(0)}), true});
    constraint.body.add(LITERAL{ATOM("gpU", {variable(0)}), false});
    ::testing::internal::CaptureStdout();
    // Output must already be captured at this point, as the explanation and the replacement
    // program go straight to stdout.
    explainViolatedConstraint(constraint);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "% The following constraint will always be violated\n"
              "% :- gpU(_0), not gpV(_0).\n"
              "% so this program does not have any answer set.\n"
              ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
    // Rules and constraints are dropped because the printed constraint stands in for them: its
    // atom occurs in no rule, so its negation holds and no answer set is left. The weak constraint
    // stays stored.
    EXPECT_TRUE(groundProgram.rules.empty());
    EXPECT_TRUE(groundProgram.constraints.empty());
    EXPECT_EQ(groundProgram.weakConstraints.size(), 1u);
}

} // namespace
} // namespace qor
