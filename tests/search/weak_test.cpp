// Weak constraints in the search: the cost that propagation keeps and takes
// back, the forcing of a last literal against the bound in its three places,
// the conflict of a cost above the bound, and the models that optimisation
// and bounded enumeration deliver.
#include "search_fixture.hpp"

#include <optional>

namespace qor::test {
namespace {

// Independent choices a, b, c, d and their complements.
constexpr const char* CHOICES = "a v na. b v nb. c v nc. d v nd. ";

class WeakTest : public SearchTest {
  protected:
    // Builds `programText` with its weak constraints; `bound` (whole units
    // per level) stands for -costbound=.
    void buildWeak(std::string_view programText,
                   std::optional<std::vector<uint32_t>> bound = std::nullopt,
                   unsigned flags = MG_MODEL_CHECK | MG_GUS) {
        configure = [bound](MODEL_GENERATOR_CONFIGURATION& c) {
            c.weakConstraints = groundProgram.weakConstraints;
            c.levels = groundProgram.maxLevel;
            c.initialCost.assign(c.levels, 0);
            for (const GROUND_WEAKCONSTRAINT& weak : groundProgram.violatedWeakConstraints)
                c.initialCost[weak.level.integerValue() - 1] += weak.weight.integerValue();
            c.costBound.assign(c.levels, COST_UNBOUNDED);
            if (bound) {
                for (size_t i = 0; i < bound->size() && i < c.levels; ++i)
                    c.costBound[i] =
                        (*bound)[i] == UINT32_MAX ? COST_UNBOUNDED : COST{(*bound)[i]} * 1000;
            }
            c.costBoundGiven = bound.has_value();
            c.hasWeakConstraints = true;
            c.inputHadWeakConstraints = true;
        };
        build(programText, flags);
    }

    bool decide(const char* name, TruthValue value) {
        generator->assign(atom(name), value);
        return generator->propagate();
    }

    // The cost per level in whole units, as "1,0".
    std::string cost() const {
        std::string out;
        for (COST entry : generator->assignment().cost()) {
            if (!out.empty()) out += ',';
            out += std::to_string(entry / 1000);
        }
        return out;
    }

    // satisfied undefPos undefNeg of every weak constraint, in order.
    static std::string weakCounters() {
        std::string out;
        for (const GROUND_WEAKCONSTRAINT& w : groundProgram.weakConstraints)
            out += std::to_string(w.satisfied) + std::to_string(w.undefPos) +
                   std::to_string(w.undefNeg) + ',';
        return out;
    }
};

// Violations add their weight at their level, satisfied weak constraints add
// theirs to the look-ahead record, and a choice point takes back the cost
// and the counters; after the run every counter is as grounding left it.
TEST_F(WeakTest, CostAndCountersFollowTheChoicesAndAreTakenBack) {
    buildWeak(std::string(CHOICES) + ":~ a, not b. [2:1] :~ c. [3:2] :~ d. [1:1]");
    ASSERT_TRUE(generator->startSearch());
    generator->assignment().recordChanges(true);
    const std::string counters = weakCounters();
    EXPECT_EQ(counters, "011,010,010,");
    generator->openChoicePoint();
    ASSERT_TRUE(decide("a", TRUE));
    EXPECT_EQ(cost(), "0,0");
    ASSERT_TRUE(decide("nb", TRUE)); // b loses its only support
    ASSERT_TRUE(decide("c", TRUE));
    EXPECT_EQ(cost(), "2,3");
    const uint32_t satisfiedBefore = generator->lookaheadValues().satisfiedWeight[0];
    ASSERT_TRUE(decide("d", FALSE));
    EXPECT_EQ(generator->lookaheadValues().satisfiedWeight[0] - satisfiedBefore, 1000u);
    EXPECT_EQ(weakCounters(), "000,000,110,");
    generator->closeChoicePoint();
    EXPECT_EQ(cost(), "0,0");
    EXPECT_EQ(weakCounters(), counters);
    generator->endSearch();
    EXPECT_EQ(weakCounters(), "000,000,000,");
}

// With -costbound=0 every weak constraint with a single literal is settled
// by the initial propagation; a longer one once its other literals are true;
// a cost above the bound reached in one propagation is a conflict.
TEST_F(WeakTest, ForcingAgainstTheBound) {
    buildWeak(std::string(CHOICES) + ":~ a. [1:1] :~ not b. [1:1] :~ c, d. [1:1]",
              std::vector<uint32_t>{0});
    ASSERT_TRUE(generator->startSearch());
    EXPECT_EQ(values({"a", "na", "b", "c", "d"}), "a=F na=T b=TM c=U d=U");
    ASSERT_TRUE(decide("c", TRUE));
    EXPECT_EQ(value("d"), "F");
    generator->endSearch();

    SetUp();
    buildWeak("p v q. a :- p. b :- p. :~ a. [1:1] :~ b. [1:1]", std::vector<uint32_t>{1});
    ASSERT_TRUE(generator->startSearch());
    generator->assignment().recordChanges(true);
    generator->openChoicePoint();
    EXPECT_FALSE(decide("p", TRUE));
    generator->closeChoicePoint();
    generator->endSearch();
}

// A weak constraint left with one undefined literal is not forced while its
// violation stays within the bound; once another violation raises the cost,
// the pruning pass forces it.
TEST_F(WeakTest, PruningPassAfterTheCostRose) {
    buildWeak(std::string(CHOICES) + ":~ a, c. [1:1] :~ b. [1:1]", std::vector<uint32_t>{1});
    ASSERT_TRUE(generator->startSearch());
    ASSERT_TRUE(decide("c", TRUE));
    EXPECT_EQ(value("a"), "U");
    ASSERT_TRUE(decide("b", TRUE));
    EXPECT_EQ(cost(), "1");
    EXPECT_EQ(value("a"), "F");
    generator->endSearch();
}

// Optimising delivers only proven-optimal models: all of the initial cost
// when one exists; otherwise the last improvement once the search is
// exhausted. A bound delivers every model within it, compared from the
// highest level down.
TEST_F(WeakTest, DeliveredModels) {
    struct CASE {
        const char* program;
        std::optional<std::vector<uint32_t>> bound;
        std::vector<std::string> models;
    };
    const CASE cases[] = {
        {"a v b. c v d. :~ c. [1:1]", std::nullopt, {"{a, d}", "{b, d}"}},
        {"a v b. :~ a. [1:1] :~ b. [2:1]", std::nullopt, {"{a}"}},
        {"a v b. :~ a. [5:1] :~ b. [1:2]", std::nullopt, {"{a}"}},
        {"a v b. c v d. :~ a. [5:1] :~ b. [1:2] :~ c. [1:2] :~ d. [3:2]",
         std::vector<uint32_t>{UINT32_MAX, 2},
         {"{a, c}", "{b, c}"}},
        {"a v b. :~ a. [1:1]", std::vector<uint32_t>{0}, {"{b}"}},
    };
    for (const CASE& c : cases) {
        SetUp();
        buildWeak(c.program, c.bound, MG_MODEL_CHECK | MG_GUS);
        std::vector<std::string> models = run();
        std::sort(models.begin(), models.end());
        EXPECT_EQ(models, c.models) << c.program;
        EXPECT_EQ(generator->statistics().answerSetsComputed, c.models.size()) << c.program;
    }
}

} // namespace
} // namespace qor::test
