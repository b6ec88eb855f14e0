#include "search/candidate_cache.hpp"
#include "search/heuristics.hpp"
#include "search_fixture.hpp"

namespace qor {
namespace {

using test::SearchTest;

// A record with the counters in table order: mbtSupported, mbtSupported2,
// mbtSupported3, mbtAdded, mbtAdded2, mbtAdded3, rulesSatisfied,
// criticalSatisfied, becameCritical, atomsAssigned, unsafeHeadsTrue,
// cyclicAtomsTrue.
LOOKAHEAD_VALUES record(std::initializer_list<uint32_t> counters, std::vector<COST> cost = {},
                        std::vector<COST> satisfiedWeight = {}) {
    LOOKAHEAD_VALUES v;
    uint32_t* fields[] = {&v.mbtSupported,   &v.mbtSupported2,     &v.mbtSupported3,
                          &v.mbtAdded,       &v.mbtAdded2,         &v.mbtAdded3,
                          &v.rulesSatisfied, &v.criticalSatisfied, &v.becameCritical,
                          &v.atomsAssigned,  &v.unsafeHeadsTrue,   &v.cyclicAtomsTrue};
    size_t i = 0;
    for (uint32_t c : counters)
        *fields[i++] = c;
    v.cost = std::move(cost);
    v.satisfiedWeight = std::move(satisfiedWeight);
    return v;
}

TEST(HeuristicsTest, CriteriaOverSingleRecords) {
    struct Case {
        unsigned criterion;
        LOOKAHEAD_VALUES a;
        LOOKAHEAD_VALUES b;
        int64_t expected;
    };
    const std::vector<Case> cases = {
        // Net new must-be-true atoms: (1 - 3) - (2 - 1).
        {0, record({1, 0, 0, 3}), record({2, 0, 0, 1}), -3},
        {1000, record({1, 0, 0, 3}), record({2, 0, 0, 1}), 3},
        // The guard of 1, 3, 5: one side supported nothing.
        {1, record({0, 0, 0, 3}), record({2, 0, 0, 1}), 0},
        {1, record({1, 0, 0, 3}), record({2, 0, 0, 1}), -3},
        {2, record({0, 4, 0, 0, 1}), record({0, 0, 0, 0, 2}), 5},
        {3, record({0, 4, 0, 0, 1}), record({1, 0, 0, 0, 2}), 0},
        {4, record({0, 0, 1, 0, 0, 3}), record({}), -2},
        {5, record({1, 0, 1, 0, 0, 3}), record({1}), -2},
        {6, record({0, 0, 0, 0, 0, 0, 7}), record({0, 0, 0, 0, 0, 0, 2}), 5},
        // Lower cost ranks higher, decided at the highest differing level.
        {7, record({}, {9, 1}), record({}, {0, 2}), 1},
        {7, record({}, {0, 2}), record({}, {9, 1}), -1},
        {7, record({}, {3, 1}), record({}, {3, 1}), 0},
        // More satisfied weight ranks higher.
        {8, record({}, {}, {0, 5}), record({}, {}, {9, 4}), 1},
        {9, record({3}), record({1}), 2},
        {10, record({0, 3}), record({0, 1}), 2},
        {11, record({0, 0, 3}), record({0, 0, 1}), 2},
        // 12 goes on to the critical rules, and all equal ranks A higher.
        {12, record({0, 0, 0, 0, 0, 0, 0, 2}), record({0, 0, 0, 0, 0, 0, 0, 5}), -3},
        {12, record({}), record({}), 1},
        {1012, record({}), record({}), -1},
        {13, record({0}), record({4}), -1},
        {13, record({4}), record({0}), 1},
        // (added - supported) + (added3 - supported3) + 2 (added2 - supported2).
        {14, record({1, 0, 0, 2, 3, 1}), record({}), 8},
        {15, record({0, 0, 0, 0, 0, 0, 0, 4}), record({0, 0, 0, 0, 0, 0, 0, 1}), 3},
        {16, record({0, 0, 0, 0, 0, 0, 0, 4, 3}), record({0, 0, 0, 0, 0, 0, 0, 1}), 0},
        {21, record({0, 0, 0, 0, 0, 0, 0, 0, 0, 9}), record({0, 0, 0, 0, 0, 0, 0, 0, 0, 4}), 5},
        // net + 4 added3 + 24 added2 - 24 supported2 - 4 supported3.
        {29, record({1, 1, 1, 0, 2, 3}), record({}), 1 + 12 + 48 - 24 - 4},
        {30, record({1, 1, 1, 0, 2, 3}), record({}), 1 + 6 + 16 - 8 - 2},
        {31, record({1, 1, 1, 0, 2, 3}), record({}), 1 + 3 + 6 - 1 - 3},
        {33, record({1, 1, 1, 0, 2, 3}), record({}), 4 + 10 + 6 - 5 - 2},
        {34, record({1, 1, 1, 0, 2, 3}), record({}), 16 * 1 + 12 * 2 + 9 * (3 - 5)},
        // unsafeHeadsTrue * 1000 / (cyclicAtomsTrue + 1), integer division.
        {37, record({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}), record({}), 333},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HEURISTICS::compare(c.criterion, c.a, c.b), c.expected) << c.criterion;
}

TEST(HeuristicsTest, CombinationTypes) {
    struct Case {
        unsigned type;
        int64_t x, y, expected;
    };
    const std::vector<Case> cases = {
        {0, 2, 3, 5},      {1, 2, 3, 6},         {2, 2, 3, 5 + 1024 * 6},
        {2, -2, -3, -5},   {2, -2, 3, 1 + 6144}, {3, 2, 3, 12},
        {4, 2, 3, 7},      {5, 2, 3, 2},         {6, 2, 3, 3},
        {7, 2, 3, 2 + 10}, {8, 2, 3, 9 + 8},     {9, 2, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HEURISTICS::combine(c.type, c.x, c.y), c.expected) << c.type;
}

CANDIDATE candidate(GROUND_ATOM atom, LOOKAHEAD_VALUES values, LOOKAHEAD_VALUES complement) {
    CANDIDATE c;
    c.atom = atom;
    c.values = std::move(values);
    c.complementValues = std::move(complement);
    c.hasComplement = true;
    return c;
}

TEST(HeuristicsTest, ComplementsCombinePerCriterion) {
    // A: literal net -1, complement net -4; B: -2 and -2.
    const CANDIDATE a = candidate(0, record({0, 0, 0, 1}), record({0, 0, 0, 4}));
    const CANDIDATE b = candidate(1, record({0, 0, 0, 2}), record({0, 0, 0, 2}));
    struct Case {
        unsigned type;
        int64_t expected;
    };
    // Sum: -5 against -4; product: 4 against 4; smaller: -4 against -2;
    // larger: -1 against -2.
    for (const Case& c : std::vector<Case>{{0, -1}, {1, 0}, {5, -2}, {6, 1}}) {
        const HEURISTICS heuristics({0}, {c.type}, true);
        EXPECT_EQ(heuristics.compare(0, a, b), c.expected) << c.type;
    }
    // Without complements the literals' own values decide: -1 against -2.
    EXPECT_EQ(HEURISTICS({0}, {5}, false).compare(0, a, b), 1);

    // Other criteria combine the records field by field (atomsAssigned:
    // 1 + 6 against 3 + 3), or take the whole record that ranks lower (5)
    // or higher (6) by the list.
    const CANDIDATE c = candidate(2, record({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
                                  record({0, 0, 0, 0, 0, 0, 0, 0, 0, 6}));
    const CANDIDATE d = candidate(3, record({0, 0, 0, 0, 0, 0, 0, 0, 0, 3}),
                                  record({0, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(HEURISTICS({21}, {0}, true).compare(0, c, d), 1);
    EXPECT_EQ(HEURISTICS({21}, {5}, true).compare(0, c, d), -2);
    EXPECT_EQ(HEURISTICS({21}, {6}, true).compare(0, c, d), 3);

    // Cost vectors under type 8: 3 * dearer + 4 * cheaper, level by level,
    // the cheaper vector chosen as a whole (compared from the highest level
    // down): A gives (3*0 + 4*5, 3*2 + 4*1) = (20, 10), B gives
    // (3*0 + 4*0, 3*4 + 4*1) = (0, 16); A costs less at the highest level.
    const CANDIDATE e = candidate(4, record({}, {0, 2}), record({}, {5, 1}));
    const CANDIDATE f = candidate(5, record({}, {0, 1}), record({}, {0, 4}));
    EXPECT_EQ(HEURISTICS({7}, {8}, true).compare(0, e, f), 1);
}

TEST(HeuristicsTest, CacheInsertionKeepsTheBestFirst) {
    const HEURISTICS heuristics({9}, {}, false);
    auto entry = [](GROUND_ATOM atom, uint32_t supported) {
        CANDIDATE c;
        c.atom = atom;
        c.values = record({supported});
        return c;
    };
    auto atoms = [](const CANDIDATE_CACHE& cache) {
        std::vector<GROUND_ATOM> out;
        for (size_t i = 0; i < cache.size(); ++i)
            out.push_back(cache[i].atom);
        return out;
    };
    CANDIDATE_CACHE cache;
    cache.insert(entry(0, 5), heuristics, 3);
    cache.insert(entry(1, 2), heuristics, 3); // lower: appended while there is room
    cache.insert(entry(2, 5), heuristics, 3); // a tie goes before the equal one
    EXPECT_EQ(atoms(cache), (std::vector<GROUND_ATOM>{2, 0, 1}));
    cache.insert(entry(3, 1), heuristics, 3); // lower than the last of a full cache
    EXPECT_EQ(atoms(cache), (std::vector<GROUND_ATOM>{2, 0, 1}));
    cache.insert(entry(4, 3), heuristics, 3); // the last one drops out
    EXPECT_EQ(atoms(cache), (std::vector<GROUND_ATOM>{2, 0, 4}));
    cache.popFront();
    EXPECT_EQ(atoms(cache), (std::vector<GROUND_ATOM>{0, 4}));
    // A cache of one keeps only the best.
    CANDIDATE_CACHE single;
    for (GROUND_ATOM atom : {0u, 1u, 2u})
        single.insert(entry(atom, atom == 1 ? 9 : 1), heuristics, 1);
    EXPECT_EQ(atoms(single), (std::vector<GROUND_ATOM>{1}));
}

// The cache ranks by keys computed once per candidate; they must give the
// comparison of the records for every criterion list and combination type,
// including guarded criteria, cost vectors, ties and negated criteria.
TEST(HeuristicsTest, KeyedRankingAgreesWithTheRecords) {
    const std::vector<CANDIDATE> candidates = {
        candidate(0, record({1, 0, 0, 3, 1}), record({0, 0, 0, 2})),
        candidate(1, record({0, 0, 0, 2}), record({1, 0, 0, 3, 1})),
        candidate(2, record({1, 0, 0, 3, 1}), record({0, 0, 0, 2})),
        candidate(3, record({2, 1, 1, 0, 0, 0, 4, 2, 1, 9, 1, 2}), record({0, 0, 1, 1, 0, 1, 2})),
        candidate(4, record({0, 0, 0, 0, 0, 0, 4, 2, 1, 9, 3, 0}),
                  record({0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 2})),
        candidate(5, record({}, {3, 1}, {0, 2}), record({}, {1, 1}, {4, 0})),
        candidate(6, record({}, {0, 2}, {1, 1}),
                  record({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {3, 0}, {0, 2})),
    };
    const std::vector<std::vector<unsigned>> lists = {
        {0, 2, 4, 15, 37, 7, 8, 9, 10, 11},
        {1, 3, 5, 1006, 13, 14, 16, 21},
        {29, 30, 31, 33, 34, 1037, 12},
        {1000, 1002, 7, 1008, 6},
        {37, 13, 16, 21},
    };
    // The single-record ranking (the polarity of a branch) against the
    // criteria applied one by one.
    auto byCriteria = [](const std::vector<unsigned>& list, const LOOKAHEAD_VALUES& a,
                         const LOOKAHEAD_VALUES& b) {
        for (unsigned criterion : list) {
            if (const int64_t r = HEURISTICS::compare(criterion, a, b); r != 0)
                return r > 0 ? 1 : -1;
        }
        return 0;
    };
    for (const std::vector<unsigned>& list : lists) {
        for (const CANDIDATE& a : candidates) {
            for (const CANDIDATE& b : candidates) {
                EXPECT_EQ(HEURISTICS(list, {}, false).rank(a.values, b.complementValues),
                          byCriteria(list, a.values, b.complementValues))
                    << list.front() << ' ' << a.atom << ' ' << b.atom;
            }
        }
        // Types 0 to 9 throughout, then a different type at each position.
        for (unsigned type = 0; type <= 10; ++type) {
            std::vector<unsigned> combinations(list.size(), type);
            if (type == 10) {
                for (size_t j = 0; j < list.size(); ++j)
                    combinations[j] = static_cast<unsigned>((j + 3) % 10);
            }
            for (bool complements : {false, true}) {
                const HEURISTICS h(list, combinations, complements);
                // Keys fresh for each comparison, and keys kept from one
                // comparison to the next as the cache keeps them, so that a
                // comparison starts from the keys earlier ones computed.
                std::vector<RANK_KEYS> kept(candidates.size());
                for (const CANDIDATE& c : candidates)
                    HEURISTICS::resetKeys(c, kept[c.atom]);
                for (const CANDIDATE& a : candidates) {
                    for (const CANDIDATE& b : candidates) {
                        RANK_KEYS aKeys;
                        RANK_KEYS bKeys;
                        HEURISTICS::resetKeys(a, aKeys);
                        HEURISTICS::resetKeys(b, bKeys);
                        const int expected = h.rank(a, b);
                        EXPECT_EQ(h.rank(a, aKeys, b, bKeys), expected)
                            << list.front() << ' ' << type << ' ' << complements << ' ' << a.atom
                            << ' ' << b.atom;
                        EXPECT_EQ(h.rank(a, kept[a.atom], b, kept[b.atom]), expected)
                            << list.front() << ' ' << type << ' ' << complements << ' ' << a.atom
                            << ' ' << b.atom << " kept";
                    }
                }
            }
        }
    }
}

class LookaheadTest : public SearchTest {
  protected:
    void buildWithHeuristics(std::string_view program, bool complPt = true) {
        configure = [complPt](MODEL_GENERATOR_CONFIGURATION& c) {
            c.heuristics = true;
            c.heuristic = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
            c.combineHeuristic.assign(c.heuristic.size(), 0);
            c.complPt = complPt;
        };
        build(program);
        ASSERT_TRUE(generator->startSearch());
        generator->assignment().recordChanges(true);
    }

    // Everything a look-ahead may touch: values, pending must-be-true atoms,
    // support counts, the counters of rules and constraints.
    std::string snapshot() const {
        std::ostringstream out;
        const ASSIGNMENT& a = generator->assignment();
        for (GROUND_ATOM atom = 0; atom < a.size(); ++atom)
            out << a.value(atom) << ':' << generator->supportCount(atom) << ' ';
        out << '|' << a.pendingMustBeTrue() << '|' << generator->level() << '|'
            << generator->supportedTrueAtoms().size() << '|';
        for (const GROUND_RULE& r : groundProgram.rules)
            out << liveCounters(r) << ',';
        for (uint32_t i = 0; i < groundProgram.constraints.size(); ++i) {
            const CONSTRAINT_COUNTERS& c = generator->constraintCounters(i);
            out << c.satisfied << c.undefPos << c.undefNeg << ',';
        }
        return out.str();
    }
};

TEST_F(LookaheadTest, UndoRestoresEverythingAndCountsTheEffects) {
    buildWithHeuristics("a v b. c :- a, not d. d v e :- b. :- c, e. f :- not a.");
    const std::string before = snapshot();
    // a true: b loses its support and becomes false, the body of the rule
    // for c becomes "not d", the rules d v e :- b and f :- not a are
    // satisfied by their false bodies.
    ASSERT_TRUE(generator->lookahead({atom("a"), false}, false));
    EXPECT_EQ(snapshot(), before);
    const LOOKAHEAD_VALUES& v = generator->lookaheadValues();
    EXPECT_GE(v.atomsAssigned, 3u);
    EXPECT_GE(v.rulesSatisfied, 3u);
    for (GROUND_ATOM x = 0; x < atomTable.size(); ++x) {
        for (bool negative : {false, true}) {
            for (bool complement : {false, true}) {
                generator->lookahead({x, negative}, complement);
                EXPECT_EQ(snapshot(), before) << x << negative << complement;
            }
        }
    }
    generator->endSearch();
}

TEST_F(LookaheadTest, MustBeTrueCountsByRemainingSupport) {
    buildWithHeuristics("x :- not y. y :- not x. a :- p. a :- q. p v q v r. :- not a, x.");
    // x true makes a must be true while two rules can still support it;
    // deciding p then supports it.
    ASSERT_TRUE(generator->lookahead({atom("x"), false}, false));
    const LOOKAHEAD_VALUES& v = generator->lookaheadValues();
    EXPECT_EQ(v.mbtAdded, 1u);
    EXPECT_EQ(v.mbtAdded2, 1u);
    EXPECT_EQ(v.mbtSupported, 0u);
    ASSERT_TRUE(generator->lookahead({atom("p"), false}, false));
    EXPECT_EQ(generator->lookaheadValues().mbtAdded, 0u);
    generator->endSearch();
}

// a true leaves c v d without an open head atom: the look-ahead fails, so
// a is false, b true, and the selection caches other literals only.
TEST_F(LookaheadTest, FailedLookaheadAssertsTheComplement) {
    buildWithHeuristics("a v b. c v d. :- a, c. :- a, d.");
    CANDIDATE_CACHE cache;
    ASSERT_TRUE(generator->selectByLookahead(cache));
    EXPECT_EQ(values({"a", "b"}), "a=F b=T");
    ASSERT_FALSE(cache.empty());
    for (size_t i = 0; i < cache.size(); ++i)
        EXPECT_NE(cache[i].atom, atom("a"));
    EXPECT_EQ(generator->statistics().inconsistentLookaheads, 1u);
    EXPECT_EQ(generator->statistics().choicePoints, 1u);
    generator->endSearch();
}

// When every literal fails, the deductions contradict each other: the
// branch is inconsistent.
TEST_F(LookaheadTest, ContradictingDeductionsMakeTheSelectionFail) {
    buildWithHeuristics("a v b. :- a, not c. :- a, c. :- b, not c. :- b, c. c v d.");
    CANDIDATE_CACHE cache;
    EXPECT_FALSE(generator->selectByLookahead(cache));
    generator->endSearch();
}

// The answer sets do not depend on the heuristics.
TEST_F(LookaheadTest, SearchFindsTheSameAnswerSets) {
    const std::string programText =
        "#maxint = 5. n(1..4). p(X) v q(X) :- n(X). :- p(X), p(Y), Y = X + 1. "
        "r :- q(1), not p(4).";
    std::vector<std::string> reference;
    configure = nullptr;
    build(programText);
    reference = run();
    std::sort(reference.begin(), reference.end());
    ASSERT_FALSE(reference.empty());
    struct Setting {
        std::vector<unsigned> criteria;
        bool complPt;
        bool canChoose;
        int ptCache;
    };
    const std::vector<Setting> settings = {
        {{0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, true, true, 5},
        {{1000}, true, true, 5},
        {{0, 2, 4}, false, false, 1},
        {{12, 21}, true, true, 0},
    };
    for (const Setting& s : settings) {
        SetUp();
        configure = [&s](MODEL_GENERATOR_CONFIGURATION& c) {
            c.heuristics = true;
            c.heuristic = s.criteria;
            c.combineHeuristic.assign(s.criteria.size(), 2);
            c.complPt = s.complPt;
            c.canChooseComplPt = s.canChoose;
            c.ptCache = s.ptCache;
        };
        build(programText);
        std::vector<std::string> found = run();
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, reference) << s.criteria.front() << ' ' << s.ptCache;
        for (const GROUND_RULE& r : groundProgram.rules)
            EXPECT_EQ(counters(r), "0 0 0 0 0 0 0");
    }
}

} // namespace
} // namespace qor
