#include "grounding/index.hpp"

#include "program/predicate.hpp"
#include "program/store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {
namespace {

class IndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program = PROGRAM();
        predicateTable = PREDICATE_TABLE();
        predicateTable.registerBuiltins();
        constantTable = CONSTANT_TABLE();
        integerTable = INTEGER_TABLE();
    }

    static uint32_t predicate(const char* name, uint32_t arity) {
        return predicateTable.intern(name, arity, PREDICATE_IDB).index;
    }

    // Terms from a compact text: digits are integers, X, Y and Z the
    // variables 0, 1 and 2, anything else a constant.
    static std::vector<TERM> terms(std::initializer_list<const char*> words) {
        std::vector<TERM> out;
        for (const char* word : words) {
            if (word[0] >= '0' && word[0] <= '9') {
                out.push_back(TERM::integer(std::stoi(word)));
            } else if (word[0] >= 'X' && word[0] <= 'Z') {
                out.push_back(TERM::variable(static_cast<uint32_t>(word[0] - 'X')));
            } else {
                out.push_back(TERM::constant(word));
            }
        }
        return out;
    }

    // The atoms of `ids` as text, e.g. "p(1,a) p(2,a)"; with `part`, only
    // the atoms still in that part (as matching sees them).
    static std::string text(const EXTENSION& extension, std::span<const uint32_t> ids,
                            uint8_t part = 0xFF) {
        std::string out;
        for (uint32_t id : ids) {
            if (!extension.has(id, part)) continue;
            if (!out.empty()) out += ' ';
            std::ostringstream atom;
            ATOM(extension.predicate(), extension.arguments(id)).print(atom);
            out += atom.str();
        }
        return out;
    }

    // Makes the atoms true (or undefined) in I, through a new Delta and Delta.
    static void addToI(EXTENSION& extension, INDICES& indices,
                       const std::vector<std::vector<TERM>>& atoms, bool positive) {
        for (const auto& arguments : atoms) {
            const uint32_t id = extension.findOrAdd(arguments);
            positive ? extension.addNewPositive(id) : extension.addNewUndefined(id);
        }
        extension.promoteNewDelta();
        for (uint32_t id : positive ? extension.deltaPositive() : extension.deltaUndefined())
            indices.addToI(extension.predicate(), id, positive);
        extension.mergeDeltaIntoI();
    }
};

TEST_F(IndexTest, ChoosesTheBoundPositionWithMostDistinctValues) {
    const uint32_t p = predicate("p", 3);
    EXTENSION extension(p, 3);
    for (auto args : {terms({"1", "a", "x"}), terms({"2", "a", "x"}), terms({"3", "b", "x"})})
        extension.addFact(args);
    SELECTIVITY_CACHE cache(predicateTable.size());
    const ATOM literal(p, terms({"X", "Y", "Z"}));
    const uint64_t x = 1, y = 2, z = 4;
    struct CHOICE {
        uint64_t bound;
        int32_t position;
    };
    for (CHOICE c :
         {CHOICE{x | y, 0}, CHOICE{y, 1}, CHOICE{y | z, 1}, CHOICE{z, 2}, CHOICE{0, -1}}) {
        EXPECT_EQ(choosePosition(literal, c.bound, cache, &extension), c.position) << c.bound;
    }
    EXPECT_EQ(cache.distinct(literal, 0, &extension), 3.0);
    EXPECT_EQ(cache.distinct(literal, 2, &extension), 1.0);
}

TEST_F(IndexTest, ConstantPositionsCountZeroDistinctValues) {
    const uint32_t p = predicate("p", 2);
    EXTENSION extension(p, 2);
    extension.addFact(terms({"1", "a"}));
    extension.addFact(terms({"2", "b"}));
    SELECTIVITY_CACHE cache(predicateTable.size());
    // p(X,c) with X unbound: the constant's position is the only candidate.
    const ATOM withConstant(p, terms({"X", "c"}));
    EXPECT_EQ(choosePosition(withConstant, 0, cache, &extension), 1);
    // The entry was computed for p(X,c): position 1 stays at 0 for p(d,Y)
    // until the entry is reset, so the leftmost bound position wins.
    const ATOM later(p, terms({"d", "Y"}));
    EXPECT_EQ(cache.distinct(later, 1, &extension), 0.0);
    EXPECT_EQ(choosePosition(later, 2, cache, &extension), 0);
    cache.reset(p);
    EXPECT_EQ(cache.distinct(later, 1, &extension), 2.0);
    EXPECT_EQ(choosePosition(later, 2, cache, &extension), 1);
}

TEST_F(IndexTest, NoPositionWithoutArgumentsOrAtoms) {
    const uint32_t a = predicate("a", 0);
    const uint32_t q = predicate("q", 2);
    SELECTIVITY_CACHE cache(predicateTable.size());
    EXPECT_EQ(choosePosition(ATOM(a, {}), 0, cache, nullptr), -1);
    // No atoms at all: every bound position has d = 0, the leftmost wins.
    EXPECT_EQ(choosePosition(ATOM(q, terms({"X", "Y"})), 3, cache, nullptr), 0);
}

TEST_F(IndexTest, IndexTypeFollowsThePredicate) {
    const uint32_t e = predicate("e", 1), i = predicate("i", 1), d = predicate("d", 1);
    EXTENSION edb(e, 1), onI(i, 1), delta(d, 1);
    INDICES indices(predicateTable.size());
    const auto codes = [](const INDEX_TYPE& index) {
        return std::to_string(index.firstTypeCode()) + std::to_string(index.secondTypeCode());
    };
    EXPECT_EQ(codes(indices.ensureIndex(edb, 0, true, false)), "11");
    EXPECT_EQ(codes(indices.ensureIndex(onI, 0, false, false)), "22");
    EXPECT_EQ(codes(indices.ensureIndex(delta, 0, false, true)), "23");
    // An index over I stays what it is when a later literal uses Delta.
    EXPECT_EQ(codes(indices.ensureIndex(onI, 0, false, true)), "22");
    EXPECT_EQ(indices.of(i)->chosenPosition(), 0);
    indices.destroyAll();
    EXPECT_EQ(indices.of(e), nullptr);
}

TEST_F(IndexTest, LookupsYieldAtomOrderWhateverTheArrivalOrder) {
    const uint32_t p = predicate("p", 2);
    EXTENSION extension(p, 2);
    INDICES indices(predicateTable.size());
    addToI(extension, indices, {terms({"1", "9"}), terms({"1", "3"})}, true);
    INDEX_TYPE& index = indices.ensureIndex(extension, 0, false, false);
    addToI(extension, indices, {terms({"1", "5"}), terms({"2", "1"}), terms({"1", "1"})}, true);
    EXPECT_EQ(text(extension, index.lookup(0, TERM::integer(1))), "p(1,1) p(1,3) p(1,5) p(1,9)");
    EXPECT_EQ(text(extension, index.lookup(0, TERM::integer(2))), "p(2,1)");
    EXPECT_EQ(text(extension, index.lookup(0, TERM::integer(7))), "");
}

TEST_F(IndexTest, AtomsMoveFromDeltaTablesToTablesOfI) {
    const uint32_t p = predicate("p", 2);
    EXTENSION extension(p, 2);
    INDICES indices(predicateTable.size());
    addToI(extension, indices, {terms({"1", "2"})}, true);
    auto& index = static_cast<INDEX_ON_I_DELTANF&>(indices.ensureIndex(extension, 0, false, true));
    const TERM one = TERM::integer(1);

    // Derived in iteration k: in the new Delta, in no table yet.
    const uint32_t id = extension.findOrAdd(terms({"1", "3"}));
    extension.addNewUndefined(id);
    EXPECT_EQ(text(extension, index.lookupDelta(0, one, false)), "");
    // Iteration k+1: found through the Delta tables only.
    extension.promoteNewDelta();
    indices.addDelta(p);
    EXPECT_EQ(text(extension, index.lookupDelta(0, one, false)), "p(1,3)");
    EXPECT_EQ(text(extension, index.lookup(0, one, false)), "");
    // Merged into I at the end of the iteration: found through I only.
    for (uint32_t delta : extension.deltaUndefined())
        indices.addToI(p, delta, false);
    extension.mergeDeltaIntoI();
    indices.emptyDelta(p);
    EXPECT_EQ(text(extension, index.lookupDelta(0, one, false)), "");
    EXPECT_EQ(text(extension, index.lookup(0, one, false)), "p(1,3)");
    EXPECT_EQ(text(extension, index.lookup(0, one, true)), "p(1,2)");

    // Becoming true later moves it from the undefined to the positive tables.
    extension.addNewPositive(id);
    extension.promoteNewDelta();
    indices.addToI(p, id, true);
    extension.mergeDeltaIntoI();
    EXPECT_EQ(text(extension, index.lookup(0, one, false), STATE_I_UNDEFINED), "");
    EXPECT_EQ(text(extension, index.lookup(0, one, true)), "p(1,2) p(1,3)");
}

TEST_F(IndexTest, ClearingKeepsPositionsResettingForgetsThem) {
    const uint32_t p = predicate("p", 1);
    EXTENSION extension(p, 1);
    extension.addFact(terms({"a"}));
    INDICES indices(predicateTable.size());
    INDEX_TYPE& index = indices.ensureIndex(extension, 0, true, false);
    EXPECT_EQ(index.lookup(0, TERM::constant("a")).size(), 1u);
    index.clearTables();
    EXPECT_TRUE(index.indexed(0));
    EXPECT_EQ(index.lookup(0, TERM::constant("a")).size(), 0u);
    index.reset();
    EXPECT_FALSE(index.indexed(0));
    EXPECT_EQ(index.chosenPosition(), -1);
}

} // namespace
} // namespace qor
