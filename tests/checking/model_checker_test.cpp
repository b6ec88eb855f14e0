#include "checking/model_checker.hpp"

#include "analysis/depgraph.hpp"
#include "common/global_tables.hpp"
#include "driver/options.hpp"
#include "driver/report.hpp"
#include "grounding/ground_program.hpp"
#include "grounding/instantiator.hpp"
#include "input/builder.hpp"
#include "input/reader.hpp"
#include "program/atom.hpp"
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qor {
namespace {

constexpr int METHODS[] = {MODEL_CHECK_GLOBAL, MODEL_CHECK_COMPONENTS, MODEL_CHECK_REDUCT,
                           MODEL_CHECK_GLOBAL_NO_PASS};

std::string trim(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(trim(text.substr(from, at - from)));
        if (at == std::string_view::npos) return parts;
        from = at + separator.size();
    }
}

GROUND_ATOM atomNamed(std::string_view name) {
    return atomTable.registerAtom(ATOM(std::string(name), {}));
}

// Ground rules written "a v b :- c, not d." over propositional atoms, added
// to the ground program; atoms are numbered in order of appearance.
void addRules(std::string_view text) {
    for (const std::string& statement : split(text, ".")) {
        if (statement.empty()) continue;
        const std::vector<std::string> sides = split(statement, ":-");
        std::vector<GROUND_ATOM> head;
        for (const std::string& name : split(sides[0], " v "))
            head.push_back(atomNamed(name));
        GROUND_BODY body;
        if (sides.size() > 1) {
            for (const std::string& literal : split(sides[1], ",")) {
                const bool negative = literal.rfind("not ", 0) == 0;
                body.literals.push_back(
                    {atomNamed(negative ? trim(literal.substr(4)) : literal), negative});
            }
        }
        groundProgram.addRule(head, sides.size() > 1 ? &body : nullptr);
    }
}

// An assignment written as atom names: "a" TRUE, "!a" MUST_BE_TRUE, "?a"
// UNDEFINED, "a*" also marked as made true by a choice; others FALSE.
struct CANDIDATE {
    std::vector<TruthValue> values;
    std::vector<uint8_t> supported;
};

CANDIDATE candidate(std::string_view text) {
    CANDIDATE result;
    result.values.assign(atomTable.size(), FALSE);
    result.supported.assign(atomTable.size(), 0);
    for (std::string word : split(text, " ")) {
        if (word.empty()) continue;
        TruthValue value = TRUE;
        if (word[0] == '!' || word[0] == '?') {
            value = word[0] == '!' ? MUST_BE_TRUE : UNDEFINED;
            word.erase(0, 1);
        }
        const bool supported = word.back() == '*';
        if (supported) word.pop_back();
        const GROUND_ATOM atom = atomTable.find(ATOM(word, {}));
        EXPECT_NE(atom, NO_GROUND_ATOM) << word;
        result.values[atom] = value;
        result.supported[atom] = supported;
    }
    return result;
}

class ModelCheckerTest : public ::testing::Test {
  protected:
    void SetUp() override { test::resetGlobalTables(); }

    static bool check(MODEL_CHECKER& checker, const CANDIDATE& c, bool programIsHCF = false) {
        const DEPGRAPH graph(groundProgram.rules, groundProgram.constraints, 0);
        return checker.check(c.values, groundProgram.rules, programIsHCF, graph, c.supported);
    }
};

TEST_F(ModelCheckerTest, CandidatesOfSmallPrograms) {
    struct Case {
        const char* program;
        const char* candidate;
        bool passes;
    };
    const Case cases[] = {
        {"a v b.", "a*", true},
        {"a v b.", "a* b*", false},
        // A head cycle: the single answer set {a, b}, reached by choosing a
        // or by choosing both.
        {"a v b. a :- b. b :- a.", "a* b", true},
        {"a v b. a :- b. b :- a.", "a* b*", true},
        {"a v b v c. a :- b. b :- c. c :- a.", "a* b c", true},
        {"a v b. a :- b. b :- a. c v d. c :- d. d :- c.", "a* b c* d", true},
        // Every pair is a minimal model, the triple is not.
        {"a v b. b v c. c v a.", "a* b* c*", false},
        {"a v b. b v c. c v a.", "a* b*", true},
        // A positive loop without outside support.
        {"a :- b. b :- a. c.", "a* b c", false},
        {"a :- b. b :- a. a v c.", "a* b", true},
        // Founded through negation as failure.
        {"a v b :- not c. c :- not a.", "c*", true},
        {"a v b :- not c. c :- not a.", "a*", true},
        // Saturation: w follows from every choice out of the two
        // disjunctions and forces all atoms, so all together are minimal;
        // without w :- b, c the choice {b, c} gives a smaller model.
        {"a v b. c v d. w :- a, c. w :- a, d. w :- b, c. w :- b, d. a :- w. b :- w. c :- w. "
         "d :- w.",
         "a* b c* d w", true},
        {"a v b. c v d. w :- a, c. w :- a, d. w :- b, d. a :- w. b :- w. c :- w. d :- w.",
         "a* b c* d w", false},
        // A rule with its head in its body supports nothing.
        {"a v b. a :- a. b :- a.", "a* b", false},
        // c has no rule that could support it, beside a head cycle that passes.
        {"a v b. a :- b. b :- a. c :- c.", "a* b c*", false},
    };
    for (const Case& c : cases) {
        SetUp();
        addRules(c.program);
        const CANDIDATE values = candidate(c.candidate);
        for (int method : METHODS) {
            MODEL_CHECKER checker(method);
            EXPECT_EQ(check(checker, values), c.passes)
                << c.program << " with " << c.candidate << ", method " << method;
        }
    }
}

// Partial assignments: UNDEFINED atoms are outside the candidate set, an
// undefined positive body atom counts as available, an undefined negated
// atom does not block, and must-be-true atoms count as true.
TEST_F(ModelCheckerTest, PartialAssignments) {
    struct Case {
        const char* program;
        const char* assignment;
        bool passes;
    };
    const Case cases[] = {
        {"a :- d. d :- not e. e :- not d.", "a* ?d ?e", true},
        {"a :- not d. d v e.", "a* ?d ?e", true},
        {"a :- b. b :- a. c.", "!a !b", false},
        {"a :- b. b :- a. a v c.", "!a b ?c", true},
        {"a v b. a :- b. b :- a.", "a* !b", true},
        {"a v b. c v d. w :- a, c. w :- a, d. w :- b, c. w :- b, d. a :- w. b :- w. c :- w. "
         "d :- w.",
         "a* ?b c* ?d ?w", true},
        // c is must-be-true but a already took the disjunction.
        {"a v c. a :- b. b :- a.", "a* b !c", false},
    };
    for (const Case& c : cases) {
        SetUp();
        addRules(c.program);
        const CANDIDATE values = candidate(c.assignment);
        for (int method : METHODS) {
            MODEL_CHECKER checker(method);
            EXPECT_EQ(check(checker, values), c.passes)
                << c.program << " with " << c.assignment << ", method " << method;
        }
    }
}

TEST_F(ModelCheckerTest, StatisticsOfTheSatisfiabilityTests) {
    addRules("a v b. c :- a.");
    const CANDIDATE values = candidate("a* c");
    // The pre-pass founds both atoms: no satisfiability test.
    MODEL_CHECKER global(MODEL_CHECK_GLOBAL);
    EXPECT_TRUE(check(global, values));
    EXPECT_EQ(global.statistics().maxInnerAtoms, 0u);
    // Without the pre-pass every candidate set is tested, cycles or not.
    MODEL_CHECKER everything(MODEL_CHECK_GLOBAL_NO_PASS);
    EXPECT_TRUE(check(everything, values));
    EXPECT_EQ(everything.statistics().maxInnerAtoms, 2u);
    EXPECT_GE(everything.statistics().worstCheckSeconds,
              everything.statistics().worstInnerCheckSeconds);

    SetUp();
    addRules("a v b. a :- b. b :- a. c v d. c :- d. d :- c. e v f. e :- f. f :- e.");
    MODEL_CHECKER perComponent(MODEL_CHECK_COMPONENTS);
    EXPECT_TRUE(check(perComponent, candidate("a* b c* d e* f")));
    EXPECT_EQ(perComponent.statistics().maxInnerAtoms, 2u);
    MODEL_CHECKER globalCycles(MODEL_CHECK_GLOBAL);
    EXPECT_TRUE(check(globalCycles, candidate("a* b c* d e* f")));
    EXPECT_EQ(globalCycles.statistics().maxInnerAtoms, 6u);
}

// Aggregate atoms are never candidates: a true aggregate atom in a body
// counts as founded, like an atom decided outside the checked set.
TEST_F(ModelCheckerTest, AggregateAtomsAreNotCandidates) {
    ASSERT_EQ(readProgramText("q(1). q(2). p(X) :- q(X), not r(X). r(X) :- q(X), not p(X). "
                              "c :- #count{X : p(X)} >= 2."),
              PARSE_OK);
    const DEPGRAPH order(program.rules, {}, 65537);
    INSTANTIATOR instantiator(order);
    ASSERT_TRUE(instantiator.ground());
    std::vector<TruthValue> values(atomTable.size(), FALSE);
    std::vector<uint8_t> supported(atomTable.size(), 0);
    bool aggregate = false;
    for (GROUND_ATOM atom = 0; atom < atomTable.size(); ++atom) {
        std::ostringstream text;
        printGroundAtom(text, atom);
        if (text.str().rfind("r(", 0) == 0) continue;
        values[atom] = TRUE;
        supported[atom] = text.str().rfind("p(", 0) == 0;
        aggregate = aggregate || atomTable.atomOf(atom).isAggregate();
    }
    ASSERT_TRUE(aggregate);
    const DEPGRAPH graph(groundProgram.rules, groundProgram.constraints, 0);
    for (int method : METHODS) {
        MODEL_CHECKER checker(method);
        EXPECT_TRUE(checker.check(values, groundProgram.rules, false, graph, supported))
            << "method " << method;
    }
}

TEST_F(ModelCheckerTest, UnknownMethodIsAnInternalError) {
    addRules("a v b.");
    const CANDIDATE values = candidate("a*");
    MODEL_CHECKER checker(3);
    EXPECT_EXIT(check(checker, values), testing::ExitedWithCode(99),
                "An internal error occurred \\(model check\\)");
}

// Brute force over tiny ground programs. An interpretation is an answer set
// when it is a model and no proper subset is a model of the reduct.
class ORACLE {
  public:
    explicit ORACLE(uint32_t atoms) : atoms_(atoms) {}

    bool isModel(uint32_t set, bool reductOf, uint32_t reductSet) const {
        for (const GROUND_RULE& rule : groundProgram.rules) {
            bool body = true;
            if (rule.body) {
                for (const GROUND_LITERAL& literal : rule.body->literals) {
                    const bool inSet = set >> literal.atom & 1;
                    if (literal.negative) {
                        const bool blocked = (reductOf ? reductSet : set) >> literal.atom & 1;
                        body = body && !blocked;
                    } else {
                        body = body && inSet;
                    }
                }
            }
            if (!body) continue;
            bool head = false;
            for (GROUND_ATOM atom : rule.head)
                head = head || (set >> atom & 1);
            if (!head) return false;
        }
        return true;
    }

    bool isAnswerSet(uint32_t set) const {
        if (!isModel(set, false, 0)) return false;
        for (uint32_t smaller = (set - 1) & set; smaller != set; smaller = (smaller - 1) & set) {
            if (isModel(smaller, true, set)) return false;
            if (smaller == 0) break;
        }
        return true;
    }

    std::vector<uint32_t> answerSets() const {
        std::vector<uint32_t> sets;
        for (uint32_t set = 0; set < 1u << atoms_; ++set) {
            if (isAnswerSet(set)) sets.push_back(set);
        }
        return sets;
    }

  private:
    uint32_t atoms_;
};

void addRandomProgram(std::mt19937& random, uint32_t atoms) {
    const uint32_t rules = 1 + random() % 8;
    for (uint32_t r = 0; r < rules; ++r) {
        std::vector<GROUND_ATOM> head;
        const uint32_t headSize = 1 + random() % 3;
        for (uint32_t i = 0; i < headSize; ++i) {
            const GROUND_ATOM atom = random() % atoms;
            if (std::find(head.begin(), head.end(), atom) == head.end()) head.push_back(atom);
        }
        GROUND_BODY body;
        const uint32_t bodySize = random() % 4;
        for (uint32_t i = 0; i < bodySize; ++i)
            body.literals.push_back({static_cast<GROUND_ATOM>(random() % atoms),
                                     static_cast<uint8_t>(random() % 5 < 2)});
        groundProgram.addRule(head, bodySize > 0 ? &body : nullptr);
    }
}

// On total candidates with every true atom marked as chosen, the check is
// exact: it passes exactly the answer sets among the models. On partial
// assignments it may pass anything, but when it fails no answer set may
// extend the assignment. Every method, with and without the program-level
// head-cycle-free flag where that flag would be true.
TEST_F(ModelCheckerTest, AgreesWithBruteForceOnRandomPrograms) {
    constexpr uint32_t ATOMS = 6;
    std::mt19937 random(7);
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        atomNamed(name);
    uint32_t answerSets = 0;
    uint32_t rejectedModels = 0;
    uint32_t failedPartialChecks = 0;
    for (int round = 0; round < 400; ++round) {
        groundProgram = GROUND_PROGRAM();
        addRandomProgram(random, ATOMS);
        const DEPGRAPH graph(groundProgram.rules, groundProgram.constraints, 0);
        const ORACLE oracle(ATOMS);
        const std::vector<uint32_t> stable = oracle.answerSets();
        std::ostringstream program;
        for (const GROUND_RULE& rule : groundProgram.rules) {
            print(program, rule);
            program << ' ';
        }
        std::vector<bool> flags = {false};
        if (graph.isHCF()) flags.push_back(true);

        for (uint32_t set = 0; set < 1u << ATOMS; ++set) {
            bool inRules = true;
            for (uint32_t a = 0; a < ATOMS; ++a)
                inRules = inRules && (!(set >> a & 1) || graph.occurs(a));
            if (!inRules || !oracle.isModel(set, false, 0)) continue;
            const bool expected = oracle.isAnswerSet(set);
            ++(expected ? answerSets : rejectedModels);
            std::vector<TruthValue> values(ATOMS, FALSE);
            std::vector<uint8_t> supported(ATOMS, 0);
            for (uint32_t a = 0; a < ATOMS; ++a) {
                if (!(set >> a & 1)) continue;
                values[a] = TRUE;
                supported[a] = 1;
            }
            for (int method : METHODS) {
                for (bool flag : flags) {
                    MODEL_CHECKER checker(method);
                    ASSERT_EQ(checker.check(values, groundProgram.rules, flag, graph, supported),
                              expected)
                        << program.str() << "candidate " << set << ", method " << method;
                }
            }
        }

        for (int partial = 0; partial < 40; ++partial) {
            std::vector<TruthValue> values(ATOMS);
            std::vector<uint8_t> supported(ATOMS, 0);
            constexpr TruthValue KINDS[] = {UNDEFINED, FALSE, MUST_BE_TRUE, TRUE_FROM_MBT, TRUE};
            for (uint32_t a = 0; a < ATOMS; ++a) {
                values[a] = KINDS[random() % 5];
                supported[a] = isTrue(values[a]) && random() % 2;
            }
            bool extended = false;
            for (uint32_t set : stable) {
                bool fits = true;
                for (uint32_t a = 0; a < ATOMS; ++a) {
                    const bool in = set >> a & 1;
                    fits = fits && (values[a] == UNDEFINED || in == isTrueOrMustBeTrue(values[a]));
                }
                extended = extended || fits;
            }
            for (int method : METHODS) {
                for (bool flag : flags) {
                    MODEL_CHECKER checker(method);
                    const bool passed =
                        checker.check(values, groundProgram.rules, flag, graph, supported);
                    if (!passed) ++failedPartialChecks;
                    ASSERT_TRUE(passed || !extended) << program.str() << "partial assignment "
                                                     << partial << ", method " << method;
                }
            }
        }
    }
    EXPECT_GT(answerSets, 100u);
    EXPECT_GT(rejectedModels, 100u);
    EXPECT_GT(failedPartialChecks, 1000u);
}

// The checker keeps a copy of the program, what its founded pass learnt of
// each rule, and what its satisfiability engine learnt from earlier checks;
// none of it may change a verdict. One checker per method follows a random
// walk over (partial) assignments of a program, changing up to `maxChanges`
// atoms at a time as the search does when it backtracks, and must agree with
// a fresh checker at every step.
struct WALK_COUNTS {
    uint32_t failed = 0;
    uint32_t passed = 0;
    uint32_t innerAtoms = 0;
};

WALK_COUNTS walkAgainstFreshCheckers(uint32_t seed, uint32_t maxChanges, uint32_t atoms = 8) {
    std::mt19937 random(seed);
    for (uint32_t a = 0; a < atoms; ++a)
        atomNamed(std::string(1, static_cast<char>('a' + a)));
    constexpr TruthValue KINDS[] = {UNDEFINED, FALSE, MUST_BE_TRUE, TRUE_FROM_MBT, TRUE};
    WALK_COUNTS counts;
    for (int round = 0; round < 150; ++round) {
        groundProgram = GROUND_PROGRAM();
        addRandomProgram(random, atoms);
        addRandomProgram(random, atoms);
        const DEPGRAPH graph(groundProgram.rules, groundProgram.constraints, 0);
        std::ostringstream program;
        for (const GROUND_RULE& rule : groundProgram.rules) {
            print(program, rule);
            program << ' ';
        }
        std::vector<TruthValue> values(atoms, TRUE);
        std::vector<uint8_t> supported(atoms, 1);
        std::vector<MODEL_CHECKER> checkers(std::begin(METHODS), std::end(METHODS));
        for (int step = 0; step < 80; ++step) {
            const uint32_t changes = maxChanges == 1 ? 1 : 1 + random() % maxChanges;
            for (uint32_t change = 0; change < changes; ++change) {
                const uint32_t a = random() % atoms;
                values[a] = KINDS[random() % 5];
                supported[a] = isTrue(values[a]) && random() % 3 != 0;
            }
            for (size_t m = 0; m < checkers.size(); ++m) {
                MODEL_CHECKER fresh(METHODS[m]);
                const bool expected =
                    fresh.check(values, groundProgram.rules, false, graph, supported);
                const bool got =
                    checkers[m].check(values, groundProgram.rules, false, graph, supported);
                EXPECT_EQ(got, expected)
                    << program.str() << "step " << step << ", method " << METHODS[m];
                if (got != expected) return counts;
                ++(expected ? counts.passed : counts.failed);
            }
        }
        counts.innerAtoms = std::max(counts.innerAtoms, checkers[0].statistics().maxInnerAtoms);
    }
    return counts;
}

TEST_F(ModelCheckerTest, OneCheckerAgreesWithFreshOnesAlongAWalk) {
    const WALK_COUNTS counts = walkAgainstFreshCheckers(11, 1);
    EXPECT_GT(counts.passed, 1000u);
    EXPECT_GT(counts.failed, 10000u);
    // The walk reaches satisfiability tests of some size.
    EXPECT_GE(counts.innerAtoms, 5u);
}

// Several atoms change between checks, some of them in the same rule.
TEST_F(ModelCheckerTest, OneCheckerAgreesWithFreshOnesAfterSeveralChanges) {
    const WALK_COUNTS counts = walkAgainstFreshCheckers(13, 4);
    EXPECT_GT(counts.passed, 1000u);
    EXPECT_GT(counts.failed, 10000u);
}

// More atoms than the checker compares at a time, with a few left over.
TEST_F(ModelCheckerTest, OneCheckerAgreesWithFreshOnesOverManyAtoms) {
    const WALK_COUNTS counts = walkAgainstFreshCheckers(17, 3, 19);
    // Few of the many true atoms find support together.
    EXPECT_GT(counts.passed, 50u);
    EXPECT_GT(counts.failed, 10000u);
    EXPECT_GE(counts.innerAtoms, 5u);
}

// A check that founds every atom asks for no clauses, yet the next check
// must see the values it changed: between the second and the last
// assignment only h changes, in a check where w founds u and u founds t,
// and without the clause of t v h :- u the last check would wrongly find
// the unfounded set {t}. (The first check finds that set and keeps it, so
// that the second one is settled by it.)
TEST_F(ModelCheckerTest, ChangesInACheckWithoutClausesCount) {
    addRules("t v h :- u. u :- t. t v u. u :- w. h. w.");
    const char* const steps[] = {"t* u* h", "t* u* h", "t* u* w", "t* u*"};
    for (int method : METHODS) {
        MODEL_CHECKER checker(method);
        for (const char* step : steps) {
            MODEL_CHECKER fresh(method);
            EXPECT_EQ(check(checker, candidate(step)), check(fresh, candidate(step)))
                << step << ", method " << method;
        }
        MODEL_CHECKER fresh(method);
        EXPECT_TRUE(check(fresh, candidate(steps[3]))) << "method " << method;
    }
}

// The founded atoms are kept from one check to the next. When the rule that
// founded an atom stops founding it, the atom leaves, and so does every atom
// founded through it, even where two of them (c and d) would still support
// each other; another rule may found them again at once (c :- e).
TEST_F(ModelCheckerTest, KeptFoundedAtomsFollowTheirFoundingRules) {
    addRules("a v x. b :- a. c :- b. c :- d. d :- c. c :- e. e v y.");
    const struct {
        const char* step;
        bool passes;
    } steps[] = {
        {"a* b* c* d*", true}, {"c* d*", false},         {"a* b* c* d*", true},
        {"b* c* d*", false},   {"c* d* e*", true},       {"c* d* e* y*", false},
        {"?a b* c* d*", true}, {"a* b* c* d*", true},    {"a* b* c* d* e*", true},
        {"a* c* d* e*", true}, {"a* b* c* d* e*", true},
    };
    for (int method : METHODS) {
        MODEL_CHECKER checker(method);
        for (const auto& step : steps)
            EXPECT_EQ(check(checker, candidate(step.step)), step.passes)
                << step.step << ", method " << method;
    }
}

TEST(ForwardPartialCheck, RunsOneThirdOfTheWayToTheLastCandidate) {
    struct Case {
        uint32_t level, lastPassed, lastCandidate;
        bool due;
    };
    const Case cases[] = {
        {6, 3, 12, true},  {5, 3, 12, false},
        {7, 3, 12, false}, {1, 0, 9, false}, // no backtracking check has passed yet
        {4, 4, 5, false},                    // the target does not lie beyond the last passed check
        {4, 4, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forwardCheckDue(c.level, c.lastPassed, c.lastCandidate), c.due)
            << c.level << " " << c.lastPassed << " " << c.lastCandidate;
}

} // namespace
} // namespace qor
