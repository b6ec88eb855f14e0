#include "checking/sat_engine.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace qor {
namespace {

// A clause as signed variable numbers: v + 1 for the positive literal of
// variable v, -(v + 1) for the negative one.
using Clause = std::vector<int>;

// A clause of `shortest` to `shortest + spread - 1` random literals over the
// variables 1 to `variables`.
Clause randomClauseOf(std::mt19937& random, int variables, int shortest, int spread) {
    Clause clause;
    const int length = shortest + static_cast<int>(random() % spread);
    for (int i = 0; i < length; ++i) {
        const int v = 1 + static_cast<int>(random() % variables);
        clause.push_back(random() % 2 ? v : -v);
    }
    return clause;
}

// Backtracking over the variables in order, pruning at the first falsified
// clause: slow, but obviously right.
bool oracleSatisfiable(const std::vector<Clause>& clauses, int variables) {
    std::vector<int> value(variables, -1);
    auto falsified = [&] {
        for (const Clause& clause : clauses) {
            bool open = false;
            for (int literal : clause) {
                const int v = std::abs(literal) - 1;
                if (value[v] < 0 || value[v] == (literal > 0 ? 1 : 0)) {
                    open = true;
                    break;
                }
            }
            if (!open) return true;
        }
        return false;
    };
    auto solve = [&](auto&& self, int v) -> bool {
        if (falsified()) return false;
        if (v == variables) return true;
        for (int choice : {1, 0}) {
            value[v] = choice;
            if (self(self, v + 1)) return true;
        }
        value[v] = -1;
        return false;
    };
    return solve(solve, 0);
}

// Runs the engine on `clauses` with variable v standing for ground atom
// 3v + 1, so that the atoms are not dense. Clauses without a positive
// literal go to the constraint-like set, as the model checker stores them.
bool engineSatisfiable(SAT_ENGINE& engine, const std::vector<Clause>& clauses) {
    CLAUSE_SET ruleClauses;
    CLAUSE_SET constraintClauses;
    for (const Clause& clause : clauses) {
        bool positive = false;
        for (int literal : clause)
            positive = positive || literal > 0;
        CLAUSE_SET& target = positive ? ruleClauses : constraintClauses;
        for (int literal : clause) {
            if (literal > 0) target.addPositive(3 * (literal - 1) + 1);
        }
        for (int literal : clause) {
            if (literal < 0) target.addNegative(3 * (-literal - 1) + 1);
        }
        target.closeClause();
    }
    return engine.satisfiable(ruleClauses, constraintClauses);
}

// Engines with the persistent search off, giving up after its first or
// third conflict (so that the full search takes over, and the next test
// starts from the levels the search left open), as by default, deciding every set
// alone, and forgetting its database every few sets (so that learned
// clauses, backjumps and a database started afresh are exercised).
struct EngineSetup {
    const char* name;
    uint32_t searchConflicts;
    uint32_t storedClauses = SAT_ENGINE::DEFAULT_STORED_CLAUSES;
};
const EngineSetup ENGINE_SETUPS[] = {
    {"full search only", 0},
    {"persistent search gives up at once", 1},
    {"persistent search gives up after three conflicts", 3},
    {"default", SAT_ENGINE::DEFAULT_SEARCH_CONFLICTS},
    {"persistent search only", UINT32_MAX},
    {"persistent search forgetting often", UINT32_MAX, 40},
};

TEST(SatEngine, SmallClauseSets) {
    struct Case {
        const char* name;
        int variables;
        std::vector<Clause> clauses;
        bool satisfiable;
    };
    const std::vector<Case> cases = {
        {"no clauses", 2, {}, true},
        {"empty clause", 2, {{1, 2}, {}}, false},
        {"unit and its complement", 1, {{1}, {-1}}, false},
        {"head cycle check of a v b. a :- b. b :- a.",
         2,
         {{1, 2}, {-1, -2}, {1, -2}, {2, -1}},
         false},
        {"units chain into a conflict", 3, {{1}, {-1, 2}, {-2, 3}, {-3, -1}}, false},
        {"only ternary clauses", 4, {{1, 2, 3}, {-1, -2, 4}, {-3, -4, 1}, {2, -3, -4}}, true},
        {"all eight sign patterns over three variables",
         3,
         {{1, 2, 3},
          {1, 2, -3},
          {1, -2, 3},
          {1, -2, -3},
          {-1, 2, 3},
          {-1, 2, -3},
          {-1, -2, 3},
          {-1, -2, -3}},
         false},
        {"seven of the eight patterns",
         3,
         {{1, 2, 3}, {1, 2, -3}, {1, -2, 3}, {1, -2, -3}, {-1, 2, 3}, {-1, 2, -3}, {-1, -2, 3}},
         true},
        {"tautology and duplicate literals", 2, {{1, -1}, {2, 2}, {-2, -2, 1}}, true},
        {"pure literal satisfies everything", 3, {{1, 2}, {1, -3}, {1, 3, -2}}, true},
        {"pure literal needed for the model", 2, {{1, 2}, {1, -2}}, true},
        {"literal pure only once a decision is made",
         4,
         {{1, 2}, {-1, 3}, {-1, 4}, {-3, -4, 2}, {2, 3, 4}, {-2, 3, 1}},
         true},
    };
    // One engine for all cases, which may answer from what it kept, and a
    // fresh engine per case, which has to search.
    for (const EngineSetup& setup : ENGINE_SETUPS) {
        SAT_ENGINE shared(setup.searchConflicts, setup.storedClauses);
        for (const Case& c : cases) {
            SAT_ENGINE fresh(setup.searchConflicts, setup.storedClauses);
            EXPECT_EQ(engineSatisfiable(shared, c.clauses), c.satisfiable)
                << c.name << ", " << setup.name;
            EXPECT_EQ(engineSatisfiable(fresh, c.clauses), c.satisfiable)
                << c.name << ", fresh, " << setup.name;
            EXPECT_EQ(oracleSatisfiable(c.clauses, c.variables), c.satisfiable) << c.name;
        }
    }
}

// Pigeon-hole formulas are unsatisfiable and need a real search tree: no
// unit clause or pure literal at the start, every look-ahead succeeds. The
// largest ones take one engine through thousands of conflicts, so that its
// learned clauses are reduced and their activities scaled down in between.
TEST(SatEngine, PigeonHole) {
    for (const EngineSetup& setup : ENGINE_SETUPS) {
        SAT_ENGINE engine(setup.searchConflicts, setup.storedClauses);
        for (int holes = 1; holes <= 7; ++holes) {
            for (int pigeons : {holes, holes + 1}) {
                auto var = [&](int p, int h) { return p * holes + h + 1; };
                std::vector<Clause> clauses;
                for (int p = 0; p < pigeons; ++p) {
                    Clause some;
                    for (int h = 0; h < holes; ++h)
                        some.push_back(var(p, h));
                    clauses.push_back(some);
                }
                for (int h = 0; h < holes; ++h) {
                    for (int p = 0; p < pigeons; ++p) {
                        for (int q = p + 1; q < pigeons; ++q)
                            clauses.push_back({-var(p, h), -var(q, h)});
                    }
                }
                EXPECT_EQ(engineSatisfiable(engine, clauses), pigeons == holes)
                    << pigeons << " pigeons, " << holes << " holes, " << setup.name;
            }
        }
    }
}

// With a true, b can be neither true (c and not c) nor false (d and not d).
// A search that learns "not b" from the first pair relies on the unit a,
// though the conflict that ends it does not mention a: once the unit is
// gone, a = false, b = true is a model, so nothing learned about the first
// set may refute the second; and the first set is refuted again after it.
TEST(SatEngine, WhatIsLearnedDoesNotOutliveTheClausesItFollowsFrom) {
    const std::vector<Clause> withUnit = {{1}, {-1, -2, 3}, {-1, -2, -3}, {2, 4}, {2, -4}};
    const std::vector<Clause> withoutUnit(withUnit.begin() + 1, withUnit.end());
    for (const EngineSetup& setup : ENGINE_SETUPS) {
        SAT_ENGINE engine(setup.searchConflicts, setup.storedClauses);
        EXPECT_FALSE(engineSatisfiable(engine, withUnit)) << setup.name;
        EXPECT_TRUE(engineSatisfiable(engine, withoutUnit)) << setup.name;
        EXPECT_FALSE(engineSatisfiable(engine, withUnit)) << setup.name;
    }
}

// Three pigeons in two holes need conflicts to be refuted, and every clause
// takes part: without any one of them the set has a model. One engine
// refutes the whole set, then answers the set without each clause in turn,
// each time after the whole set again, so that whatever it learned from the
// whole set is there when a clause is missing.
TEST(SatEngine, EachClauseOfARefutedSetIsNeededAgainLater) {
    auto var = [](int pigeon, int hole) { return 2 * pigeon + hole + 1; };
    std::vector<Clause> whole;
    for (int p = 0; p < 3; ++p)
        whole.push_back({var(p, 0), var(p, 1)});
    for (int h = 0; h < 2; ++h) {
        for (int p = 0; p < 3; ++p) {
            for (int q = p + 1; q < 3; ++q)
                whole.push_back({-var(p, h), -var(q, h)});
        }
    }
    for (const EngineSetup& setup : ENGINE_SETUPS) {
        SAT_ENGINE engine(setup.searchConflicts, setup.storedClauses);
        for (size_t missing = 0; missing < whole.size(); ++missing) {
            ASSERT_FALSE(engineSatisfiable(engine, whole)) << setup.name;
            std::vector<Clause> part = whole;
            part.erase(part.begin() + static_cast<std::ptrdiff_t>(missing));
            EXPECT_TRUE(engineSatisfiable(engine, part))
                << "without clause " << missing << ", " << setup.name;
        }
    }
}

// Stored clauses are found by a hash of each clause that ignores the order
// of its literals, so every candidate must still be compared literal for
// literal: after refuting a, not a or b, not b, sets that share its atoms but
// not its clauses must be decided on their own.
TEST(SatEngine, StoredClausesAreMatchedLiteralForLiteral) {
    const std::vector<Clause> refuted = {{1}, {-1, 2}, {-2}};
    const struct {
        const char* what;
        std::vector<Clause> clauses;
        bool satisfiable;
    } cases[] = {
        {"the same clauses reordered, one more", {{-2}, {3, -1}, {1}, {-1, 2}}, false},
        {"polarities swapped in a clause", {{1}, {-2, 1}, {-2}}, true},
        {"a clause widened", {{1}, {-1, 2, 3}, {-2}}, true},
        {"a clause narrowed to a unit", {{1}, {2}, {-3}}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.satisfiable, oracleSatisfiable(c.clauses, 3)) << c.what;
        for (const EngineSetup& setup : ENGINE_SETUPS) {
            SAT_ENGINE engine(setup.searchConflicts, setup.storedClauses);
            ASSERT_FALSE(engineSatisfiable(engine, refuted)) << setup.name;
            EXPECT_EQ(engineSatisfiable(engine, c.clauses), c.satisfiable)
                << c.what << ", " << setup.name;
        }
    }
}

// Random clause sets of mixed lengths around the satisfiability threshold,
// one engine for all of them so that work arrays and the model left by an
// earlier test must not disturb a later one. Half of the sets extend the
// previous one by a few clauses, so the kept model often still fits, and
// sometimes just no longer does.
TEST(SatEngine, AgreesWithBacktrackingOnRandomClauseSets) {
    for (const EngineSetup& setup : ENGINE_SETUPS) {
        std::mt19937 random(20240611);
        SAT_ENGINE engine(setup.searchConflicts, setup.storedClauses);
        int satisfiable = 0;
        int unsatisfiable = 0;
        int variables = 1;
        std::vector<Clause> clauses;
        for (int round = 0; round < 3000; ++round) {
            int clauseCount = 1 + static_cast<int>(random() % 3);
            if (random() % 2 == 0) {
                variables = 1 + static_cast<int>(random() % 22);
                clauseCount = static_cast<int>(random() % (5 * variables + 2));
                clauses.clear();
            }
            for (int c = 0; c < clauseCount; ++c) {
                // Mostly ternary clauses, some binary, few units and longer ones.
                const unsigned pick = random() % 20;
                const int length = pick == 0 ? 1 : pick < 5 ? 2 : pick < 18 ? 3 : 4;
                Clause clause;
                for (int i = 0; i < length; ++i) {
                    const int v = 1 + static_cast<int>(random() % variables);
                    clause.push_back(random() % 2 ? v : -v);
                }
                clauses.push_back(clause);
            }
            const bool expected = oracleSatisfiable(clauses, variables);
            ASSERT_EQ(engineSatisfiable(engine, clauses), expected)
                << "round " << round << ", " << setup.name;
            ++(expected ? satisfiable : unsatisfiable);
        }
        // The mix must exercise both answers substantially.
        EXPECT_GT(satisfiable, 500) << setup.name;
        EXPECT_GT(unsatisfiable, 500) << setup.name;
    }
}

// Sequences of near-copies: each set drops, replaces or adds a clause of
// the previous one. An engine that carries what it learnt about one set over
// to the next must notice when a clause it relied on has gone: a refuted set
// minus one clause may have models. One engine answers every set.
TEST(SatEngine, NearCopiesOfEarlierSetsAreDecidedOnTheirOwn) {
    for (const EngineSetup& setup : ENGINE_SETUPS) {
        std::mt19937 random(5);
        SAT_ENGINE engine(setup.searchConflicts, setup.storedClauses);
        int flips = 0;
        bool last = false;
        std::vector<Clause> clauses;
        int variables = 0;
        auto randomClause = [&] { return randomClauseOf(random, variables, 2, 2); };
        for (int round = 0; round < 4000; ++round) {
            if (round % 200 == 0) {
                variables = 4 + static_cast<int>(random() % 12);
                clauses.clear();
                while (static_cast<int>(clauses.size()) < 3 * variables)
                    clauses.push_back(randomClause());
                last = true;
            }
            // Towards the boundary: a refuted set loses or changes a clause,
            // a satisfiable one gains one (or changes one).
            const unsigned step = random() % 4;
            if (!last || step == 0) {
                if (step % 2 == 0 && !clauses.empty()) {
                    clauses.erase(clauses.begin() + random() % clauses.size());
                } else if (!clauses.empty()) {
                    clauses[random() % clauses.size()] = randomClause();
                }
            } else {
                clauses.push_back(randomClause());
            }
            const bool expected = oracleSatisfiable(clauses, variables);
            ASSERT_EQ(engineSatisfiable(engine, clauses), expected)
                << "round " << round << ", " << setup.name;
            flips += round > 0 && expected != last;
            last = expected;
        }
        // The sequences must cross between the two answers many times.
        EXPECT_GT(flips, 200) << setup.name;
    }
}

// A fixed pool of clauses, each test a random half of it that differs from
// the previous one in a few clauses: every clause leaves the tests and comes
// back many times, while the clauses both tests share keep their atoms'
// values from one test to the next. A clause set aside while it was out
// must bind again once it is back.
TEST(SatEngine, ClausesThatLeaveAndComeBackBindAgain) {
    for (const EngineSetup& setup : ENGINE_SETUPS) {
        std::mt19937 random(17);
        SAT_ENGINE engine(setup.searchConflicts, setup.storedClauses);
        int flips = 0;
        bool last = false;
        for (int pool = 0; pool < 20; ++pool) {
            const int variables = 6 + static_cast<int>(random() % 8);
            std::vector<Clause> clauses;
            while (static_cast<int>(clauses.size()) < 9 * variables)
                clauses.push_back(randomClauseOf(random, variables, 3, 1));
            std::vector<bool> in(clauses.size());
            for (size_t k = 0; k < in.size(); ++k)
                in[k] = random() % 2 == 0;
            for (int round = 0; round < 150; ++round) {
                for (int change = 1 + static_cast<int>(random() % 3); change > 0; --change) {
                    const size_t k = random() % in.size();
                    in[k] = !in[k];
                }
                std::vector<Clause> test;
                for (size_t k = 0; k < in.size(); ++k) {
                    if (in[k]) test.push_back(clauses[k]);
                }
                const bool expected = oracleSatisfiable(test, variables);
                ASSERT_EQ(engineSatisfiable(engine, test), expected)
                    << "pool " << pool << ", round " << round << ", " << setup.name;
                flips += expected != last;
                last = expected;
            }
        }
        EXPECT_GT(flips, 100) << setup.name;
    }
}

// The model checker names a clause the engine stored for an earlier test by
// its id instead of building it again. Sequences of near-copies as above,
// each set passing the clauses it kept from the previous one by id (while
// the engine's database stands) and building only the others; half of the
// sets leave the kept models to the engine, half claim they were tried.
TEST(SatEngine, StoredClausesNamedByTheirIdsCountAsBuilt) {
    const uint32_t none = SAT_ENGINE::NO_STORED_CLAUSE;
    for (const EngineSetup& setup : ENGINE_SETUPS) {
        std::mt19937 random(11);
        SAT_ENGINE engine(setup.searchConflicts, setup.storedClauses);
        std::vector<Clause> clauses;
        std::vector<uint32_t> ids; // per clause: its id, or none
        int variables = 0;
        int named = 0;
        auto randomClause = [&] { return randomClauseOf(random, variables, 1, 3); };
        for (int round = 0; round < 3000; ++round) {
            if (round % 150 == 0) {
                variables = 3 + static_cast<int>(random() % 10);
                clauses.clear();
                ids.clear();
            }
            const unsigned step = random() % 3;
            if (step == 0 && !clauses.empty()) {
                const size_t k = random() % clauses.size();
                clauses.erase(clauses.begin() + static_cast<std::ptrdiff_t>(k));
                ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(k));
            } else if (step == 1 && !clauses.empty()) {
                const size_t k = random() % clauses.size();
                clauses[k] = randomClause();
                ids[k] = none;
            } else {
                clauses.push_back(randomClause());
                ids.push_back(none);
            }
            // The clauses without an id are built, rule-like ones (with a
            // positive literal) before constraint-like ones, as the engine
            // numbers them in its ids.
            CLAUSE_SET sets[2];
            std::vector<uint32_t> stored;
            std::vector<std::pair<size_t, uint32_t>> built[2]; // clause, place in its set
            for (size_t k = 0; k < clauses.size(); ++k) {
                if (ids[k] != none) {
                    stored.push_back(ids[k]);
                    ++named;
                    continue;
                }
                bool positive = false;
                for (int literal : clauses[k])
                    positive = positive || literal > 0;
                CLAUSE_SET& target = sets[positive ? 0 : 1];
                built[positive ? 0 : 1].emplace_back(k, target.size());
                for (int literal : clauses[k]) {
                    if (literal > 0) target.addPositive(3 * (literal - 1) + 1);
                }
                for (int literal : clauses[k]) {
                    if (literal < 0) target.addNegative(3 * (-literal - 1) + 1);
                }
                target.closeClause();
            }
            const uint64_t epoch = engine.databaseEpoch();
            const bool expected = oracleSatisfiable(clauses, variables);
            ASSERT_EQ(engine.satisfiable(sets[0], sets[1], round % 2 == 0, stored), expected)
                << "round " << round << ", " << setup.name;
            if (engine.databaseEpoch() != epoch) {
                std::fill(ids.begin(), ids.end(), none);
                continue;
            }
            const std::span<const uint32_t> given = engine.storedClauseIds();
            for (const auto& [k, place] : built[0])
                ids[k] = given[place];
            for (const auto& [k, place] : built[1])
                ids[k] = given[sets[0].size() + place];
        }
        if (setup.searchConflicts > 0) {
            EXPECT_GT(named, 10000) << setup.name;
        }
    }
}

} // namespace
} // namespace qor
