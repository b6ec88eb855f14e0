/*
 * Checks the built-in predicates (sums, products, successor, integer range, comparisons) by
 * listing each solution they yield. A table row gives a predicate, coded arguments and the
 * variables bound beforehand; bindings() turns it into an atom and a substitution, prepares a
 * BUILTIN_EVALUATION and steps it with first() and next(). The solutions are joined into one
 * string, so both their values and their order are compared. An empty string means failure, while
 * "[]" means success with nothing left to bind.
 */
#include "grounding/builtins.hpp"

#include "program/predicate.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qor {
namespace {

class BuiltinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cases use BUILTIN_PLUS and its siblings directly as predicate numbers, so the fresh
        // table must hold the built-ins before an atom is made from them.
        predicateTable = PREDICATE_TABLE();
        predicateTable.registerBuiltins();
    }

    // Every binding of the built-in `predicate` over `arguments`, where an
    // integer stands for itself, a negative number for a constant ("a",
    // "b", ...) and 100 + v for variable v, bound to `bound[v]` when that is
    // not -1. Each binding prints the variables it binds as "v=value".
    static std::string bindings(uint32_t predicate, std::initializer_list<int> arguments,
                                std::initializer_list<int> bound, int32_t maxInt) {
        std::vector<TERM> terms;
        for (int a : arguments) {
            if (a >= 100) {
                terms.push_back(TERM::variable(static_cast<uint32_t>(a - 100)));
            } else if (a < 0) {
                // Maps -1 to "a", -2 to "b" and so on up to -26, which gives "z"; lower numbers
                // would leave the alphabet.
                terms.push_back(TERM::constant(std::string(1, static_cast<char>('a' - a - 1))));
            } else {
                terms.push_back(TERM::integer(a));
            }
        }
        SUBSTITUTION substitution;
        uint64_t boundBefore = 0;
        uint32_t v = 0;
        for (int value : bound) {
            if (value >= 0) {
                substitution.slots[v] = TERM::integer(value);
                // Bit v records that variable v had a value before the evaluation. The mask goes
                // to prepare() and later tells which variables to leave out of the text.
                boundBefore |= uint64_t{1} << v;
            }
            ++v;
        }
        BUILTIN_EVALUATION evaluation;
        evaluation.prepare(ATOM(predicate, terms), boundBefore, maxInt);
        std::string out;
        for (bool found = evaluation.first(substitution); found;
             found = evaluation.next(substitution)) {
            out += "[";
            // Here v is the length of `bound`, so a variable without an entry there is not
            // printed. Each case therefore lists its variables up to the highest one, with -1 for
            // the unbound.
            for (uint32_t w = 0; w < v; ++w) {
                if ((boundBefore >> w) & 1) continue;
                out += std::to_string(w) + "=" +
                       std::to_string(substitution.slots[w].integerValue()) + " ";
            }
            out += "]";
        }
        return out;
    }
};

// The initializer_list members only refer to arrays that live as long as the brace-initialised
// table, so a case must not outlive it.
struct BUILTIN_CASE {
    const char* name;
    uint32_t predicate;
    std::initializer_list<int> arguments;
    std::initializer_list<int> bound; // per variable 0, 1, 2: its value or -1
    int32_t maxInt;
    const char* expected;
};

constexpr int X = 100, Y = 101, Z = 102;

// In the subtraction case Y + Z = 3, Y runs from 0 to 3 and Z becomes 3 - Y; Y = 4 would make Z
// negative and gives no binding. The limit applies to computed values: 4 + 3 = 7 cannot be bound
// under 6, yet passes as a test when all three are given.
TEST_F(BuiltinTest, EvaluatesTestsComputationsAndEnumerations) {
    const BUILTIN_CASE cases[] = {
        {"sum computed within range", BUILTIN_PLUS, {X, Y, Z}, {2, 3, -1}, 6, "[2=5 ]"},
        {"sum out of range", BUILTIN_PLUS, {X, Y, Z}, {4, 3, -1}, 6, ""},
        {"all bound: a test without range check", BUILTIN_PLUS, {X, Y, Z}, {4, 3, 7}, 6, "[]"},
        {"subtraction keeps non-negative results",
         BUILTIN_PLUS,
         {Y, Z, X},
         {3, -1, -1},
         6,
         "[1=0 2=3 ][1=1 2=2 ][1=2 2=1 ][1=3 2=0 ]"},
        {"a repeated variable is enumerated and tested",
         BUILTIN_PLUS,
         {X, X, 4},
         {-1},
         6,
         "[0=2 ]"},
        {"three unbound: the first two enumerated",
         BUILTIN_PLUS,
         {X, Y, Z},
         {-1, -1, -1},
         1,
         "[0=0 1=0 2=0 ][0=0 1=1 2=1 ][0=1 1=0 2=1 ]"},
        {"factor computed by exact division", BUILTIN_TIMES, {Y, 2, X}, {4, -1}, 6, "[1=2 ]"},
        {"no exact division, no binding", BUILTIN_TIMES, {Y, 2, X}, {5, -1}, 6, ""},
        {"beside a zero factor and a zero product every factor holds",
         BUILTIN_TIMES,
         {Y, X, 0},
         {0, -1},
         3,
         "[1=0 ][1=1 ][1=2 ][1=3 ]"},
        {"beside a zero factor and another product no factor holds",
         BUILTIN_TIMES,
         {X, Y, 4},
         {0, -1},
         6,
         ""},
        {"a zero factor swept inside an enumeration",
         BUILTIN_TIMES,
         {X, Y, Z},
         {-1, -1, 0},
         1,
         "[0=0 1=0 ][0=0 1=1 ][0=1 1=0 ]"},
        {"zero product", BUILTIN_TIMES, {X, Y, 0}, {3, -1}, 6, "[1=0 ]"},
        {"two unbound factors",
         BUILTIN_TIMES,
         {X, Y, 6},
         {-1, -1},
         6,
         "[0=1 1=6 ][0=2 1=3 ][0=3 1=2 ][0=6 1=1 ]"},
        {"#succ forwards", BUILTIN_SUCC, {X, Y}, {2, -1}, 6, "[1=3 ]"},
        {"#succ backwards from 0", BUILTIN_SUCC, {X, Y}, {-1, 0}, 6, ""},
        {"#succ enumerated", BUILTIN_SUCC, {X, Y}, {-1, -1}, 2, "[0=0 1=1 ][0=1 1=2 ]"},
        {"#int enumerates 0..#maxint", BUILTIN_INT, {X}, {-1}, 2, "[0=0 ][0=1 ][0=2 ]"},
        {"#int tests a bound argument", BUILTIN_INT, {X}, {7}, 2, "[]"},
        {"#int fails on a constant", BUILTIN_INT, {-1}, {}, 2, ""},
        {"arithmetic fails on a constant", BUILTIN_PLUS, {-1, 1, Z}, {-1, -1, -1}, 6, ""},
        {"constants compare by name", BUILTIN_LESS, {-1, -2}, {}, 6, "[]"},
        {"every constant before every integer", BUILTIN_GREATER, {0, -26}, {}, 6, "[]"},
        {"integers compare by value", BUILTIN_LESS_EQUAL, {X, 10}, {9}, 6, "[]"},
        {"equality of terms", BUILTIN_EQUAL, {-1, -1}, {}, 6, "[]"},
        {"inequality of terms", BUILTIN_UNEQUAL, {X, 3}, {3}, 6, ""},
    };
    // The name is added to a failure because all rows share this one assertion, and EXPECT lets
    // the remaining rows run.
    for (const BUILTIN_CASE& c : cases)
        EXPECT_EQ(bindings(c.predicate, c.arguments, c.bound, c.maxInt), c.expected) << c.name;
}

} // namespace
} // namespace qor
