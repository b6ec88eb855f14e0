/*
 * Checks the process-wide predicate table: the fixed slots of the built-ins, how intern merges
 * repeated requests for one name, which names count as internal, and renaming. The table is not
 * cleared between tests, so each test first makes sure the built-ins are registered and then works
 * on names of its own. Apart from the built-in slots, indices are compared with ones returned
 * earlier, not with literal numbers.
 */
#include "program/predicate.hpp"

#include "tables.hpp"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(PredicateTable, BuiltinsHoldTheFirstTenIndices) {
    test::registerBuiltinsOnce();
    const char* names[] = {"==", "!=", "<", ">", "<=", ">=", "#int", "#succ", "+", "*"};
    const uint32_t arities[] = {2, 2, 2, 2, 2, 2, 1, 2, 3, 3};
    // The bound comes from the table's constant while both arrays list ten entries, so a new
    // built-in needs a new entry in each array.
    for (uint32_t i = 0; i < BUILTIN_COUNT; ++i) {
        EXPECT_EQ(predicateTable.name(i), names[i]);
        EXPECT_EQ(predicateTable.arity(i), arities[i]);
        EXPECT_EQ(predicateTable.kind(i), PREDICATE_BUILTIN);
        EXPECT_FALSE(predicateTable.isInternal(i)) << names[i];
    }
}

TEST(PredicateTable, InternKinds) {
    test::registerBuiltinsOnce();
    auto first = predicateTable.intern("predKinds", 2, PREDICATE_UNDETERMINED);
    EXPECT_TRUE(first.ok);
    // A new name takes the next free index, whatever number of predicates other tests have added
    // before.
    EXPECT_EQ(first.index + 1, predicateTable.size());

    struct Step {
        uint32_t arity;
        int32_t kind;
        bool ok;
        int32_t storedKind;
    };
    // The rows run in order on one entry, so each storedKind depends on the rows before it. Once
    // the second row fixes EDB, a later undetermined request succeeds without loosening it.
    const Step steps[] = {
        {2, PREDICATE_UNDETERMINED, true, PREDICATE_UNDETERMINED},
        {2, PREDICATE_EDB, true, PREDICATE_EDB}, // undetermined takes the given kind
        {2, PREDICATE_UNDETERMINED, true, PREDICATE_EDB},
        {2, PREDICATE_EDB, true, PREDICATE_EDB},
        {2, PREDICATE_IDB, false, PREDICATE_EDB}, // two different fixed kinds
        {3, PREDICATE_EDB, false, PREDICATE_EDB}, // arity clash
        {1, PREDICATE_UNDETERMINED, false, PREDICATE_EDB},
    };
    for (const Step& step : steps) {
        auto result = predicateTable.intern("predKinds", step.arity, step.kind);
        // A rejected request still returns the index of the existing entry, so callers must look
        // at ok to notice the clash.
        EXPECT_EQ(result.index, first.index);
        EXPECT_EQ(result.ok, step.ok) << step.arity << "/" << step.kind;
        EXPECT_EQ(predicateTable.kind(first.index), step.storedKind);
        EXPECT_EQ(predicateTable.arity(first.index), 2u);
    }
    EXPECT_EQ(predicateTable.lookup("predKinds"), first.index);
    EXPECT_EQ(predicateTable.lookup("predNever"), UINT32_MAX);
}

TEST(PredicateTable, InternalFlag) {
    test::registerBuiltinsOnce();
    struct Case {
        const char* name;
        int32_t kind;
        bool internal;
    };
    // For kinds other than built-in, the prefixes aux#, magic#, #, __ovr and a quote followed by
    // an underscore mark a predicate as internal. A minus sign, a single underscore or aux_ does
    // not.
    const Case cases[] = {
        {"predFlagPlain", PREDICATE_UNDETERMINED, false},
        {"-predFlagPlain", PREDICATE_UNDETERMINED, false},
        {"aux#predFlag", PREDICATE_IDB, true},
        {"magic#predFlag", PREDICATE_IDB, true},
        {"#predFlagQuery", PREDICATE_IDB, true},
        {"#predFlagAggregate", PREDICATE_AGGREGATE, true},
        {"__ovrpredFlag", PREDICATE_IDB, true},
        {"\"_predFlag", PREDICATE_IDB, true},
        {"_predFlag", PREDICATE_IDB, false},
        {"aux_predFlag", PREDICATE_IDB, false},
        {"#predFlagBuiltin", PREDICATE_BUILTIN, false}, // built-ins only test "magic#"
        {"magic#predFlagBuiltin", PREDICATE_BUILTIN, true},
    };
    for (const Case& c : cases) {
        auto [index, ok] = predicateTable.intern(c.name, 1, c.kind);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(predicateTable.isInternal(index), c.internal) << c.name;
    }
}

TEST(PredicateTable, RenameKeepsIndexAndData) {
    test::registerBuiltinsOnce();
    auto [index, ok] = predicateTable.intern("aux#predRename", 3, PREDICATE_IDB);
    ASSERT_TRUE(ok);
    predicateTable.rename(index, "predRenamed");
    EXPECT_EQ(predicateTable.name(index), "predRenamed");
    EXPECT_EQ(predicateTable.lookup("predRenamed"), index);
    EXPECT_EQ(predicateTable.lookup("aux#predRename"), UINT32_MAX);
    EXPECT_EQ(predicateTable.arity(index), 3u);
    EXPECT_EQ(predicateTable.kind(index), PREDICATE_IDB);
    // The new name alone would not count as internal. The flag set for the aux# name survives the
    // renaming.
    EXPECT_TRUE(predicateTable.isInternal(index));
}

} // namespace
} // namespace qor
