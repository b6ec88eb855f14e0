// The undo logs of the search: changes made at several levels, some levels
// without changes, taken back level by level, all at once, and back to a
// position within a level.
#include "search/assignment.hpp"
#include "search/trail.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qor {
namespace {

TEST(TrailTest, BacktrackRestoresExactlyTheLevelsAbove) {
    std::vector<int16_t> fields(4, 0);
    TRAIL<int16_t> trail;
    FLAT_TRAIL flat;
    std::vector<int32_t> flatFields(4, 0);
    auto set = [&](size_t i, int16_t value, int32_t level) {
        trail.save(&fields[i], level);
        fields[i] = value;
        flat.save(static_cast<uint32_t>(i), flatFields[i], level);
        flatFields[i] = value;
    };
    auto undoFlat = [&](uint32_t i, int32_t previous) { flatFields[i] = previous; };
    // Level 0 changes field 0; levels 1 and 3 change nothing; level 2
    // changes field 1 twice; level 4 changes fields 0 and 2.
    set(0, 5, 0);
    set(1, 6, 2);
    set(1, 7, 2);
    set(0, 8, 4);
    set(2, 9, 4);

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
        trail.backtrack(step.level);
        flat.backtrack(step.level, undoFlat);
        EXPECT_EQ(fields, step.expected) << "backtrack to " << step.level;
        EXPECT_EQ(flatFields, std::vector<int32_t>(step.expected.begin(), step.expected.end()))
            << "backtrack to " << step.level;
    }

    // The log keeps working after backtracking: a change at a level below a
    // level marked earlier, then a deeper one.
    set(3, 1, 1);
    set(3, 2, 5);
    trail.backtrack(1);
    EXPECT_EQ(fields[3], 1);
    trail.restoreAll();
    EXPECT_EQ(fields[3], 0);
}

// A look-ahead logs at the current level and undoes to the position it
// started from; the level must still be taken back whole later, whether or
// not it had logged a change before that position.
TEST(TrailTest, UndoToAPositionLeavesTheLevelsIntact) {
    for (bool changedBefore : {false, true}) {
        std::vector<int16_t> fields(3, 0);
        TRAIL<int16_t> trail;
        FLAT_TRAIL flat;
        std::vector<int32_t> flatFields(3, 0);
        auto set = [&](size_t i, int16_t value, int32_t level) {
            trail.save(&fields[i], level);
            fields[i] = value;
            flat.save(static_cast<uint32_t>(i), flatFields[i], level);
            flatFields[i] = value;
        };
        auto undoFlat = [&](uint32_t i, int32_t previous) { flatFields[i] = previous; };
        auto expect = [&](std::vector<int16_t> expected, const char* step) {
            EXPECT_EQ(fields, expected) << step << ' ' << changedBefore;
            EXPECT_EQ(flatFields, std::vector<int32_t>(expected.begin(), expected.end()))
                << step << ' ' << changedBefore;
        };
        set(0, 1, 0);
        if (changedBefore) set(1, 2, 2);
        const std::vector<int16_t> before = fields;
        const size_t position = trail.size();
        const size_t flatPosition = flat.size();
        set(1, 3, 2);
        set(2, 4, 2);
        trail.undoTo(position);
        flat.undoTo(flatPosition, undoFlat);
        expect(before, "look-ahead undone");
        set(2, 5, 2);
        trail.backtrack(1);
        flat.backtrack(1, undoFlat);
        expect({1, 0, 0}, "level 2 taken back");
        trail.restoreAll();
        flat.restoreAll(undoFlat);
        expect({0, 0, 0}, "everything");
    }
}

TEST(TrailTest, AssignmentUndoesNestedChoicePoints) {
    const std::vector<uint32_t> cost{0};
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
