// The final statistics report with timers and counters set by hand: the
// time format, the sums and differences of timers, "TIMING ERROR.", the
// per-depth lines and the planning line. The golden cases fix everything
// else (labels, order, counts) on real runs, where times cannot be fixed.
#include "driver/statistics.hpp"

#include "common/global_tables.hpp"
#include "driver/timer.hpp"
#include "grounding/instantiator.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace qor {
namespace {

// Builds a timer with a fixed reading, so that expected times can be written as exact text.
// Nothing is normalised: the parts are stored as given, which lets the tests pass negative ones.
TIMER timer(long seconds, long microseconds) {
    TIMER t;
    t.seconds = seconds;
    t.microseconds = microseconds;
    return t;
}

std::string timeText(const TIMER& t) {
    std::ostringstream out;
    printTime(out, t);
    return out.str();
}

TEST(StatisticsTimeFormat, SixDigitMicrosecondsOrTimingError) {
    // The microseconds are padded with zeros to six digits. Without the padding 7 microseconds
    // would read as 0.7 seconds.
    EXPECT_EQ(timeText(timer(3, 500000)), "3.500000");
    EXPECT_EQ(timeText(timer(0, 7)), "0.000007");
    EXPECT_EQ(timeText(timer(12, 999999)), "12.999999");
    // A timer read while running holds minus its start time.
    EXPECT_EQ(timeText(timer(-1766000000, 250)), "TIMING ERROR.");
    // One negative part is enough for the error text, even with 0 seconds.
    EXPECT_EQ(timeText(timer(0, -1)), "TIMING ERROR.");
}

// Gives each test fresh global timers and a model generator with the model check flag. Tests set
// single timers and counters, then compare lines of the report.
class FinalReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tables and timers are global and outlive a test, so they are reset before each one.
        test::resetGlobalTables();
        phaseTimers = PHASE_TIMERS();
        groundingTimers = GROUNDING_TIMERS();
        // The 1.75 seconds that the expected answer set times build on.
        phaseTimers.total = timer(1, 750000);
        phaseTimers.instantiation = timer(0, 400000);
        MODEL_GENERATOR_CONFIGURATION configuration;
        configuration.flags = MG_MODEL_CHECK;
        generator = std::make_unique<MODEL_GENERATOR>(std::move(configuration));
        // The generator's own timers start from zero too, so a test needs to set only those it is
        // about.
        generator->timers() = MODEL_GENERATOR_TIMERS();
    }

    // A null `ran` stands for a run without a search, a null `planning` for one without secure
    // planning. `level` selects how much is printed.
    std::string report(int level, const MODEL_GENERATOR* ran,
                       const planning::PLANNING_STATISTICS* planning = nullptr) {
        std::ostringstream out;
        printFinalReport(out, level, ran, planning);
        return out.str();
    }

    // The line of `text` that starts with `label`, without its line end.
    static std::string line(const std::string& text, const std::string& label) {
        // The line end put in front lets the first line match like the others, and a label is
        // found only at the start of a line.
        const std::string lines = "\n" + text;
        const size_t start = lines.find("\n" + label);
        // The marker names the label, so a missing line shows up as a readable mismatch.
        if (start == std::string::npos) return "(missing: " + label + ")";
        // `start` is the line end before the label, hence the + 1 and - 1. If no line end follows,
        // the length becomes huge and substr stops at the end of the text.
        return lines.substr(start + 1, lines.find('\n', start + 1) - start - 1);
    }

    std::unique_ptr<MODEL_GENERATOR> generator;
};

TEST_F(FinalReportTest, AnswerSetTimesAddTheSearchToTheTotalTimer) {
    generator->statistics().highestLevel = 1;
    generator->statistics().answerSetsComputed = 1;
    generator->timers().firstAnswerSet = timer(0, 300000);
    generator->timers().total = timer(2, 500000);
    const std::string text = report(1, generator.get());
    // 1.75 + 0.3 = 2.05 for the first answer set and 1.75 + 2.5 = 4.25 for all of them.
    EXPECT_EQ(line(text, "Time for first answer set"), "Time for first answer set : 2.050000");
    EXPECT_EQ(line(text, "Time for all answer sets"), "Time for all answer sets  : 4.250000");
    // Without a search both show the total timer alone, even without answer sets.
    const std::string without = report(1, nullptr);
    EXPECT_EQ(line(without, "Time for first answer set"), "Time for first answer set : 1.750000");
    EXPECT_EQ(line(without, "Time for all answer sets"), "Time for all answer sets  : 1.750000");
    EXPECT_EQ(without.find("Maximum recursion level"), std::string::npos);
}

TEST_F(FinalReportTest, ModelGeneratorTimeLeavesOutChecksAndCallbacks) {
    // A reference, so the change further down reaches the generator before the second report.
    MODEL_GENERATOR_TIMERS& timers = generator->timers();
    timers.total = timer(2, 100000);
    timers.totalModelCheck = timer(0, 600000);
    timers.partialModelCheck = timer(0, 700000);
    timers.frontendCallbacks = timer(0, 200000);
    std::string text = report(1, generator.get());
    // 2.1 - 0.6 - 0.7 - 0.2 = 0.6. The checker line adds the two check timers: 0.6 + 0.7 = 1.3.
    EXPECT_EQ(line(text, "Model Generator time"), "Model Generator time      : 0.600000");
    EXPECT_EQ(line(text, "Model Checker time"), "Model Checker time        : 1.300000");
    // More time in the parts than in the whole: the difference is negative.
    timers.frontendCallbacks = timer(1, 0);
    // Now 2.1 - 0.6 - 0.7 - 1.0 = -0.2, which cannot be shown as a time.
    text = report(1, generator.get());
    EXPECT_EQ(line(text, "Model Generator time"), "Model Generator time      : TIMING ERROR.");
}

TEST_F(FinalReportTest, PerDepthLinesSumToTheConsistentChoices) {
    MODEL_GENERATOR_STATISTICS& counters = generator->statistics();
    // One more than the level shown: 4 is reported as maximum recursion level 3.
    counters.highestLevel = 4;
    // Indexed by level. The visit of level 0 is neither listed nor added: 5 + 12 + 7 = 24
    // consistent choices.
    counters.levelVisits = {1, 5, 12, 7};
    counters.inconsistentChoices = 3;
    counters.choicePoints = 9;
    const std::string text = report(2, generator.get());
    EXPECT_NE(text.find("Maximum recursion level   : 3\n"
                        "         Reached level   1: 5 times\n"
                        "         Reached level   2: 12 times\n"
                        "         Reached level   3: 7 times\n"
                        "=> Consistent choices     : 24\n"
                        "Inconsistent choices      : 3\n"
                        "Choice Points             : 9\n"),
              std::string::npos)
        << text;
}

TEST_F(FinalReportTest, PlanningLineOnlyWhenSecurePlanningRan) {
    const planning::PLANNING_STATISTICS planning{7, 3};
    // The line needs both the planning counters and level 2; the two checks below take away one of
    // them each.
    EXPECT_EQ(line(report(2, generator.get(), &planning), "Plan sec."),
              "Plan sec.checks/cache hits: 7/3");
    EXPECT_EQ(report(2, generator.get()).find("Plan sec."), std::string::npos);
    EXPECT_EQ(report(1, generator.get(), &planning).find("Plan sec."), std::string::npos);
}

TEST_F(FinalReportTest, ModelCheckLinesFollowTheModelCheckFlag) {
    const std::string checked = report(2, generator.get());
    // The leading space belongs to the label, since line() matches from the start of the line. The
    // model check lines appear even when their values are zero.
    EXPECT_EQ(line(checked, " Total Model Check time"), " Total Model Check time   : 0.000000");
    EXPECT_EQ(line(checked, "Worst single MC time"), "Worst single MC time      : 0s");
    EXPECT_EQ(line(checked, "Max. atoms for inner MC"), "Max. atoms for inner MC   : 0");
    MODEL_GENERATOR_CONFIGURATION configuration;
    // Another flag in place of MG_MODEL_CHECK, so this generator reports without model checks.
    configuration.flags = MG_GUS;
    const MODEL_GENERATOR unchecked(std::move(configuration));
    const std::string text = report(2, &unchecked);
    // This does not match the "Model Checker time" line, which stays in the report without the
    // flag.
    EXPECT_EQ(text.find("Model Check time"), std::string::npos);
    EXPECT_EQ(text.find("Worst single"), std::string::npos);
    // The text after the time shows that nothing is printed between the checker line and the
    // closing note.
    EXPECT_NE(text.find("Model Checker time        : 0.000000\n\n(Timers are"), std::string::npos);
}

} // namespace
} // namespace qor
