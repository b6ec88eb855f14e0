/*
 * Checks ordinary atoms: printing, equality and hash, the total order, deep copies, groundness,
 * and the two ways construction can end the process. Constructing an atom by name registers its
 * predicate, and the first use fixes the arity. That registration outlasts the atom, so the tests
 * use predicate names of their own.
 */
#include "program/atom.hpp"

#include "program/predicate.hpp"
#include "tables.hpp"

#include <gtest/gtest.h>

namespace qor {
namespace {

using test::constant;
using test::integer;
using test::text;
using test::variable;

class AtomTest : public ::testing::Test {
  protected:
    void SetUp() override { test::registerBuiltinsOnce(); }
};

TEST_F(AtomTest, PrintsWithoutBlanks) {
    EXPECT_EQ(text(ATOM("atomPrint", {constant("a"), variable(0), integer(3)})),
              "atomPrint(a,_0,3)");
    EXPECT_EQ(text(LITERAL{ATOM("atomPrint", {constant("a"), variable(1), integer(-3)}), true}),
              "not atomPrint(a,_1,-3)");
}

// The initializer list and the span constructor must agree, also in their hash, since equal atoms
// have to hash alike.
TEST_F(AtomTest, EmptyArgumentListIsThePropositionalAtom) {
    const ATOM bare("atomBare", {});
    const ATOM empty("atomBare", std::span<const TERM>());
    EXPECT_TRUE(bare.isPropositional());
    EXPECT_TRUE(bare.arguments().empty());
    EXPECT_EQ(bare, empty);
    EXPECT_EQ(bare.hash(), empty.hash());
    EXPECT_EQ(text(empty), "atomBare");
}

TEST_F(AtomTest, OrderWithinAndAcrossPredicates) {
    const ATOM byVariable = ATOM("atomOrder", {variable(0)});
    // Building from the predicate number skips the arity check; using the name with two arguments
    // would end the run.
    const uint32_t p = byVariable.predicate();
    const TERM one = integer(1);
    const TERM longer[] = {one, one};
    // Only an atom built for an existing predicate can have another length
    // (objects add an argument later); shorter lists come first.
    const ATOM ascending[] = {byVariable,
                              ATOM("atomOrder", {constant("atomOrderC")}),
                              ATOM("atomOrder", {integer(-5)}),
                              ATOM("atomOrder", {one}),
                              ATOM(p, longer),
                              ATOM("atomOrderLater", {variable(0)})};
    const size_t count = std::size(ascending);
    for (size_t i = 0; i < count; ++i) {
        // All ordered pairs are compared, including each atom with itself. Within one predicate
        // and length, variables precede constants and constants precede integers.
        for (size_t j = 0; j < count; ++j) {
            const int result = ascending[i].compare(ascending[j]);
            EXPECT_EQ(result < 0, i < j) << i << " vs " << j;
            EXPECT_EQ(result == 0, i == j) << i << " vs " << j;
        }
    }
}

TEST_F(AtomTest, CopiesAreDeep) {
    ATOM original = ATOM("atomCopy", {constant("a"), integer(2)});
    ATOM copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.hash(), original.hash());
    // Writing through the copy's arguments would show up in the original if they shared storage.
    copy.arguments()[0] = constant("b");
    EXPECT_EQ(text(original), "atomCopy(a,2)");
    EXPECT_EQ(text(copy), "atomCopy(b,2)");
    EXPECT_NE(copy, original);

    copy = copy; // self-assignment keeps the atom
    EXPECT_EQ(text(copy), "atomCopy(b,2)");
    ATOM moved = std::move(copy);
    EXPECT_EQ(text(moved), "atomCopy(b,2)");
    moved = original;
    EXPECT_EQ(moved, original);
}

TEST_F(AtomTest, GroundnessLooksAtEveryArgument) {
    EXPECT_TRUE(ATOM("atomGround", {constant("a"), integer(1)}).isGround());
    EXPECT_FALSE(ATOM("atomGround", {constant("a"), variable(0)}).isGround());
}

using AtomDeathTest = AtomTest;

TEST_F(AtomDeathTest, ArityClashEndsTheRun) {
    // This first use fixes arity 1, so the two-argument atom below clashes and exits with code 1.
    ATOM("atomClash", {constant("a")});
    EXPECT_EXIT(ATOM("atomClash", {constant("a"), constant("b")}), ::testing::ExitedWithCode(1),
                "^atomClash, first used with arity 1, now seen with arity 2\\.\n$");
}

TEST_F(AtomDeathTest, KindClashIsAnInternalError) {
    // Registering the name as PREDICATE_EDB first makes the PREDICATE_IDB request conflict. This
    // exits with 99, unlike the arity clash with its 1.
    predicateTable.intern("atomKindClash", 0, PREDICATE_EDB);
    EXPECT_EXIT(ATOM("atomKindClash", {}, PREDICATE_IDB), ::testing::ExitedWithCode(99),
                "An internal error occurred \\(ATOM constructor\\)\\.");
}

} // namespace
} // namespace qor
