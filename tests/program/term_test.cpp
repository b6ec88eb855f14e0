/*
 * Checks the constant and integer tables and the behaviour of terms built on them: printing,
 * ordering and the keys that renumber variables. Both tables hand out consecutive indices and
 * return the old index for a known entry. They are shared by the whole process, so the tests
 * compare indices with each other or with a term's own value, never with fixed numbers.
 */
#include "program/term.hpp"

#include "tables.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

namespace qor {
namespace {

using test::constant;
using test::integer;
using test::variable;

std::string printed(TERM term) {
    std::ostringstream out;
    print(out, term);
    return out.str();
}

TEST(ConstantTable, IndicesInOrderOfFirstInsertion) {
    const uint32_t first = constantTable.intern("termTestFirst");
    const uint32_t second = constantTable.intern("termTestSecond");
    // This holds only because neither name was interned before and nothing else is interned in
    // between.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(constantTable.intern("termTestFirst"), first);
    EXPECT_EQ(constantTable.size(), second + 1);
    EXPECT_EQ(constantTable.name(first), "termTestFirst");
    EXPECT_EQ(constantTable.lookup("termTestSecond"), second);
    EXPECT_EQ(constantTable.lookup("termTestNever"), UINT32_MAX);
}

TEST(IntegerTable, IndicesInOrderOfFirstInsertion) {
    const uint32_t first = integerTable.intern(-777001);
    const uint32_t second = integerTable.intern(777001);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(integerTable.intern(-777001), first);
    EXPECT_EQ(integerTable.value(first), -777001);
    EXPECT_EQ(integerTable.value(second), 777001);

    // Enough numbers to grow the table several times, each interned twice.
    std::vector<uint32_t> indices;
    for (int32_t value = -50000; value < 50000; value += 3)
        indices.push_back(integerTable.intern(value));
    // Zero and the two extremes are not in the sequence above. A table that reserved one of them
    // to mark an empty slot would fail on it.
    for (int32_t value : {INT32_MIN, 0, INT32_MAX})
        indices.push_back(integerTable.intern(value));
    // The index runs through both loops below, which must repeat the insertion order exactly. The
    // first covers 33334 values, and the second goes on with the last three.
    size_t i = 0;
    for (int32_t value = -50000; value < 50000; value += 3, ++i) {
        ASSERT_EQ(integerTable.intern(value), indices[i]);
        ASSERT_EQ(integerTable.value(indices[i]), value);
    }
    for (int32_t value : {INT32_MIN, 0, INT32_MAX})
        EXPECT_EQ(integerTable.intern(value), indices[i++]);
}

TEST(Term, Printing) {
    EXPECT_EQ(printed(variable(0)), "_0");
    EXPECT_EQ(printed(variable(59)), "_59");
    EXPECT_EQ(printed(constant("abc")), "abc");
    EXPECT_EQ(printed(constant("\"abc\"")), "\"abc\"");
    EXPECT_EQ(printed(integer(-42)), "-42");
    EXPECT_EQ(printed(integer(INT32_MIN)), "-2147483648");
    EXPECT_EQ(printed(TERM{}), "NullConst");
    // The quotes belong to the constant's name, so the quoted and unquoted forms are different
    // constants.
    EXPECT_NE(constant("abc"), constant("\"abc\""));

    std::ostringstream list;
    const TERM terms[] = {constant("a"), variable(0), integer(3)};
    print(list, terms);
    EXPECT_EQ(list.str(), "a,_0,3");
}

TEST(Term, Order) {
    // Integers by value, not by interning order; constants by first appearance.
    const TERM twelve = integer(987012);
    // Interned after the larger number, so comparing table indices would put the two the wrong way
    // round.
    const TERM seven = integer(987007);
    const TERM early = constant("termOrderEarly");
    const TERM late = constant("termOrderLate");
    // Variables come first, then constants, integers and the null term. With both integer extremes
    // in the list, a comparison by plain subtraction would overflow.
    const TERM ascending[] = {variable(0), variable(5),        early,
                              late,        integer(INT32_MIN), seven,
                              twelve,      integer(INT32_MAX), TERM{}};
    const size_t count = std::size(ascending);
    for (size_t i = 0; i < count; ++i) {
        // Running over all ordered pairs checks each comparison in both directions, and each term
        // against itself.
        for (size_t j = 0; j < count; ++j) {
            const int result = compare(ascending[i], ascending[j]);
            EXPECT_EQ(result < 0, i < j) << i << " vs " << j;
            EXPECT_EQ(result == 0, i == j) << i << " vs " << j;
        }
    }
    EXPECT_EQ(compare(TERM{}, TERM{TERM_NULL, 0}), 0);
}

TEST(Term, KeysRenumberVariablesByFirstAppearance) {
    std::string key;
    // The list is carried from call to call and remembers which variables were seen. A variable's
    // position in it is its number in the key.
    std::vector<uint32_t> order;
    const TERM a = constant("termKeyConstant");
    for (TERM term : {variable(7), a, variable(3), variable(7), integer(-4), TERM{}}) {
        printTermKey(key, term, order);
        key += '|';
    }
    // Variable 7 comes first and becomes _0, 3 becomes _1, and the second 7 is _0 again. Constants
    // appear as $ with their table index, integers as # with their value, and the null term adds
    // nothing, which leaves the two bars at the end.
    EXPECT_EQ(key, "_0|$" + std::to_string(a.value) + "|_1|_0|#-4||");
}

} // namespace
} // namespace qor
