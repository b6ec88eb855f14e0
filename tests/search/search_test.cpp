#include "search_fixture.hpp"

namespace qor {
namespace {

using test::SearchTest;

class SearchRunTest : public SearchTest {};

TEST_F(SearchRunTest, EnumeratesAndStopsWhenTheCallbackAsks) {
    build("a v b. c :- a.");
    EXPECT_EQ(run(), (std::vector<std::string>{"{a, c}", "{b}"}));
    const MODEL_GENERATOR_STATISTICS& statistics = generator->statistics();
    EXPECT_EQ(statistics.answerSetsComputed, 2u);
    EXPECT_EQ(statistics.candidates, 2u);
    EXPECT_FALSE(statistics.inconsistent);
    // A stopped run leaves the ground records as it found them, too.
    stopAfter = 1;
    EXPECT_EQ(run(), (std::vector<std::string>{"{a, c}"}));
    for (const GROUND_RULE& r : groundProgram.rules)
        EXPECT_EQ(counters(r), "0 0 0 0 0 0 0");
}

TEST_F(SearchRunTest, InconsistentInitialPropagationIsRecorded) {
    build("c v d. a v b :- c. :- not a. :- not b. :- d.");
    EXPECT_TRUE(run().empty());
    EXPECT_TRUE(generator->statistics().inconsistent);
}

// The recursion figures of -stats++: every consistent first branch visits
// the next level, but a choice point counts once among the internal choice
// points however many of its choices succeed. With the simple selection the
// top level tries a, and the level below it c (d follows by the second
// branch); then the top level asserts not a and tries its next choice c,
// below which nothing is left to choose: three consistent first branches at
// two choice points.
TEST_F(SearchRunTest, LevelVisitsAndInternalChoicePoints) {
    configure = [](MODEL_GENERATOR_CONFIGURATION& configuration) { configuration.statsLevel = 2; };
    build("a v b. c v d.");
    EXPECT_EQ(run().size(), 4u);
    const MODEL_GENERATOR_STATISTICS& statistics = generator->statistics();
    EXPECT_EQ(statistics.highestLevel, 3u);
    EXPECT_EQ(statistics.levelVisits, (std::vector<uint32_t>{1, 2, 1}));
    EXPECT_EQ(statistics.choicePointsInternal, 2u);
    EXPECT_EQ(statistics.inconsistentChoices, 0u);
    EXPECT_EQ(statistics.candidates, 4u);
}

// Candidates whose true atoms were all derived need no model check ({b}
// and {a, d}, where d follows from not choosing c); a chosen atom in a
// program not known to be head-cycle-free is checked, unless model checking
// is off or the program is known to be head-cycle-free with unfounded-set
// checking on.
TEST_F(SearchRunTest, ModelChecksOfCandidates) {
    struct Case {
        unsigned flags;
        uint32_t checks;
    };
    const std::vector<Case> cases = {
        {MG_MODEL_CHECK | MG_GUS, 1},
        {MG_MODEL_CHECK, 1},
        {MG_GUS, 0},
        {MG_MODEL_CHECK | MG_GUS | MG_HEAD_CYCLE_FREE, 0},
        {MG_MODEL_CHECK | MG_HEAD_CYCLE_FREE, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        build("a :- not b. b :- not a. c v d :- a.", c.flags);
        EXPECT_EQ(run(), (std::vector<std::string>{"{b}", "{a, c}", "{a, d}"})) << c.flags;
        EXPECT_EQ(generator->statistics().totalModelChecks, c.checks) << c.flags;
    }
}

// The minimal model of a head cycle passes the check; with the other
// choice both atoms are forced and the candidate equals it.
TEST_F(SearchRunTest, HeadCycleKeepsOnlyTheMinimalModel) {
    for (unsigned flags : {MG_MODEL_CHECK | MG_GUS, unsigned{MG_MODEL_CHECK}}) {
        SetUp();
        build("a v b v c. a :- b. b :- a. d :- c, not a.", flags);
        EXPECT_EQ(run(), (std::vector<std::string>{"{a, b}", "{c, d}"})) << flags;
    }
}

} // namespace
} // namespace qor
