// When the search runs a forward partial check. A failed check at some depth
// makes the search backtrack with a check at every choice point on the way
// up; the forward check anticipates the next failure one third of the way
// from the last level where such a backtracking check passed to the level of
// the last candidate, and nowhere else, so that it stays rare.
#include "checking/model_checker.hpp"

namespace qor {

bool forwardCheckDue(uint32_t level, uint32_t lastPassedBacktrackingCheck, uint32_t lastCandidate) {
    const uint32_t from = lastPassedBacktrackingCheck;
    const uint32_t target = from + (lastCandidate - from) / 3;
    return from != 0 && from < target && target == level;
}

} // namespace qor
