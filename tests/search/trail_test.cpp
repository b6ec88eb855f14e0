// The undo logs of the search: changes made at several levels, some levels
// without changes, taken back level by level, all at once, and back to a
// position within a level.
#include "search/assignment.hpp"
#include "search/trail.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qor {
namespace {

// A field trail and a flat trail over the same fields, changed and taken
// back together, so that every step checks both kinds of log.
struct MIRRORED_TRAILS {
    std::vector<int16_t> fields;
    std::vector<int32_t> flatFields;
    TRAIL<int16_t> trail;
    FLAT_TRAIL flat;

    explicit MIRRORED_TRAILS(size_t count) : fields(count, 0), flatFields(count, 0) {}

    void set(size_t i, int16_t value, int32_t level) {
        trail.save(&fields[i], level);
        fields[i] = value;
        flat.save(static_cast<uint32_t>(i), flatFields[i], level);
        flatFields[i] = value;
    }
    auto undoFlat() {
        return [this](uint32_t i, int32_t previous) { flatFields[i] = previous; };
    }
    void backtrack(int32_t level) {
        trail.backtrack(level);
        flat.backtrack(level, undoFlat());
    }
    void expect(const std::vector<int16_t>& expected, const std::string& step) const {
        EXPECT_EQ(fields, expected) << step;
        EXPECT_EQ(flatFields, std::vector<int32_t>(expected.begin(), expected.end())) << step;
    }
};

TEST(TrailTest, BacktrackRestoresExactlyTheLevelsAbove) {
    MIRRORED_TRAILS trails(4);
    // Level 0 changes field 0; levels 1 and 3 change nothing; level 2
    // changes field 1 twice; level 4 changes fields 0 and 2.
    trails.set(0, 5, 0);
    trails.set(1, 6, 2);
    trails.set(1, 7, 2);
    trails.set(0, 8, 4);
    trails.set(2, 9, 4);

    const struct {
        int32_t level;
        std::vector<int16_t> expected;
    } steps[] = {
        {3, {5, 7, 0, 0}},  // level 4 taken back
        {3, {5, 7, 0, 0}},  // nothing above 3 any more
        {1, {5, 0, 0, 0}},  // level 2 back to the value before its first change
        {-1, {0, 0, 0, 0}}, // everything
    };
    for (const auto& step : steps) {
        trails.backtrack(step.level);
        trails.expect(step.expected, "backtrack to " + std::to_string(step.level));
    }

    // The log keeps working after backtracking: a change at a level below a
    // level marked earlier, then a deeper one.
    trails.set(3, 1, 1);
    trails.set(3, 2, 5);
    trails.backtrack(1);
    trails.expect({0, 0, 0, 1}, "after reuse, back to level 1");
    trails.backtrack(-1);
    trails.expect({0, 0, 0, 0}, "after reuse, everything");
}

// A look-ahead logs at the current level and undoes to the position it
// started from; the level must still be taken back whole later, whether or
// not it had logged a change before that position.
TEST(TrailTest, UndoToAPositionLeavesTheLevelsIntact) {
    for (bool changedBefore : {false, true}) {
        const std::string when = changedBefore ? " (level changed before)" : "";
        MIRRORED_TRAILS trails(3);
        trails.set(0, 1, 0);
        if (changedBefore) trails.set(1, 2, 2);
        const std::vector<int16_t> before = trails.fields;
        const size_t position = trails.trail.size();
        const size_t flatPosition = trails.flat.size();
        trails.set(1, 3, 2);
        trails.set(2, 4, 2);
        trails.trail.undoTo(position);
        trails.flat.undoTo(flatPosition, trails.undoFlat());
        trails.expect(before, "look-ahead undone" + when);
        trails.set(2, 5, 2);
        trails.backtrack(1);
        trails.expect({1, 0, 0}, "level 2 taken back" + when);
        trails.trail.restoreAll();
        trails.flat.restoreAll(trails.undoFlat());
        trails.expect({0, 0, 0}, "everything" + when);
    }
}

TEST(TrailTest, AssignmentUndoesNestedChoicePoints) {
    const std::vector<COST> cost{0};
    ASSIGNMENT assignment(3, cost);
    assignment.recordChanges(true);
    assignment.set(0, TRUE);
    assignment.pushMarker();
    assignment.set(1, MUST_BE_TRUE);
    assignment.addCost(0, 7);
    assignment.pushMarker(); // a choice point without changes
    assignment.pushMarker();
    assignment.set(1, TRUE_FROM_MBT);
    assignment.set(2, MUST_BE_TRUE);
    EXPECT_EQ(assignment.pendingMustBeTrue(), 1u);

    assignment.undoToMarker();
    EXPECT_EQ(assignment.value(1), MUST_BE_TRUE);
    EXPECT_EQ(assignment.value(2), UNDEFINED);
    EXPECT_EQ(assignment.pendingMustBeTrue(), 1u);
    assignment.undoToMarker();
    EXPECT_EQ(assignment.cost()[0], 7u);
    assignment.undoToMarker();
    EXPECT_EQ(assignment.value(0), TRUE);
    EXPECT_EQ(assignment.value(1), UNDEFINED);
    EXPECT_EQ(assignment.pendingMustBeTrue(), 0u);
    EXPECT_EQ(assignment.cost()[0], 0u);

    // A marker taken without the stack, as a look-ahead takes it, inside a
    // choice point that is undone afterwards.
    assignment.pushMarker();
    assignment.set(2, MUST_BE_TRUE);
    const ASSIGNMENT::MARKER marker = assignment.marker();
    assignment.set(1, MUST_BE_TRUE);
    assignment.addCost(0, 3);
    assignment.undoTo(marker);
    EXPECT_EQ(assignment.value(1), UNDEFINED);
    EXPECT_EQ(assignment.value(2), MUST_BE_TRUE);
    EXPECT_EQ(assignment.pendingMustBeTrue(), 1u);
    EXPECT_EQ(assignment.cost()[0], 0u);
    assignment.undoToMarker();
    EXPECT_EQ(assignment.value(2), UNDEFINED);
    EXPECT_EQ(assignment.pendingMustBeTrue(), 0u);
}

} // namespace
} // namespace qor
